// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// "Play" and "Stop" for the household radio, only while the computer is on.
ActionButton {
    required property RoomPageModel pageModel

    objectName: "radioButton"
    visible: pageModel.radioButtonShown
    text: pageModel.players.radioTitle
    onClicked: pageModel.toggleRadio()
}
