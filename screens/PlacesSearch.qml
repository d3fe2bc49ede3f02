// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// The Maps page's searches: places by name, and a sideways strip of kinds
// whose buttons list the places of that kind nearby.
ColumnLayout {
    id: places
    required property RoomPageModel pageModel

    Layout.fillWidth: true
    spacing: 8

    FormField {
        objectName: "placesField"
        placeholderText: "Search places"
        inputMethodHints: Qt.ImhNoAutoUppercase
        text: places.pageModel.query
        onTextEdited: places.pageModel.query = text
    }
    ActionButton {
        text: "Search"
        onClicked: places.pageModel.searchPlaces()
    }
    Flickable {
        objectName: "kindStrip"
        Layout.fillWidth: true
        implicitHeight: kinds.implicitHeight
        contentWidth: kinds.implicitWidth
        contentHeight: kinds.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: kinds
            spacing: 8
            Repeater {
                model: places.pageModel.mapKinds
                delegate: ActionButton {
                    required property var modelData
                    leftPadding: 14
                    rightPadding: 14
                    // Bordered: each kind on a tinted ground of its own.
                    background: Rectangle {
                        implicitHeight: 36
                        radius: 8
                        color: Theme.paletteMoss
                        border.color: Theme.goldBorder
                    }
                    text: modelData.label
                    onClicked: places.pageModel.nearby(modelData.kind)
                }
            }
        }
    }
}
