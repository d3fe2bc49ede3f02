// SPDX-License-Identifier: MIT
import QtQuick
import OrbinPhone

// A narrow strip along an edge that takes a finger's sideways drag: a finger
// lifted farther than `reach` from where it was pressed, in `direction`,
// makes it say `swiped`. A mouse's click, a tap and a vertical drag reach
// what lies under it.
Item {
    id: strip
    // +1: a drag to the right counts; -1: one to the left.
    property int direction: 1
    property real reach
    signal swiped()
    width: Theme.edgeSwipe

    // Takes a sideways drag from what lies under the strip, so a page does
    // not scroll or click under the finger as well.
    DragHandler {
        target: null
        acceptedDevices: PointerDevice.TouchScreen
        yAxis.enabled: false
    }
    // Decides at the lift, from the lift's own position. The drag's
    // translation cannot: the window merges a quick finger's moves into the
    // next frame, so the drag may be taken on the last move before the lift
    // and see no translation after it.
    PointHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onActiveChanged: {
            if (!active && (point.scenePosition.x - point.scenePressPosition.x) * strip.direction > strip.reach)
                strip.swiped()
        }
    }
}
