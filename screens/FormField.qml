// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A text field of a form, named by its placeholder; `secret` masks it.
// Qt reads out no name for a password field, so its placeholder is also the
// field's description, which a screen reader announces in its place.
TextField {
    property bool secret: false
    Layout.fillWidth: true
    echoMode: secret ? TextInput.Password : TextInput.Normal
    Accessible.name: placeholderText
    Accessible.description: placeholderText
    Accessible.passwordEdit: secret
}
