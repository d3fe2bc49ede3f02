// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A message: who wrote to whom, the text, and when (when the copy knows).
PageRow {
    required property var row

    PageLabel {
        text: row.heading
        color: AppPalette.paletteGold
        font.pixelSize: TextSize.footnote
    }
    PageLabel {
        text: row.text
    }
    PageLabel {
        visible: row.detail !== ""
        text: row.detail
        secondary: true
        font.pixelSize: TextSize.caption
    }
}
