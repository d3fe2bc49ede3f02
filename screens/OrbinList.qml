// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// The places kept on the phone, under the online status and the look button.
Flickable {
    id: list
    objectName: "orbinList"
    signal openPlace(string name)

    contentHeight: column.implicitHeight + 40
    clip: true

    ColumnLayout {
        id: column
        x: 20
        y: 8
        width: list.width - 40
        spacing: 24

        FormSection {
            RowLayout {
                spacing: 8
                Rectangle {
                    objectName: "onlineDot"
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    Layout.alignment: Qt.AlignVCenter
                    color: TabScreen.onlineDotColor
                }
                Label {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: TabScreen.status
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    opacity: Theme.dimmed
                }
            }
            Label {
                objectName: "waitingLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: TabScreen.waitingLine
                textFormat: Text.PlainText
                Accessible.name: text
                color: Theme.paletteGold
            }
            ActionButton {
                objectName: "lookButton"
                Layout.fillWidth: true
                text: TabScreen.lookTitle
                enabled: !TabScreen.busy
                onClicked: TabScreen.look()
            }
        }

        FormSection {
            header: "On this phone"
            Repeater {
                model: TabScreen.places
                ItemDelegate {
                    required property string modelData
                    objectName: "place" + modelData
                    Layout.fillWidth: true
                    text: modelData
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: list.openPlace(modelData)
                    contentItem: RowLayout {
                        Label {
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                        }
                        Label {
                            text: "›"
                            textFormat: Text.PlainText
                            opacity: Theme.dimmed
                        }
                    }
                }
            }
        }
    }
}
