// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// Placeholder until the place pages land.
Page {
    property string place
    title: place
}
