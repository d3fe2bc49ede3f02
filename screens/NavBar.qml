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
    // The title, large at the leading edge up to the trailing button…
    Label {
        objectName: "barTitle"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: trailingButton.visible ? trailingButton.left : parent.right
        anchors.rightMargin: trailingButton.visible ? 5 : 8
        visible: bar.large && bar.title !== ""
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.barTitle
        font.bold: true
        Accessible.name: text
        Accessible.role: Accessible.Heading
    }
    // …or inline, centred on the whole bar.
    Label {
        objectName: "inlineTitle"
        anchors.centerIn: parent
        visible: !bar.large && bar.title !== ""
        text: bar.title
        textFormat: Text.PlainText
        color: Theme.paletteCream
        font.pixelSize: Theme.body
        font.weight: Font.DemiBold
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
