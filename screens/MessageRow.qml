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
        color: AppPalette.paletteGold
        font.pixelSize: TextSize.footnote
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
        font.pixelSize: TextSize.caption
    }
}
