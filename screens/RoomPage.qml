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
    background: Rectangle { color: AppPalette.paletteNight }

    RoomPageModel {
        id: roomModel
        objectName: "roomPageModel"
        home: HomeView
        tabs: TabScreen
    }

    header: ToolBar {
        // A large title scrolls with the list; the bar stays only for an inline title or the way back.
        visible: !roomModel.largeTitle || backButton.visible
        Material.background: AppPalette.paletteNight

        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: page.StackView.view !== null && page.StackView.index > 0
            text: "Back"
            font.capitalization: Font.MixedCase
            Material.foreground: AppPalette.paletteGold
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: page.StackView.view.pop()
        }
        Label {
            objectName: "inlineTitle"
            anchors.centerIn: parent
            visible: !roomModel.largeTitle
            text: roomModel.title
            color: AppPalette.paletteCream
            font.pixelSize: TextSize.body
            font.weight: Font.DemiBold
            Accessible.name: text
        }
    }

    Flickable {
        id: list
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sections
            x: 16
            y: 16
            width: list.width - 32
            spacing: 20

            PageLabel {
                objectName: "largeTitle"
                visible: roomModel.largeTitle
                text: roomModel.title
                font.pixelSize: TextSize.largeTitle
                font.bold: true
            }

            PageRow {
                objectName: "bannerSection"
                visible: roomModel.banner !== ""
                PageLabel {
                    objectName: "bannerLine"
                    text: roomModel.banner
                    color: AppPalette.paletteGold
                }
            }

            // The story being read takes the place of the whole list; the story view fills this.
            ColumnLayout {
                objectName: "storySection"
                Layout.fillWidth: true
                visible: roomModel.storyShown
                StoryView { pageModel: roomModel }
            }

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
                        font.pixelSize: TextSize.title3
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
                        secondary: true
                    }
                }

                ColumnLayout {
                    objectName: "rowsSection"
                    Layout.fillWidth: true
                    visible: roomModel.showsRows
                    spacing: 2

                    Repeater {
                        model: roomModel.rowLook === RoomPageModel.MessageLook ? roomModel.rows : []
                        delegate: MessageRow {
                            required property var modelData
                            row: modelData
                        }
                    }
                    Repeater {
                        model: roomModel.rowLook === RoomPageModel.NoteLook ? roomModel.rows : []
                        delegate: NoteRow {
                            required property var modelData
                            row: modelData
                        }
                    }
                    Repeater {
                        model: roomModel.rowLook === RoomPageModel.PersonLook ? roomModel.rows : []
                        delegate: PersonRow {
                            required property var modelData
                            row: modelData
                        }
                    }
                    Repeater {
                        model: roomModel.rowLook === RoomPageModel.TwoLineLook ? roomModel.rows : []
                        delegate: TwoLineRow {
                            required property var modelData
                            required property int index
                            row: modelData
                            tappable: roomModel.rowsTappable
                            onTapped: roomModel.tapRow(index)
                        }
                    }
                    Repeater {
                        model: roomModel.rowLook === RoomPageModel.FilmLook ? roomModel.rows : []
                        delegate: FilmRow {
                            required property var modelData
                            required property int index
                            row: modelData
                            tappable: true
                            onTapped: roomModel.tapRow(index)
                        }
                    }
                    PageRow {
                        objectName: "emptySection"
                        visible: roomModel.emptyText !== ""
                        PageLabel {
                            objectName: "emptyLine"
                            text: roomModel.emptyText
                            secondary: true
                        }
                    }
                }

                ColumnLayout {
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
                                color: AppPalette.paletteGold
                            }
                        }
                    }
                }
            }
        }
    }

    // The composer and the "Accept the new key" button, above the bottom edge.
    footer: Composer {
        page: roomModel
    }
}
