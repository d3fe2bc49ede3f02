// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A note: its author line when it has one, then the text.
PageRow {
    required property var row

    PageLabel {
        visible: row.heading !== ""
        text: row.heading
        textFormat: Text.PlainText
        color: Theme.paletteGold
        font.pixelSize: Theme.footnote
    }
    PageLabel {
        text: row.text
        textFormat: Text.PlainText
    }
}
