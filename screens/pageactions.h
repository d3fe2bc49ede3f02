// SPDX-License-Identifier: MIT
#pragma once

// What a place page does when it is used: opening a row on the computer's
// platform, the directory search, the two place searches that replace the
// copy's places, and choosing a film. Nothing is requested while the
// computer is off; the page's banner says so instead.

#include "copy/pocket.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

class RoomPageModel;

namespace pageText {
inline const QString nothingToOpen = QStringLiteral("Nothing to open for this yet.");
inline const QString opensOnline = QStringLiteral("This opens when the computer is on.");
inline const QString showingCopy = QStringLiteral("Showing the copy on this phone.");
inline const QString searching = QStringLiteral("Searching\u2026");
inline const QString placesOffline = QStringLiteral("The last places stay here. A new search waits for the computer.");
inline const QString nearbyOffline = QStringLiteral("Nearby places update when the computer is on.");
inline const QString filmsOffline = QStringLiteral("The titles stay on this phone. The picture plays when the computer is on.");
} // namespace pageText

/** The kinds of the Maps page's nearby strip, in order, each {"kind", "label"}. */
QVariantList mapKindButtons();

/** A kind as its button reads: the first letter of each word in upper case. */
QString mapKindLabel(const QString &kind);

/** Where a row opens on the platform: its href, with "/" put in front when missing; none for an empty href. */
std::optional<QString> rowPath(const QString &href);

/** A row of the page's list tapped: opens it, reads the story or plays the film; other pages' rows do nothing. */
void tapPageRow(RoomPageModel &page, int index);

/** Opens the row's href on the platform while online; otherwise the banner says why not. */
void openRow(RoomPageModel &page, const QString &href);

/** The Directory's "Search": the computer's answer stands in for the copy until the next Search. */
void directorySearch(RoomPageModel &page);

/** The Directory's "Ask", with the search field's text as the question. */
void askFromDirectory(RoomPageModel &page);

/** The Maps page's "Search": the places found replace the copy's, even when there are none. */
void placeSearch(RoomPageModel &page);

/** A kind button of the Maps page: the places of that kind nearby replace the copy's. */
void nearbySearch(RoomPageModel &page, const QString &kind);

/** A film tapped on the Movies page: it plays while the computer is on. */
void playFilm(RoomPageModel &page, const QString &filmId);

/** The radio's "Play" or "Stop"; Play waits for the computer. */
void toggleRadio(RoomPageModel &page);
