// SPDX-License-Identifier: MIT
#pragma once

// What a place page draws from the copy: the rows of its list cut to the
// page's limit, each row's texts, and the lines that sit beside the list
// (the Ask conversation, the files still waiting, the radio line).

#include "copy/pocket.h"
#include "screens/placepage.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

/** The keys of one drawn row; a look uses only the ones it needs. */
namespace rowKey {
inline const QString heading = QStringLiteral("heading");
inline const QString text = QStringLiteral("text");
inline const QString detail = QStringLiteral("detail");
inline const QString presence = QStringLiteral("presence");
inline const QString active = QStringLiteral("active");
inline const QString user = QStringLiteral("user");
inline const QString title = QStringLiteral("title");
inline const QString deck = QStringLiteral("deck");
inline const QString source = QStringLiteral("source");
inline const QString body = QStringLiteral("body");
} // namespace rowKey

/** A page's list as drawn: at most the page's limit of rows, and whether the whole list is empty. */
struct ShownRows {
    QVariantList rows;
    bool wholeListEmpty = true;
};

/** "+" and the name with every "+" taken out, so a name typed with its own "+" still shows one. */
QString plusName(const QString &name);

/** The sender, two spaces, an arrow, two spaces and the recipient; an empty sender reads "Someone". */
QString messageHeading(const MessageRow &row);

/** The note's author line, or empty for a note without a name. */
QString noteHeading(const NoteRow &row);

/** The directory filter of what is typed: trimmed, lower-cased, with every "+" removed. */
QString directoryNeedle(const QString &query);

/**
 * The Directory page's list: the last search's results while they are set,
 * otherwise the copy's directory filtered as the user types.
 */
QList<DirRow> directoryList(const QList<DirRow> &directory, const QString &query, const std::optional<QList<DirRow>> &results);

/** The rows a page draws from the copy, already cut to the page's limit. */
ShownRows shownRows(const PlacePage &page, const Pocket &pocket, const QString &query, const std::optional<QList<DirRow>> &results);

/** One line per file still in the outbox, oldest first. */
QStringList waitingFileLines(const QList<OutItem> &outbox);

/** The last turns of the Ask conversation, oldest first, each a label and its content. */
QVariantList askLines(const QList<AskTurn> &ask);

/** A story as its view reads: title, deck, source, and the body (the deck when the body is empty). */
QVariantMap storyLines(const Story &story);

/** The station line of the Radio page. */
QString radioLine(const QString &radio);

/** The Radio page's line while the computer is off; empty while it is on. */
QString radioOfflineLine(bool online);
