// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A text field of a form, named by its placeholder; `secret` masks it.
TextField {
    property bool secret: false
    Layout.fillWidth: true
    echoMode: secret ? TextInput.Password : TextInput.Normal
    Accessible.name: placeholderText
    Accessible.passwordEdit: secret
}
