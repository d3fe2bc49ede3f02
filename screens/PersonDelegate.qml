// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// A member of the household and whether they are here.
PageRow {
    required property string line
    required property string presence
    required property bool active

    RowLayout {
        Layout.fillWidth: true
        PageLabel {
            text: line
            textFormat: Text.PlainText
        }
        PageLabel {
            Layout.fillWidth: false
            text: presence
            textFormat: Text.PlainText
            color: active ? Theme.paletteGreen : Theme.paletteCream
            secondary: !active
            font.pixelSize: Theme.footnote
        }
    }
}
