// SPDX-License-Identifier: MIT
#pragma once

// Readers that turn the lists of the computer's answers into the copy's rows.
// They take any value of a parsed answer (absent included) and never fail:
// wrong kinds and malformed elements only shorten the list. Every row gets a
// fresh id.

#include "copy/pocket.h"
#include "link/answerjson.h"
#include "sync/openedmessages.h"

#include <QList>

namespace rowLimits {
inline constexpr qsizetype dirRows = 200;
inline constexpr qsizetype stories = 40;
inline constexpr qsizetype storyBody = 8000;
inline constexpr qsizetype mapTitle = 80;
inline constexpr qsizetype mapAbout = 140;
} // namespace rowLimits

/**
 * Messages; one with no text is opened from its "box", then its "copy", with
 * the phone's key, and reads "Sealed message" when neither opens.
 */
QList<MessageRow> readMessages(JsonField value);

/** Messages as they came: the ones with no text still closed, their rows' texts empty. */
struct ClosedMessages {
    QList<MessageRow> rows;
    QList<SealedMessage> sealed;
};
/** The messages of `readMessages`, none opened; those from `ownName` are marked as the phone's own. */
ClosedMessages readClosedMessages(JsonField value, QStringView ownName);
QList<NoteRow> readNotes(JsonField value);
QList<PersonRow> readMembers(JsonField value);
/** Directory-style rows: the directory, games, shares and search results. */
QList<DirRow> readDirRows(JsonField value);
QList<Story> readStories(JsonField value);
QList<DirRow> readMapHits(JsonField value);
QList<DirRow> readMovies(JsonField value);
QList<DirRow> readEvents(JsonField value);
