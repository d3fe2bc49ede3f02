// SPDX-License-Identifier: MIT
#include "placepage.h"

#include <array>

namespace {

std::array<PlacePage, 12> makePages()
{
    return {{
        {.place = QStringLiteral("Messages"), .largeTitle = true, .list = PlaceList::Messages, .limit = 40,
         .look = RowLook::Message, .emptyText = QStringLiteral("No messages in this copy yet.")},
        {.place = QStringLiteral("Notes"), .largeTitle = true, .list = PlaceList::Notes, .limit = 40,
         .look = RowLook::Note, .emptyText = QStringLiteral("No notes in this copy yet.")},
        {.place = QStringLiteral("People"), .list = PlaceList::Members, .look = RowLook::Person,
         .emptyText = QStringLiteral("No people in this copy yet.")},
        {.place = QStringLiteral("Directory"), .largeTitle = true, .list = PlaceList::DirectorySearch, .limit = 40,
         .look = RowLook::TwoLine, .emptyText = QStringLiteral("Nothing in this directory yet."), .searchSection = true,
         .askTurns = true},
        {.place = QStringLiteral("News"), .list = PlaceList::News, .look = RowLook::TwoLine, .tappable = true,
         .emptyText = QStringLiteral("Stories arrive when the computer is on. They stay on this phone.")},
        {.place = QStringLiteral("Pages"), .list = PlaceList::Directory, .limit = 80, .look = RowLook::TwoLine,
         .tappable = true, .emptyText = QStringLiteral("Pages arrive with the directory copy.")},
        {.place = QStringLiteral("Games"), .list = PlaceList::Games, .look = RowLook::TwoLine, .tappable = true,
         .emptyText = QStringLiteral("Games arrive when the computer is on.")},
        {.place = QStringLiteral("Maps"), .list = PlaceList::MapHits, .limit = 30, .look = RowLook::TwoLine,
         .tappable = true, .emptyText = QStringLiteral("No places in this copy yet."), .placesSection = true},
        {.place = QStringLiteral("Movies"), .list = PlaceList::Movies, .look = RowLook::Film, .tappable = true,
         .emptyText = QStringLiteral("No films in this copy yet."), .filmPlayer = true},
        {.place = QStringLiteral("Radio"), .radioSection = true},
        {.place = QStringLiteral("Calendar"), .list = PlaceList::Events, .look = RowLook::TwoLine, .tappable = true,
         .emptyText = QStringLiteral("No events in this copy yet.")},
        {.place = QStringLiteral("Files"), .list = PlaceList::Shares, .limit = 30, .look = RowLook::TwoLine,
         .tappable = true, .emptyText = QStringLiteral("No files in this copy yet."), .waitingFiles = true},
    }};
}

} // namespace

const PlacePage &placePage(const QString &place)
{
    static const std::array<PlacePage, 12> pages = makePages();
    for (const PlacePage &page : pages) {
        if (page.place == place)
            return page;
    }
    return pages.back();
}
