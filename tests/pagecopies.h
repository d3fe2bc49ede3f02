// SPDX-License-Identifier: MIT
#pragma once

// Copies that place pages are opened on: one with every list longer than any
// page's limit, one with nothing, and a few holding the rows whose texts have
// their own rules.

#include "copy/pocket.h"

// Joins the stem and number with a space: numbered("note", 3) gives "note 3".
inline QString numbered(const char *stem, int i)
{
    return QString::fromLatin1(stem) + u' ' + QString::number(i);
}

// Holds only the mac and the user's name; every list is empty.
inline Pocket emptyCopy()
{
    Pocket pocket;
    pocket.mac = QStringLiteral("3e:91:07:c4:5b:d2");
    pocket.name = QStringLiteral("ann");
    return pocket;
}

inline Pocket fullCopy()
{
    Pocket pocket = emptyCopy();
    for (int i = 1; i <= 45; ++i) {
        // The times run 09:01 to 09:45, since arg pads i to two digits with '0'.
        pocket.messages.append({.from = QStringLiteral("ann"), .to = QStringLiteral("bo"), .text = numbered("message", i),
                                .time = QStringLiteral("09:%1").arg(i, 2, 10, QLatin1Char('0'))});
    }
    // The first note has a name starting with "++", unlike the 40 notes after it named ann, for 41
    // notes in all.
    pocket.notes.append({.name = QStringLiteral("++word"), .text = QStringLiteral("note 1")});
    for (int i = 2; i <= 41; ++i)
        pocket.notes.append({.name = QStringLiteral("ann"), .text = numbered("note", i)});
    // Only ann is marked active; the other 44 members have names starting with "++".
    pocket.members.append({.name = QStringLiteral("ann"), .active = true});
    for (int i = 2; i <= 45; ++i)
        pocket.members.append({.name = QStringLiteral("++") + numbered("member", i)});
    // Three entries match "kitchen": by title, by name and by about, in three cases of letters.
    pocket.directory = {{.title = QStringLiteral("Kitchen"), .about = QStringLiteral("where we cook"), .name = QStringLiteral("kitchen")},
                        {.title = QStringLiteral("Garden"), .name = QStringLiteral("KITCHEN-garden")},
                        {.title = QStringLiteral("Recipes"), .about = QStringLiteral("Kept by the kitchen")}};
    // With the three kitchen entries, these 82 pages bring the directory to 85 entries.
    for (int i = 4; i <= 85; ++i)
        pocket.directory.append({.title = numbered("page", i), .name = numbered("page", i)});
    for (int i = 1; i <= 41; ++i)
        pocket.news.append({.title = numbered("story", i), .deck = numbered("deck", i), .body = numbered("body", i)});
    for (int i = 1; i <= 90; ++i)
        pocket.games.append({.title = numbered("game", i), .about = numbered("about game", i)});
    for (int i = 1; i <= 35; ++i)
        pocket.mapHits.append({.title = numbered("place", i), .about = numbered("about place", i)});
    for (int i = 1; i <= 45; ++i)
        pocket.movies.append({.title = numbered("film", i), .name = numbered("id", i)});
    for (int i = 1; i <= 45; ++i)
        pocket.events.append({.title = numbered("event", i), .about = numbered("day", i)});
    for (int i = 1; i <= 35; ++i)
        pocket.shares.append({.title = numbered("file", i), .about = QStringLiteral("from ann")});
    for (int i = 1; i <= 9; ++i) {
        // Odd i is the user, so the nine turns alternate: five questions and four answers, opening
        // and closing on a question.
        const bool user = i % 2 == 1;
        pocket.ask.append({.role = user ? QStringLiteral("user") : QStringLiteral("assistant"),
                           .content = numbered(user ? "question" : "answer", i)});
    }
    // The four outbox items cover file, note, file and message, with fixed ids "1" to "4" and two
    // files going to different members.
    pocket.outbox = {{.id = QStringLiteral("1"), .kind = QStringLiteral("file"), .to = QStringLiteral("bo"), .text = QStringLiteral("a plan"), .name = QStringLiteral("plan.txt")},
                     {.id = QStringLiteral("2"), .kind = QStringLiteral("note"), .text = QStringLiteral("kept")},
                     {.id = QStringLiteral("3"), .kind = QStringLiteral("file"), .to = QStringLiteral("cy"), .text = QStringLiteral("hello"), .name = QStringLiteral("note.txt")},
                     {.id = QStringLiteral("4"), .kind = QStringLiteral("message"), .to = QStringLiteral("bo"), .text = QStringLiteral("hi")}};
    pocket.radio = QStringLiteral("Orbin FM");
    return pocket;
}

/** A message nobody signed and without a time; a note without a name and one with plus signs inside its name. */
inline Pocket oddRowsCopy()
{
    // Starts from the empty copy, so only these odd rows are present.
    Pocket pocket = emptyCopy();
    pocket.messages = {{.to = QStringLiteral("bo"), .text = QStringLiteral("who wrote this")}};
    pocket.notes = {{.text = QStringLiteral("nameless")}, {.name = QStringLiteral("b+o+"), .text = QStringLiteral("plus inside")}};
    return pocket;
}

// One waiting file item with id "1", to bo, named note.txt.
inline Pocket waitingFileCopy()
{
    Pocket pocket = emptyCopy();
    pocket.outbox = {{.id = QStringLiteral("1"), .kind = QStringLiteral("file"), .to = QStringLiteral("bo"), .text = QStringLiteral("x"), .name = QStringLiteral("note.txt")}};
    return pocket;
}

// One waiting note item with id "1" and no recipient.
inline Pocket waitingNoteCopy()
{
    Pocket pocket = emptyCopy();
    pocket.outbox = {{.id = QStringLiteral("1"), .kind = QStringLiteral("note"), .text = QStringLiteral("x")}};
    return pocket;
}
