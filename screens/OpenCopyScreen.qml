// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// Stands in for the tabs until they arrive: shows that the copy is open.
Page {
    objectName: "openCopyPage"
    background: Rectangle { color: AppPalette.paletteNight }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "Opening the copy on this phone"
            color: AppPalette.paletteGold
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            objectName: "openCopySummary"
            Layout.fillWidth: true
            text: HomeView.memberName.length > 0 ? "Open for " + HomeView.memberName + "." : "The copy is open."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.paletteGreen
        }
    }
}
