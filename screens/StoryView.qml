// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import OrbinPhone

// The story being read, in place of the News list, until "All stories".
ColumnLayout {
    id: storyView
    required property RoomPageModel pageModel
    readonly property var story: pageModel.storyView

    Layout.fillWidth: true
    Layout.margins: 20
    spacing: 12

    PageLabel {
        objectName: "storyTitle"
        text: storyView.story.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.title
        font.weight: Font.DemiBold
    }
    PageLabel {
        visible: storyView.story.deck !== ""
        text: storyView.story.deck
        textFormat: Text.PlainText
        color: Theme.paletteGold
    }
    PageLabel {
        visible: storyView.story.source !== ""
        text: storyView.story.source
        textFormat: Text.PlainText
        secondary: true
        font.pixelSize: Theme.footnote
    }
    PageLabel {
        objectName: "storyBody"
        text: storyView.story.body
        textFormat: Text.PlainText
    }
    ActionButton {
        text: "All stories"
        onClicked: storyView.pageModel.showAllStories()
    }
}
