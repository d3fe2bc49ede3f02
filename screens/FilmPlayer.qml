// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtMultimedia
import OrbinPhone

// The picture of the film being played, 210 high, above the films.
Item {
    id: film
    required property RoomPageModel pageModel
    readonly property QtObject player: pageModel.players.filmPlayer

    Layout.fillWidth: true
    Layout.preferredHeight: 210
    visible: player !== null
    onPlayerChanged: if (player) player.videoOutput = video

    // The surface shows black where the picture has not come yet, or a stream holds none.
    Rectangle {
        anchors.fill: parent
        color: Theme.noPicture
    }
    VideoOutput {
        id: video
        objectName: "filmVideo"
        anchors.fill: parent
        Accessible.role: Accessible.Animation
        Accessible.name: "Film"
        Component.onCompleted: if (film.player) film.player.videoOutput = video
    }
}
