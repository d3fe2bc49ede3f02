// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A message: who wrote to whom, the text, and when (when the copy knows).
PageRow {
    required property string heading
    required property string line
    required property string detail

    PageLabel {
        text: heading
        textFormat: Text.PlainText
        color: Theme.paletteGold
        font.pixelSize: Theme.footnote
    }
    PageLabel {
        text: line
        textFormat: Text.PlainText
    }
    PageLabel {
        visible: detail !== ""
        text: detail
        textFormat: Text.PlainText
        secondary: true
        font.pixelSize: Theme.caption
    }
}
