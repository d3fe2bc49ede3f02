// SPDX-License-Identifier: MIT
#include "placepage.h"

#include <array>

namespace {

// A page asks for a recipient when `to` is set and for a file name when `fileName` is set; the
// Note composer has only its text, and a page given no composer has an empty label and so no
// composer at all.
const ComposerFields messageComposer{.textLabel = QStringLiteral("Message"), .to = true};
const ComposerFields noteComposer{.textLabel = QStringLiteral("Note")};
const ComposerFields fileComposer{.textLabel = QStringLiteral("Text"), .to = true, .fileName = true};

// Order matters: placePage returns the first page whose name matches, placeListNames keeps this
// order, and the fallback is whatever page stands last. A limit of 0, as on People, News, Games,
// Movies and Calendar, draws every row. Radio has no list, so shownRows reports it as not empty
// and its empty text never shows.
const auto pages = std::to_array<PlacePage>({
    {.place = QStringLiteral("Messages"), .largeTitle = true, .list = rowsOf<&Pocket::messages>, .limit = 40,
     .look = RowLook::MessageLook, .emptyText = QStringLiteral("No messages in this copy yet."), .composer = messageComposer},
    {.place = QStringLiteral("Notes"), .largeTitle = true, .list = rowsOf<&Pocket::notes>, .limit = 40, .look = RowLook::NoteLook,
     .emptyText = QStringLiteral("No notes in this copy yet."), .composer = noteComposer},
    {.place = QStringLiteral("People"), .onPlaceList = true, .list = rowsOf<&Pocket::members>, .look = RowLook::PersonLook,
     .emptyText = QStringLiteral("No people in this copy yet.")},
    {.place = QStringLiteral("Directory"), .largeTitle = true, .list = directoryFound, .limit = 40, .look = RowLook::TwoLineLook,
     .emptyText = QStringLiteral("Nothing in this directory yet."), .searchSection = true, .askTurns = true},
    {.place = QStringLiteral("News"), .onPlaceList = true, .list = rowsOf<&Pocket::news>, .look = RowLook::TwoLineLook,
     .tap = RowTap::Read, .emptyText = QStringLiteral("Stories arrive when the computer is on. They stay on this phone.")},
    {.place = QStringLiteral("Pages"), .onPlaceList = true, .list = rowsOf<&Pocket::directory>, .limit = 80,
     .look = RowLook::TwoLineLook, .tap = RowTap::Open, .emptyText = QStringLiteral("Pages arrive with the directory copy.")},
    {.place = QStringLiteral("Games"), .onPlaceList = true, .list = rowsOf<&Pocket::games>, .look = RowLook::TwoLineLook,
     .tap = RowTap::Open, .emptyText = QStringLiteral("Games arrive when the computer is on.")},
    {.place = QStringLiteral("Maps"), .onPlaceList = true, .list = rowsOf<&Pocket::mapHits>, .limit = 30, .look = RowLook::TwoLineLook,
     .tap = RowTap::Open, .emptyText = QStringLiteral("No places in this copy yet."), .placesSection = true},
    {.place = QStringLiteral("Movies"), .onPlaceList = true, .list = rowsOf<&Pocket::movies>, .look = RowLook::FilmLook,
     .tap = RowTap::Play, .emptyText = QStringLiteral("No films in this copy yet."), .filmPlayer = true},
    {.place = QStringLiteral("Radio"), .onPlaceList = true, .radioSection = true},
    {.place = QStringLiteral("Calendar"), .onPlaceList = true, .list = rowsOf<&Pocket::events>, .look = RowLook::TwoLineLook,
     .tap = RowTap::Open, .emptyText = QStringLiteral("No events in this copy yet.")},
    // Last: a name no page has gets this page.
    {.place = QStringLiteral("Files"), .onPlaceList = true, .list = sharesOrWaitingFiles, .limit = 30, .look = RowLook::TwoLineLook,
     .tap = RowTap::Open, .emptyText = QStringLiteral("No files in this copy yet."), .composer = fileComposer, .waitingFiles = true},
});

} // namespace

// The name must match exactly: "messages" matches no page and gets the last page, Files.
const PlacePage &placePage(const QString &place)
{
    for (const PlacePage &page : pages) {
        if (page.place == place)
            return page;
    }
    // An empty name also lands here, which is how a new RoomPageModel starts on the Files page.
    return pages.back();
}

// Messages, Notes and Directory are left out, so the list runs People, News, Pages, Games, Maps,
// Movies, Radio, Calendar, Files.
QStringList placeListNames()
{
    QStringList names;
    for (const PlacePage &page : pages) {
        if (page.onPlaceList)
            names.append(page.place);
    }
    return names;
}

// Each list receives the page's own limit; a list made by rowsOf ignores the filter, and
// directoryFound reads it.
ShownRows shownRows(const PlacePage &page, const Pocket &pocket, const RowFilter &filter)
{
    // A page without a list has nothing that could be empty.
    return page.list ? page.list(pocket, filter, page.limit) : ShownRows{.wholeListEmpty = false};
}
