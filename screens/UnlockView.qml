// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

Page {
    id: page
    objectName: "unlockPage"
    background: Rectangle { color: Theme.paletteNight }

    UnlockScreen {
        id: model
        objectName: "unlockModel"
        home: PhoneHome
    }

    header: NavBar { title: "OrbinHaveN" }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 24

        FormSection {
            Label {
                objectName: "unlockNote"
                Layout.fillWidth: true
                text: model.note
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                opacity: Theme.dimmed
            }
        }

        FormSection {
            FormField {
                id: passField
                objectName: "passField"
                placeholderText: "Passcode"
                secret: true
                text: model.pass
                onTextEdited: model.pass = text
            }
        }

        FormSection {
            ActionButton {
                objectName: "unlockButton"
                Layout.fillWidth: true
                text: model.buttonTitle
                enabled: !model.busy
                onClicked: model.unlock()
            }
        }
    }
}
