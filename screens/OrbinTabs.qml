// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// The open copy: four tabs, each with its own stack of pages. The first shows
// the computer's platform while it answers, else the places kept on the phone.
Page {
    id: tabs
    objectName: "tabsPage"
    background: Rectangle { color: AppPalette.paletteNight }

    // The watcher lives exactly as long as the tabs are on screen.
    Component.onCompleted: TabScreen.start()
    Component.onDestruction: TabScreen.stop()

    StackLayout {
        anchors.fill: parent
        currentIndex: TabScreen.section

        StackView {
            id: homeStack
            objectName: "homeStack"
            initialItem: homeContent
        }
        StackView {
            initialItem: RoomPage { place: "Messages" }
        }
        StackView {
            initialItem: RoomPage { place: "Notes" }
        }
        StackView {
            initialItem: RoomPage { place: "Directory" }
        }
    }

    footer: TabBar {
        id: tabBar
        objectName: "tabBar"
        currentIndex: TabScreen.section
        Material.background: Qt.darker(AppPalette.paletteMoss, 1.3)
        Material.accent: AppPalette.paletteGold

        Repeater {
            model: [
                { title: TabScreen.homeTabTitle, icon: "icons/house.svg" },
                { title: "Messages", icon: "icons/bubbles.svg" },
                { title: "Notes", icon: "icons/note.svg" },
                { title: "Directory", icon: "icons/magnifyingglass.svg" }
            ]
            TabButton {
                required property var modelData
                required property int index
                objectName: "tab" + index
                text: modelData.title
                icon.source: modelData.icon
                display: AbstractButton.TextUnderIcon
                font.capitalization: Font.MixedCase
                Accessible.name: text
                Accessible.onPressAction: TabScreen.section = index
                onClicked: TabScreen.section = index
            }
        }
    }

    Component {
        id: homeContent
        Page {
            objectName: "homeContent"
            background: Rectangle { color: AppPalette.paletteNight }
            header: NavBar {
                title: TabScreen.platformShown ? "Orbin" : TabScreen.listTitle
                large: !TabScreen.platformShown
                trailingText: TabScreen.platformShown ? "Saved copy" : (TabScreen.online ? "Platform" : "")
                onTrailing: TabScreen.platformShown ? TabScreen.showSavedCopy() : TabScreen.showPlatform()
            }
            Loader {
                anchors.fill: parent
                sourceComponent: TabScreen.platformShown ? platformContent : listContent
            }
        }
    }

    Component {
        id: platformContent
        PlatformSite {
            door: TabScreen.door
            path: TabScreen.platformPath
        }
    }

    Component {
        id: listContent
        OrbinList {
            onOpenPlace: name => homeStack.push(placePage, { place: name })
        }
    }

    Component {
        id: placePage
        RoomPage {}
    }
}
