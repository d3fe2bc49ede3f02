// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone

// One phone-sized window; the home decides which screen fills it.
ApplicationWindow {
    id: window
    width: 390
    height: 844
    visible: true
    title: "OrbinHaveN"
    color: Theme.paletteNight

    // Always dark with the gold accent, whatever the system prefers.
    Material.theme: Material.Dark
    Material.accent: Theme.paletteGold
    Material.background: Theme.paletteNight

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: {
            switch (PhoneHome.screen) {
            case PhoneHome.Setup: return setupScreen
            case PhoneHome.Unlock: return unlockScreen
            default: return tabScreen
            }
        }
    }

    Component {
        id: setupScreen
        SetupView {}
    }
    Component {
        id: unlockScreen
        UnlockView {}
    }
    Component {
        id: tabScreen
        OrbinTabs {}
    }
}
