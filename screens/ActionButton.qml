// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone

// A form's button: named by its label for a screen reader, which can press it too.
Button {
    id: button
    flat: true
    font.capitalization: Font.MixedCase
    Material.foreground: Theme.paletteGold
    Accessible.name: text
    Accessible.onPressAction: if (button.enabled) button.clicked()
}
