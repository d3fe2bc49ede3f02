// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// A navigation bar: a title shown large or inline, a back button while a
// page is pushed, and an optional button at the trailing end.
ToolBar {
    id: bar
    property string title: ""
    property bool large: true
    property bool canGoBack: false
    property string trailingText: ""
    signal back()
    signal trailing()

    Material.background: AppPalette.paletteNight
    Material.elevation: 0
    implicitHeight: large ? 64 : 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.canGoBack ? 0 : 20
        anchors.rightMargin: 8
        ToolButton {
            visible: bar.canGoBack
            text: "‹ Back"
            font.capitalization: Font.MixedCase
            Material.foreground: AppPalette.paletteGold
            Accessible.name: "Back"
            Accessible.onPressAction: clicked()
            onClicked: bar.back()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            Accessible.name: text
            Accessible.role: Accessible.Heading
            elide: Text.ElideRight
            horizontalAlignment: bar.large ? Text.AlignLeft : Text.AlignHCenter
            font.pixelSize: bar.large ? 30 : 17
            font.bold: true
        }
        ToolButton {
            id: trailingButton
            visible: bar.trailingText.length > 0
            text: bar.trailingText
            font.capitalization: Font.MixedCase
            Material.foreground: AppPalette.paletteGold
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: bar.trailing()
        }
    }
}
