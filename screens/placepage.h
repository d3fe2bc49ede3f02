// SPDX-License-Identifier: MIT
#pragma once

// Every place of the copy in one table: what its page shows, how its rows
// look and open, what its composer asks for, and whether the home tab's list
// offers it. A new place is one more row of the table.

#include "screens/pagerows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/** How each row of a page's list is drawn; QML picks the row's delegate by it. */
namespace RowLook {
Q_NAMESPACE
QML_ELEMENT
enum Look { NoLook, MessageLook, NoteLook, PersonLook, TwoLineLook, FilmLook };
Q_ENUM_NS(Look)
} // namespace RowLook

/** What a tap on a row does. */
enum class RowTap {
    None,
    /** Opens the row's page on the computer's platform. */
    Open,
    /** Reads the story in place of the list. */
    Read,
    /** Plays the film. */
    Play,
};

/** The composer at the foot of a page; a page without a text label has none. */
struct ComposerFields {
    /** "Message", "Note" or "Text": the text field's placeholder. */
    QString textLabel;
    bool to = false;
    bool fileName = false;
};

/** What one place's page shows: its title, its list with the display limit, and its extra sections. */
struct PlacePage {
    QString place;
    /** Offered on the home tab's list of places (the others have tabs of their own). */
    bool onPlaceList = false;
    bool largeTitle = false;
    /** The page's rows from the copy; none for a page without a list. */
    ListRows list = nullptr;
    /** How many rows are drawn at most; 0 draws them all. */
    qsizetype limit = 0;
    RowLook::Look look = RowLook::NoLook;
    RowTap tap = RowTap::None;
    /** Shown only when the whole list is empty, not merely its drawn part. */
    QString emptyText;
    ComposerFields composer;
    bool searchSection = false;
    bool askTurns = false;
    bool placesSection = false;
    bool filmPlayer = false;
    bool radioSection = false;
    bool waitingFiles = false;
};

/** The page of a place; a name no page has gets the Files page, so a page always shows something. */
const PlacePage &placePage(const QString &place);

/** The places the home tab lists, in the table's order. */
QStringList placeListNames();

/** The rows a page draws from the copy, already cut to the page's limit. */
ShownRows shownRows(const PlacePage &page, const Pocket &pocket, const RowFilter &filter);
