// SPDX-License-Identifier: MIT
import QtQuick

// Placeholder until the web view lands.
Item {
    property string door
    property string path
}
