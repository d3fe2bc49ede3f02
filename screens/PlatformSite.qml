// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtWebEngine
import OrbinPhone

// The computer's own web platform inside the app, with the computer-only
// parts hidden, and a panel when the page does not open.
Item {
    id: site

    // The computer's address ("http://" + host + ":4782") and the page to open.
    property string door
    property string path
    property alias failed: web.failed
    readonly property int attempt: web.attempt

    PlatformWeb {
        id: web
        objectName: "platformWeb"
        door: site.door
        path: site.path
        viewLoading: view.loading
    }

    WebEngineView {
        id: view
        objectName: "platformView"
        anchors.fill: parent
        enabled: !web.failed
        // The computer's pages are drawn as they ask: one that sets no
        // background of its own expects the browser's white, not the app's night.
        backgroundColor: Theme.webPage
        settings.playbackRequiresUserGesture: false
        // The failure panel speaks for a page that did not open.
        settings.errorPageEnabled: false
        Accessible.name: "Platform"

        onNavigationRequested: request => {
            if (!web.allowNavigation(request.url))
                request.reject()
        }
        // No second view: the page opens here, or nowhere.
        onNewWindowRequested: request => web.openNewWindow(request.requestedUrl)
        onLoadingChanged: loadingInfo => web.loadingChanged(loadingInfo)
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => web.consoleMessage(message)
        onFeaturePermissionRequested: (securityOrigin, feature) => {
            switch (feature) {
            case WebEngineView.MediaAudioCapture:
                web.askForMedia(securityOrigin, feature, false, true)
                break
            case WebEngineView.MediaVideoCapture:
                web.askForMedia(securityOrigin, feature, true, false)
                break
            case WebEngineView.MediaAudioVideoCapture:
                web.askForMedia(securityOrigin, feature, true, true)
                break
            default:
                view.grantFeaturePermission(securityOrigin, feature, false)
            }
        }

        // The script goes in before the first load. (Qt 6.4 does not register
        // the collection's type, so it cannot be set as a grouped property.)
        Component.onCompleted: {
            userScripts.collection = [{
                name: "hideScript",
                sourceCode: web.hideScript,
                injectionPoint: WebEngineScript.DocumentReady,
                worldId: WebEngineScript.MainWorld,
                runsOnSubFrames: false
            }, {
                name: "documentScript",
                sourceCode: web.documentScript,
                injectionPoint: WebEngineScript.DocumentReady,
                worldId: WebEngineScript.ApplicationWorld,
                runsOnSubFrames: false
            }]
            web.start()
        }
    }

    // The page's history under a finger, as a phone's browser has it: a
    // drag to the right from the left edge goes back, one to the left from
    // the right edge goes forward. Narrow strips at the edges take only a
    // finger's sideways drag; taps and vertical drags pass to the page.
    HistorySwipe {
        objectName: "platformBackSwipe"
        anchors.left: parent.left
        visible: view.canGoBack && !web.failed
        direction: 1
        onSwiped: view.goBack()
    }
    HistorySwipe {
        objectName: "platformForwardSwipe"
        anchors.right: parent.right
        visible: view.canGoForward && !web.failed
        direction: -1
        onSwiped: view.goForward()
    }

    component HistorySwipe: EdgeSwipe {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        z: 1
        reach: site.width / 4
    }

    Connections {
        target: web
        function onLoadRequested(url) { view.url = url }
        function onStopRequested() { view.stop() }
        function onMediaAnswered(origin, feature, granted) { view.grantFeaturePermission(origin, feature, granted) }
        function onPromptChanged() {
            if (web.asking)
                mediaQuestion.open()
            else
                mediaQuestion.close()
        }
    }

    Rectangle {
        objectName: "platformFailure"
        anchors.fill: parent
        visible: web.failed
        color: Theme.paletteNight

        Item {
            anchors.fill: parent
            anchors.margins: 24

            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width
                spacing: 16

                Label {
                    objectName: "platformFailureNote"
                    Layout.fillWidth: true
                    text: "The computer is on this Wi-Fi, but the platform did not open."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    opacity: Theme.dimmed
                    Accessible.name: text
                }
                Button {
                    objectName: "platformTryAgain"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    font.capitalization: Font.MixedCase
                    Material.foreground: Theme.paletteGold
                    text: "Try again"
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: web.tryAgain()
                }
            }
        }
    }

    // Camera and microphone: the page gets them only when the user says so.
    Dialog {
        id: mediaQuestion
        objectName: "platformMediaQuestion"
        anchors.centerIn: parent
        width: Math.min(site.width - 48, 320)
        modal: true
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 10
            color: Theme.raised
        }
        Overlay.modal: Rectangle { color: Theme.shade }

        Label {
            objectName: "platformMediaPrompt"
            width: parent.width
            text: web.prompt
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.name: text
        }

        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "platformMediaRefuse"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Don't Allow"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: web.answerMedia(false)
            }
            Button {
                objectName: "platformMediaAllow"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.paletteGold
                text: "Allow"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: web.answerMedia(true)
            }
            Item { implicitWidth: 8 }
        }
    }
}
