// SPDX-License-Identifier: MIT
#pragma once

// Readers that turn the lists of the computer's answers into the copy's rows.
// They take any JSON value (absent included) and never fail: wrong kinds and
// malformed elements only shorten the list. Every row gets a fresh id.

#include "copy/pocket.h"

#include <QJsonValue>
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
QList<MessageRow> readMessages(const QJsonValue &value);
QList<NoteRow> readNotes(const QJsonValue &value);
QList<PersonRow> readMembers(const QJsonValue &value);
/** Directory-style rows: the directory, games, shares and search results. */
QList<DirRow> readDirRows(const QJsonValue &value);
QList<Story> readStories(const QJsonValue &value);
QList<DirRow> readMapHits(const QJsonValue &value);
QList<DirRow> readMovies(const QJsonValue &value);
QList<DirRow> readEvents(const QJsonValue &value);
