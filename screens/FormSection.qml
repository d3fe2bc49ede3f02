// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// One section of a grouped form: a rounded block a shade above the background.
Rectangle {
    default property alias content: column.data
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.lighter(AppPalette.paletteNight, 2.2)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
    }
}
