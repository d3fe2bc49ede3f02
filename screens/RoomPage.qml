// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrbinPhone

// The page of one place of the copy. What it shows and every rule behind it
// live in RoomPageModel; this file only lays the sections out.
Page {
    id: page
    objectName: "roomPage"

    /** The place to show: "Messages", "Notes", "Directory", "People", "News", "Pages", "Games", "Maps", "Movies", "Radio", "Calendar" or "Files". */
    property alias place: roomModel.place
    readonly property alias pageModel: roomModel

    title: roomModel.title
    background: Rectangle { color: Theme.paletteNight }

    RoomPageModel {
        id: roomModel
        objectName: "roomPageModel"
        copy: OpenCopy
        tabs: TabScreen
    }

    // A large title scrolls with the list; the bar stays only for an inline title or the way back.
    header: NavBar {
        id: bar
        visible: !roomModel.largeTitle || canGoBack
        large: false
        title: roomModel.largeTitle ? "" : roomModel.title
        canGoBack: page.StackView.view !== null && page.StackView.index > 0
        onBack: page.StackView.view.pop()
    }

    // The page is one list: its sections above the rows, the empty text and
    // the waiting files below them. Rows are made as they scroll into view,
    // so a copy with tens of thousands of them opens as fast as a short one.
    ListView {
        id: list
        objectName: "pageList"
        anchors.fill: parent
        clip: true
        spacing: 2
        ScrollBar.vertical: ScrollBar {}
        // Rows are read, not selected: no row is kept current (a current row
        // would stay made when it scrolls away), nothing moves the list but the user.
        currentIndex: -1
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        // Rows are made as they come into view, never ahead in the background:
        // Qt 6.4 warns when rows it is still making ahead are taken away (a
        // search answer shorter than the list it replaces).
        cacheBuffer: 0

        // The story being read takes the place of the rows; the Radio page has none.
        model: roomModel.showsRows && !roomModel.storyShown ? roomModel.rowModel : null
        // One delegate for the page, chosen by its look.
        delegate: {
            switch (roomModel.rowLook) {
            case RowLook.MessageLook: return messageDelegate
            case RowLook.NoteLook: return noteDelegate
            case RowLook.PersonLook: return personDelegate
            case RowLook.FilmLook: return filmDelegate
            default: return twoLineDelegate
            }
        }

        header: Item {
            width: list.width
            implicitHeight: sections.implicitHeight + 16

            ColumnLayout {
                id: sections
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 20

                PageLabel {
                    objectName: "largeTitle"
                    visible: roomModel.largeTitle
                    text: roomModel.title
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.largeTitle
                    font.bold: true
                }

                PageRow {
                    objectName: "bannerSection"
                    visible: roomModel.banner !== ""
                    PageLabel {
                        objectName: "bannerLine"
                        text: roomModel.banner
                        textFormat: Text.PlainText
                        color: Theme.paletteGold
                    }
                }

                // The story being read takes the place of the whole list; the story view fills this.
                ColumnLayout {
                    objectName: "storySection"
                    Layout.fillWidth: true
                    visible: roomModel.storyShown
                    StoryView { pageModel: roomModel }
                }

                // The sections above the rows; the last, empty, item is where the rows begin.
                ColumnLayout {
                    objectName: "listSections"
                    Layout.fillWidth: true
                    visible: !roomModel.storyShown
                    spacing: 20

                    PageRow {
                        objectName: "searchSection"
                        visible: roomModel.showsSearch
                        TextField {
                            objectName: "searchField"
                            Layout.fillWidth: true
                            placeholderText: "Search the directory"
                            // Members' names: no suggestions, no capital forced on them.
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            implicitHeight: Math.max(contentHeight + topPadding + bottomPadding, Theme.touchTarget)
                            text: roomModel.query
                            onTextEdited: roomModel.query = text
                            Accessible.name: placeholderText
                        }
                        // "Search" and "Ask" sit side by side here.
                        RowLayout {
                            objectName: "searchActions"
                            Layout.fillWidth: true
                            DirectoryActions { pageModel: roomModel }
                        }
                    }

                    ColumnLayout {
                        objectName: "askSection"
                        Layout.fillWidth: true
                        visible: roomModel.showsAskTurns && roomModel.askTurns.length > 0
                        spacing: 2
                        Repeater {
                            model: roomModel.askTurns
                            delegate: PageRow {
                                required property var modelData
                                PageLabel {
                                    text: modelData.text
                                    textFormat: Text.PlainText
                                    secondary: !modelData.user
                                }
                            }
                        }
                    }

                    // The place search, its button and the strip of nearby kinds go here.
                    ColumnLayout {
                        objectName: "placesSection"
                        Layout.fillWidth: true
                        visible: roomModel.showsPlaces
                        PlacesSearch { pageModel: roomModel }
                    }

                    // The film player shows here, above the films, while one plays.
                    ColumnLayout {
                        objectName: "filmPlayerSection"
                        Layout.fillWidth: true
                        visible: roomModel.showsFilmPlayer && roomModel.players.filmPlayer !== null
                        FilmPlayer { pageModel: roomModel }
                    }

                    PageRow {
                        objectName: "radioSection"
                        visible: roomModel.showsRadio
                        PageLabel {
                            objectName: "radioLine"
                            text: roomModel.radioLine
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.title3
                            font.weight: Font.DemiBold
                        }
                        // "Play" and "Stop" go here while the computer is on.
                        RowLayout {
                            objectName: "radioActions"
                            Layout.fillWidth: true
                            RadioControls { pageModel: roomModel }
                        }
                        PageLabel {
                            objectName: "radioOfflineLine"
                            visible: roomModel.radioOfflineLine !== ""
                            text: roomModel.radioOfflineLine
                            textFormat: Text.PlainText
                            secondary: true
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            visible: !roomModel.storyShown
            // 20 below the last row, as between sections; none where no row is shown.
            readonly property real gap: list.count > 0 && (emptySection.visible || waitingSection.visible) ? 20 : 0
            implicitHeight: visible ? below.implicitHeight + gap + 16 : 0

            ColumnLayout {
                id: below
                x: 16
                y: parent.gap
                width: parent.width - 32
                spacing: 20

                PageRow {
                    id: emptySection
                    objectName: "emptySection"
                    visible: roomModel.emptyText !== ""
                    PageLabel {
                        objectName: "emptyLine"
                        text: roomModel.emptyText
                        textFormat: Text.PlainText
                        secondary: true
                    }
                }

                ColumnLayout {
                    id: waitingSection
                    objectName: "waitingSection"
                    Layout.fillWidth: true
                    visible: roomModel.showsWaitingFiles && roomModel.waitingFiles.length > 0
                    spacing: 2
                    Repeater {
                        model: roomModel.waitingFiles
                        delegate: PageRow {
                            required property string modelData
                            PageLabel {
                                text: modelData
                                textFormat: Text.PlainText
                                color: Theme.paletteGold
                            }
                        }
                    }
                }
            }
        }
    }

    // A change of the copy shows at once, rows included, not only when the list next lays itself out.
    Connections {
        target: roomModel
        function onContentChanged() { list.forceLayout() }
    }

    // One component per row look; each row spans the list inside its margins.
    Component {
        id: messageDelegate
        MessageDelegate {
            x: 16
            width: ListView.view.width - 32
        }
    }
    Component {
        id: noteDelegate
        NoteDelegate {
            x: 16
            width: ListView.view.width - 32
        }
    }
    Component {
        id: personDelegate
        PersonDelegate {
            x: 16
            width: ListView.view.width - 32
        }
    }
    Component {
        id: twoLineDelegate
        TwoLineDelegate {
            required property int index
            x: 16
            width: ListView.view.width - 32
            tappable: roomModel.rowsTappable
            onTapped: roomModel.tapRow(index)
        }
    }
    Component {
        id: filmDelegate
        FilmDelegate {
            required property int index
            x: 16
            width: ListView.view.width - 32
            tappable: true
            onTapped: roomModel.tapRow(index)
        }
    }

    // The composer and the "Accept the new key" button, above the bottom edge.
    footer: PageComposerView {
        page: roomModel
    }
}
