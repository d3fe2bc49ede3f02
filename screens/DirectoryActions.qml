// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// "Search" asks the computer's directory; "Ask" puts the field's text to its assistant.
RowLayout {
    id: actions
    required property RoomPageModel pageModel

    Layout.fillWidth: true
    spacing: 8

    ActionButton {
        Layout.fillWidth: true
        text: "Search"
        onClicked: actions.pageModel.search()
    }
    ActionButton {
        Layout.fillWidth: true
        text: "Ask"
        onClicked: actions.pageModel.ask()
    }
}
