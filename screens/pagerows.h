// SPDX-License-Identifier: MIT
#pragma once

// What a place page draws from the copy: the rows of its list cut to the
// page's limit, each row's texts, and the lines that sit beside the list
// (the Ask conversation, the files still waiting, the radio line).
//
// Every text here comes from members, the computer or the web: the pages
// show it as plain text. A name set beside other text is isolated from it,
// so its own direction marks cannot reorder what surrounds it; and a text
// too long for a phone's screen is cut, so one huge row cannot stall a page.

#include "copy/pocket.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <variant>

/** The keys of the lines beside a list (the Ask turns, the story); the rows themselves are `RowLines`. */
namespace rowKey {
inline const QString text = QStringLiteral("text");
inline const QString user = QStringLiteral("user");
inline const QString title = QStringLiteral("title");
inline const QString deck = QStringLiteral("deck");
inline const QString source = QStringLiteral("source");
inline const QString body = QStringLiteral("body");
} // namespace rowKey

/** One row as drawn; a look uses only the fields it needs and the others stay empty. */
struct RowLines {
    QString heading;
    QString line;
    QString detail;
    QString presence;
    bool active = false;

    bool operator==(const RowLines &) const = default;
};

/**
 * A page's list as drawn: at most the page's limit of rows, each drawn only
 * when asked for, so a list of tens of thousands of rows costs nothing until
 * its rows are on screen; and whether the whole list is empty.
 */
class ShownRows
{
public:
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    /** Row i as its look reads it. */
    RowLines at(qsizetype i) const;
    RowLines first() const { return at(0); }
    RowLines last() const { return at(size() - 1); }
    /** Row i of these rows, when they are rows of that kind. */
    template<typename Row>
    const Row *row(qsizetype i) const
    {
        const QList<Row> *list = std::get_if<QList<Row>>(&rows);
        return list && i >= 0 && i < list->size() ? &list->at(i) : nullptr;
    }
    /** The same rows drawn the same way; a row read again with only a new id is the same row. */
    bool sameAs(const ShownRows &other) const;
    /** Row i shows the same in both; only meaningful for rows `drawnLike` each other. */
    bool sameRow(const ShownRows &other, qsizetype i) const;
    /** Rows of the same kind, whatever they hold. */
    bool drawnLike(const ShownRows &other) const;

    bool wholeListEmpty = true;

    using Rows = std::variant<std::monostate, QList<MessageRow>, QList<NoteRow>, QList<PersonRow>, QList<DirRow>, QList<Story>>;
    Rows rows;
};

/** What narrows a page's list besides its limit: the Directory's query and its last search's answer. */
struct RowFilter {
    const QString &query;
    const std::optional<QList<DirRow>> &results;
};

/** A page's rows from the copy, cut to the page's limit (0 for all). */
using ListRows = ShownRows (*)(const Pocket &pocket, const RowFilter &filter, qsizetype limit);

/** The first `limit` rows of a list (all of them for 0); empty means the whole list was. */
template<typename Row>
ShownRows cutRows(const QList<Row> &list, qsizetype limit)
{
    ShownRows cut;
    cut.wholeListEmpty = list.isEmpty();
    // The whole list is shared, not copied; a cut one copies only its first rows.
    cut.rows = limit > 0 && limit < list.size() ? list.first(limit) : list;
    return cut;
}

/** One of the copy's lists as it is. */
template<auto list>
ShownRows rowsOf(const Pocket &pocket, const RowFilter &, qsizetype limit)
{
    return cutRows(pocket.*list, limit);
}

/** The Directory page's list: the search's answer, or the copy's directory filtered as the user types. */
ShownRows directoryFound(const Pocket &pocket, const RowFilter &filter, qsizetype limit);

/** The Files page's list; a file kept on the phone is already something to show, so it keeps the empty text away. */
ShownRows sharesOrWaitingFiles(const Pocket &pocket, const RowFilter &filter, qsizetype limit);

/** A name as it sits beside other text: between first-strong isolates, with any isolate marks of its own taken out. */
QString isolated(const QString &name);

/** At most `limit` characters of a text, ending in "…" when it was cut. */
QString shownText(const QString &text, qsizetype limit);

/** How much of one row's text a list shows, and how much of a story or an answer. */
inline constexpr qsizetype rowTextLimit = 4000;
inline constexpr qsizetype longTextLimit = 40000;

/** The name with every "+" taken out: what is left is the name itself; nothing left is no name at all. */
QString bareName(const QString &name);

/** "+" and the bare name, so a name typed with its own "+" still shows one; the name isolated. */
QString plusName(const QString &name);

/** The sender, two spaces, an arrow, two spaces and the recipient, the names isolated; an empty sender reads "Someone". */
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
