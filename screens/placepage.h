// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/** Which of the copy's lists a place page shows. */
enum class PlaceList { Messages, Notes, Members, DirectorySearch, News, Directory, Games, MapHits, Movies, None, Events, Shares };

/** How each row of a page's list is drawn. */
enum class RowLook { None, Message, Note, Person, TwoLine, Film };

/** What one place's page shows: its title, its list with the display limit, and its extra sections. */
struct PlacePage {
    QString place;
    bool largeTitle = false;
    PlaceList list = PlaceList::None;
    /** How many rows are drawn at most; 0 draws them all. */
    qsizetype limit = 0;
    RowLook look = RowLook::None;
    /** Tapping a row does something (opens it, reads the story, plays the film). */
    bool tappable = false;
    /** Shown only when the whole list is empty, not merely its drawn part. */
    QString emptyText;
    bool searchSection = false;
    bool askTurns = false;
    bool placesSection = false;
    bool filmPlayer = false;
    bool radioSection = false;
    bool waitingFiles = false;
};

/** The page of a place; a name no page has gets the Files page, so a page always shows something. */
const PlacePage &placePage(const QString &place);
