// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A title and, when there is one, its second line (what the entry is about, a story's deck).
PageRow {
    required property string line
    required property string detail
    buttonName: line

    PageLabel {
        text: line
        textFormat: Text.PlainText
    }
    PageLabel {
        visible: detail !== ""
        text: detail
        textFormat: Text.PlainText
        secondary: true
        font.pixelSize: Theme.subheadline
    }
}
