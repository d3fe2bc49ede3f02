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
    background: Rectangle { color: Theme.paletteNight }

    // The watcher lives exactly as long as the tabs are on screen.
    Component.onCompleted: TabScreen.start()
    Component.onDestruction: TabScreen.stop()

    // A row opened on a place page shows the platform on the home tab: the
    // place pages pushed over the home content go, or the platform would
    // load unseen beneath them.
    Connections {
        target: TabScreen
        // Later, not inside the press on the page that goes.
        function onPlatformOpened() { Qt.callLater(homeStack.popToHome) }
    }

    // Each tab keeps its own stack of pages; only the selected one shows.
    // Every stack always has the whole area, so showing one never resizes
    // it: Qt 6.4's layouts could crash rearranging, at that moment, a page
    // whose rows were replaced while it was hidden.
    Item {
        anchors.fill: parent

        StackView {
            id: homeStack
            objectName: "homeStack"
            anchors.fill: parent
            visible: TabScreen.section === 0
            initialItem: homeContent
            function popToHome() { homeStack.pop(null, StackView.Immediate) }
            BackSwipe {}
        }
        StackView {
            anchors.fill: parent
            visible: TabScreen.section === 1
            initialItem: RoomPage { place: "Messages" }
            BackSwipe {}
        }
        StackView {
            anchors.fill: parent
            visible: TabScreen.section === 2
            initialItem: RoomPage { place: "Notes" }
            BackSwipe {}
        }
        StackView {
            anchors.fill: parent
            visible: TabScreen.section === 3
            initialItem: RoomPage { place: "Directory" }
            BackSwipe {}
        }
    }

    // Asked to close while the computer is taking a send: the window says why it stays.
    header: Label {
        objectName: "closingNote"
        visible: TabScreen.closingNote !== ""
        text: TabScreen.closingNote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        padding: 12
        color: Theme.paletteGold
        background: Rectangle { color: Theme.paletteNight }
        Accessible.name: text
    }

    footer: TabBar {
        id: tabBar
        objectName: "tabBar"
        // A tap moves the bar by itself, which would end a plain binding; this
        // one follows every later change of the selected tab as well.
        Binding on currentIndex {
            value: TabScreen.section
        }
        Material.background: Theme.tabBar
        Material.accent: Theme.paletteGold

        PlaceTab {
            index: 0
            text: TabScreen.homeTabTitle
            icon.source: "icons/house.svg"
        }
        PlaceTab {
            index: 1
            text: "Messages"
            icon.source: "icons/bubbles.svg"
        }
        PlaceTab {
            index: 2
            text: "Notes"
            icon.source: "icons/note.svg"
        }
        PlaceTab {
            index: 3
            text: "Directory"
            icon.source: "icons/magnifyingglass.svg"
        }
    }

    // A narrow strip along a stack's leading edge while a page is pushed on
    // it: a finger dragged from there to the right takes that page off, as
    // its "Back" does.
    component BackSwipe: EdgeSwipe {
        objectName: "backSwipe"
        readonly property StackView stack: parent as StackView
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        z: 100
        visible: stack !== null && stack.depth > 1
        reach: stack ? stack.width / 4 : 0
        onSwiped: stack.pop()
    }

    // The buttons are declared, not repeated: a repeater adding them one by
    // one moves the bar's current index away from the selected tab.
    component PlaceTab: TabButton {
        required property int index
        objectName: "tab" + index
        // On its side the screen is short and wide: the name beside its icon
        // leaves the pages a bar's height more.
        display: tabs.width > tabs.height ? AbstractButton.TextBesideIcon : AbstractButton.TextUnderIcon
        // Narrow sides, so that four names fit whole on the narrowest phone.
        leftPadding: 4
        rightPadding: 4
        font.capitalization: Font.MixedCase
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: TabScreen.section = index
    }

    Component {
        id: homeContent
        Page {
            objectName: "homeContent"
            background: Rectangle { color: Theme.paletteNight }
            header: NavBar {
                title: TabScreen.homeBarTitle
                large: !TabScreen.platformShown
                trailingText: TabScreen.homeBarTrailingText
                onTrailing: TabScreen.homeBarTrailing()
            }
            Loader {
                anchors.fill: parent
                sourceComponent: TabScreen.platformShown ? platformContent : listContent
            }
        }
    }

    // The platform is loaded by its address, not named here: naming it would
    // load the web engine's QML module with these tabs, on every start, and
    // Qt 6.4's registration of that module warns about three of its own types.
    // Loaded when first shown, a start that never shows it says nothing.
    Component {
        id: platformContent
        Loader {
            id: platformLoader
            Component.onCompleted: platformLoader.setSource("PlatformSite.qml", {
                door: Qt.binding(() => TabScreen.door),
                path: Qt.binding(() => TabScreen.platformPath)
            })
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
