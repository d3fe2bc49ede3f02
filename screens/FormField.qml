// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbinPhone

// A text field of a form, named by its placeholder; `secret` masks it.
// Qt reads out no name for a password field, so its placeholder is also the
// field's description, which a screen reader announces in its place.
// A secret asks the on-screen keyboard to hide it, keep none of it and
// suggest nothing; a form sets other hints for what its fields hold.
// While it has the focus, the field keeps itself clear of that keyboard.
TextField {
    id: field
    property bool secret: false
    // The Flickable given room below for the keyboard, which takes it back when the keyboard goes.
    property Flickable lifted: null
    Layout.fillWidth: true
    // Tall enough for a fingertip: the style's own height is a little less.
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding, Theme.touchTarget)
    echoMode: secret ? TextInput.Password : TextInput.Normal
    inputMethodHints: secret ? Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
    Accessible.name: placeholderText
    Accessible.description: placeholderText
    Accessible.passwordEdit: secret

    /**
     * Scrolls the nearest Flickable until the field sits above `keyboardTop`
     * (in window coordinates), adding room below the content where it ends
     * too soon. A field in no Flickable stays where it is.
     */
    function keepAbove(keyboardTop) {
        let flick = field.parent
        while (flick && flick.contentY === undefined)
            flick = flick.parent
        if (!flick)
            return
        const flickBottom = flick.mapToItem(null, 0, flick.height).y
        flick.bottomMargin = Math.max(0, flickBottom - keyboardTop)
        field.lifted = flick
        const overlap = field.mapToItem(null, 0, field.height).y + 8 - keyboardTop
        if (overlap > 0)
            flick.contentY += overlap
    }

    function keepClearOfKeyboard() {
        const keyboard = Qt.inputMethod.keyboardRectangle
        if (field.activeFocus && Qt.inputMethod.visible && keyboard.height > 0) {
            keepAbove(keyboard.y)
        } else if (field.lifted && !Qt.inputMethod.visible) {
            field.lifted.bottomMargin = 0
            field.lifted = null
        }
    }

    onActiveFocusChanged: keepClearOfKeyboard()
    Connections {
        target: Qt.inputMethod
        function onKeyboardRectangleChanged() { field.keepClearOfKeyboard() }
    }
}
