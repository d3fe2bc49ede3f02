// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// One row of a place page's list: its lines stacked 4 apart on the row colour.
// A row that does something when tapped is one button as a whole, read out
// under `buttonName`.
Rectangle {
    id: pageRow
    default property alias content: column.data
    property bool tappable: false
    property string buttonName: ""
    signal tapped()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 20
    color: AppPalette.paletteMoss
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping
    Accessible.name: tappable ? buttonName : ""
    Accessible.ignored: !tappable
    Accessible.onPressAction: if (pageRow.tappable) pageRow.tapped()

    TapHandler {
        enabled: pageRow.tappable
        onTapped: pageRow.tapped()
    }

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
