// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A title and, when there is one, its second line (what the entry is about, a story's deck).
PageRow {
    required property var row
    buttonName: row.text

    PageLabel {
        text: row.text
        textFormat: Text.PlainText
    }
    PageLabel {
        visible: row.detail !== ""
        text: row.detail
        textFormat: Text.PlainText
        secondary: true
        font.pixelSize: Theme.subheadline
    }
}
