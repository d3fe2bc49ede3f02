// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// A member of the household and whether they are here.
PageRow {
    required property var row

    RowLayout {
        Layout.fillWidth: true
        PageLabel {
            text: row.text
            textFormat: Text.PlainText
        }
        PageLabel {
            Layout.fillWidth: false
            text: row.presence
            textFormat: Text.PlainText
            color: row.active ? Theme.paletteGreen : Theme.paletteCream
            secondary: !row.active
            font.pixelSize: Theme.footnote
        }
    }
}
