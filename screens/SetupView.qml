// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// First run: find the computer, compare its six words, then name the phone
// and choose its passcode.
Page {
    id: page
    objectName: "setupPage"
    background: Rectangle { color: Theme.paletteNight }
    header: NavBar { title: "OrbinHaveN" }

    Component.onCompleted: SetupScreen.search()

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 40
        clip: true

        ColumnLayout {
            id: form
            x: 20
            y: 8
            width: page.width - 40
            spacing: 24

            FormSection {
                Label {
                    objectName: "setupNote"
                    Layout.fillWidth: true
                    text: SetupScreen.note
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    opacity: Theme.dimmed
                }
            }

            FormSection {
                visible: SetupScreen.section === SetupScreen.Search
                ActionButton {
                    objectName: "searchButton"
                    Layout.fillWidth: true
                    text: SetupScreen.lookTitle
                    enabled: !SetupScreen.busy
                    onClicked: SetupScreen.search()
                }
            }

            FormSection {
                visible: SetupScreen.section === SetupScreen.Words
                header: "Words on the computer"
                Label {
                    objectName: "setupWords"
                    Layout.fillWidth: true
                    text: SetupScreen.wordsLine
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font.family: "monospace"
                    font.pixelSize: Theme.title3
                }
            }

            FormSection {
                visible: SetupScreen.section === SetupScreen.Words
                footer: "Match these six words with the ones on the computer before this phone joins."
                ActionButton {
                    objectName: "wordsMatchButton"
                    Layout.fillWidth: true
                    text: "These words match"
                    onClicked: SetupScreen.confirmWords()
                }
                ActionButton {
                    objectName: "lookAgainButton"
                    Layout.fillWidth: true
                    text: "Look again"
                    enabled: !SetupScreen.busy
                    onClicked: SetupScreen.search()
                }
            }

            FormSection {
                visible: SetupScreen.section === SetupScreen.Phone
                header: "This phone"
                FormField {
                    objectName: "nameField"
                    placeholderText: "Name on this orbin"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: SetupScreen.name
                    onTextEdited: SetupScreen.name = text
                }
                FormField {
                    objectName: "passField"
                    placeholderText: "Passcode"
                    secret: true
                    text: SetupScreen.pass
                    onTextEdited: SetupScreen.pass = text
                }
                FormField {
                    objectName: "againField"
                    placeholderText: "Passcode again"
                    secret: true
                    text: SetupScreen.again
                    onTextEdited: SetupScreen.again = text
                }
            }

            FormSection {
                visible: SetupScreen.section === SetupScreen.Phone
                footer: "The computer admits this phone once. The platform then opens in this app while that computer is on. Building stays on the computer. The saved copy stays on this phone when the computer is off."
                ActionButton {
                    objectName: "admitButton"
                    Layout.fillWidth: true
                    text: SetupScreen.admitTitle
                    enabled: !SetupScreen.busy
                    onClicked: SetupScreen.admitPhone()
                }
            }
        }
    }
}
