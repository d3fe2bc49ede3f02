// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A film by its title: a button that plays it.
PageRow {
    required property string line
    buttonName: line

    PageLabel {
        text: line
        textFormat: Text.PlainText
    }
}
