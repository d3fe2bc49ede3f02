// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// Stands in for the setup screen until admission can be done from here.
Page {
    objectName: "firstRunPage"
    background: Rectangle { color: AppPalette.paletteNight }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "OrbinHaveN"
            font.pixelSize: 28
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            Layout.fillWidth: true
            text: "This phone has not been set up yet."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            opacity: 0.6
        }
    }
}
