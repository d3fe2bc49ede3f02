// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// One row of a place page's list: its lines stacked 4 apart on the row colour.
Rectangle {
    default property alias content: column.data
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 20
    color: AppPalette.paletteMoss

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 4
    }
}
