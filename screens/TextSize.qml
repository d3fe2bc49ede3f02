// SPDX-License-Identifier: MIT
pragma Singleton
import QtQml

// The phone's text styles as pixel sizes, so every page sizes its lines alike.
QtObject {
    readonly property int caption: 12
    readonly property int footnote: 13
    readonly property int subheadline: 15
    readonly property int body: 17
    readonly property int title: 28
    readonly property int title3: 20
    readonly property int largeTitle: 34
}
