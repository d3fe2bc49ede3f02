// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// One line of a place page: light text in the body size, dimmed when secondary.
Label {
    property bool secondary: false
    textFormat: Text.PlainText
    Layout.fillWidth: true
    wrapMode: Text.Wrap
    color: Theme.paletteCream
    opacity: secondary ? Theme.dimmed : 1
    font.pixelSize: Theme.body
    Accessible.name: text
}
