// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// One row of a place page's list: its lines stacked 4 apart on the row colour.
// A row that does something when tapped is one button as a whole, read out
// under `buttonName`; a tap and a screen reader's press both click it.
Rectangle {
    id: pageRow
    default property alias content: column.data
    property bool tappable: false
    property string buttonName: ""
    signal tapped()

    Layout.fillWidth: true
    implicitHeight: Math.max(column.implicitHeight + 20, tappable ? Theme.touchTarget : 0)
    color: Theme.paletteMoss
    Accessible.ignored: true

    // First among the row's children, so that the row's name finds the button before its lines.
    AbstractButton {
        objectName: "rowButton"
        anchors.fill: parent
        visible: pageRow.tappable
        Accessible.name: pageRow.buttonName
        Accessible.onPressAction: clicked()
        onClicked: pageRow.tapped()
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
