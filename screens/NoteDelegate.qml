// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A note: its author line when it has one, then the text.
PageRow {
    required property string heading
    required property string line

    PageLabel {
        visible: heading !== ""
        text: heading
        textFormat: Text.PlainText
        color: Theme.paletteGold
        font.pixelSize: Theme.footnote
    }
    PageLabel {
        text: line
        textFormat: Text.PlainText
    }
}
