// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A film by its title: a button that plays it.
PageRow {
    required property var row
    buttonName: row.text

    PageLabel {
        text: row.text
        textFormat: Text.PlainText
    }
}
