// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A message: who wrote to whom, the text, and when (when the copy knows).
PageRow {
    required property var row

    PageLabel {
        text: row.heading
        textFormat: Text.PlainText
        color: Theme.paletteGold
        font.pixelSize: Theme.footnote
    }
    PageLabel {
        text: row.text
        textFormat: Text.PlainText
    }
    PageLabel {
        visible: row.detail !== ""
        text: row.detail
        textFormat: Text.PlainText
        secondary: true
        font.pixelSize: Theme.caption
    }
}
