// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// One section of a grouped form: an optional header, a rounded block a shade
// above the background, and an optional footer.
ColumnLayout {
    id: section
    default property alias content: column.data
    property string header: ""
    property string footer: ""
    Layout.fillWidth: true
    spacing: 6

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        visible: section.header.length > 0
        text: section.header
        textFormat: Text.PlainText
        Accessible.name: text
        font.pixelSize: Theme.footnote
        opacity: Theme.dimmed
        wrapMode: Text.Wrap
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 24
        radius: 10
        color: Theme.raised

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.footer.length > 0
        text: section.footer
        textFormat: Text.PlainText
        Accessible.name: text
        font.pixelSize: Theme.footnote
        opacity: Theme.dimmed
        wrapMode: Text.Wrap
    }
}
