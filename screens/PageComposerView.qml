// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// The foot of a place page: the composer on Messages, Notes and Files, and,
// on every page while a member's key has changed, the button that accepts it.
// The rules live in PageComposer; this file only lays them out.
ColumnLayout {
    id: foot
    objectName: "bottomInset"

    required property RoomPageModel page
    readonly property alias composer: composer

    spacing: 0

    PageComposer {
        id: composer
        page: foot.page
        copy: OpenCopy
    }

    Rectangle {
        objectName: "composer"
        Layout.fillWidth: true
        visible: composer.shown
        implicitHeight: rows.implicitHeight + 24
        // A thin veil over whatever scrolls behind it.
        color: Theme.veil

        // Upright, one field above the other; on its side the screen has
        // height for a line or two of the list only when the fields and the
        // button share one row.
        GridLayout {
            id: rows
            readonly property bool sideways: foot.Window.width > foot.Window.height
            anchors.fill: parent
            anchors.margins: 12
            columns: sideways ? 4 : 1
            rowSpacing: 8
            columnSpacing: 8

            FormField {
                id: toField
                objectName: "toField"
                visible: composer.showsTo
                // A member's name: no suggestions, no capital forced on it.
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                placeholderText: "To"
                text: composer.to
                onTextEdited: composer.to = text
            }
            FormField {
                id: fileNameField
                objectName: "fileNameField"
                visible: composer.showsFileName
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                placeholderText: "File name"
                text: composer.fileName
                onTextEdited: composer.fileName = text
            }
            FormField {
                id: textField
                objectName: "textField"
                placeholderText: composer.textLabel
                text: composer.text
                onTextEdited: composer.text = text
            }
            Button {
                objectName: "keepButton"
                Layout.fillWidth: !rows.sideways
                text: "Keep on this phone"
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.foreground: Theme.paletteNight
                // Prominent: filled with the accent.
                background: Rectangle {
                    implicitHeight: Theme.touchTarget
                    radius: 8
                    color: parent.down ? Theme.goldPressed : Theme.paletteGold
                }
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: composer.keep()
            }
        }
    }

    Button {
        objectName: "acceptKeyButton"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
        visible: composer.keyChanged
        text: "Accept the new key"
        font.capitalization: Font.MixedCase
        Material.foreground: Theme.paletteGold
        // Bordered: a quiet tint of the accent behind its text.
        background: Rectangle {
            implicitHeight: 40
            radius: 8
            color: parent.down ? Theme.goldTintPressed : Theme.goldTint
        }
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: composer.acceptKey()
    }

    // While one of the composer's fields has the on-screen keyboard, room
    // below it lifts the composer above the keyboard's top.
    Item {
        objectName: "keyboardRoom"
        Layout.fillWidth: true
        readonly property rect keyboard: Qt.inputMethod.keyboardRectangle
        readonly property bool typing: [toField, fileNameField, textField].includes(foot.Window.activeFocusItem)
        implicitHeight: typing && Qt.inputMethod.visible && keyboard.height > 0 ? Math.max(0, foot.Window.height - keyboard.y) : 0
    }
}
