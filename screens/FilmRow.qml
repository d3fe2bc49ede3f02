// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A film by its title.
PageRow {
    required property var row

    PageLabel {
        text: row.text
    }
}
