// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

Page {
    id: page
    objectName: "unlockPage"
    background: Rectangle { color: AppPalette.paletteNight }

    UnlockScreen {
        id: model
        objectName: "unlockModel"
        home: HomeView
    }

    header: ToolBar {
        Material.background: AppPalette.paletteNight
        Label {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "OrbinHaveN"
            font.pixelSize: 28
            font.bold: true
        }
    }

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
                wrapMode: Text.Wrap
                opacity: 0.6
            }
        }

        FormSection {
            TextField {
                id: passField
                objectName: "passField"
                Layout.fillWidth: true
                placeholderText: "Passcode"
                echoMode: TextInput.Password
                text: model.pass
                onTextEdited: model.pass = text
            }
        }

        FormSection {
            Button {
                objectName: "unlockButton"
                Layout.fillWidth: true
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: AppPalette.paletteGold
                text: model.buttonTitle
                enabled: !model.busy
                onClicked: model.unlock()
            }
        }
    }
}
