// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone

// The one navigation bar of every page: a title shown large at the leading
// end or inline in the middle, "Back" while the page is pushed over another,
// and an optional button at the trailing end.
ToolBar {
    id: bar
    property string title: ""
    property bool large: true
    property bool canGoBack: false
    property string trailingText: ""
    signal back()
    signal trailing()

    Material.background: Theme.paletteNight
    Material.elevation: 0
    // A large title has room of its own; an inline one takes the toolbar's usual height.
    implicitHeight: large ? 64 : Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)

    ToolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.canGoBack
        text: "Back"
        font.capitalization: Font.MixedCase
        Material.foreground: Theme.paletteGold
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: bar.back()
    }
    Label {
        objectName: bar.large ? "barTitle" : "inlineTitle"
        anchors.verticalCenter: parent.verticalCenter
        // Large: from the leading edge up to the trailing button. Inline: centred on the whole bar.
        x: bar.large ? 20 : (parent.width - width) / 2
        width: bar.large ? (trailingButton.visible ? trailingButton.x - 5 : parent.width - 8) - x : Math.min(implicitWidth, parent.width)
        visible: bar.title !== ""
        text: bar.title
        textFormat: Text.PlainText
        color: bar.large ? Material.foreground : Theme.paletteCream
        elide: Text.ElideRight
        font.pixelSize: bar.large ? Theme.barTitle : Theme.body
        font.weight: bar.large ? Font.Bold : Font.DemiBold
        Accessible.name: text
        Accessible.role: Accessible.Heading
    }
    ToolButton {
        id: trailingButton
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.trailingText.length > 0
        text: bar.trailingText
        font.capitalization: Font.MixedCase
        Material.foreground: Theme.paletteGold
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: bar.trailing()
    }
}
