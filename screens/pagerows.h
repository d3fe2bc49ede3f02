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
#include "screens/placepage.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <variant>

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
    /** Row i as its look reads it: a map of the row keys. */
    QVariant at(qsizetype i) const;
    QVariant first() const { return at(0); }
    QVariant last() const { return at(size() - 1); }
    /** The same rows drawn the same way; a row read again with only a new id is the same row. */
    bool sameAs(const ShownRows &other) const;
    /** Rows of the same kind drawn by the same look, whatever they hold. */
    bool drawnLike(const ShownRows &other) const;

    bool wholeListEmpty = true;

    template<typename Row>
    struct Drawn {
        QList<Row> rows;
        QVariantMap (*draw)(const Row &) = nullptr;
    };
    using Rows = std::variant<std::monostate, Drawn<MessageRow>, Drawn<NoteRow>, Drawn<PersonRow>, Drawn<DirRow>, Drawn<Story>>;
    Rows rows;
};

/** A name as it sits beside other text: between first-strong isolates, with any isolate marks of its own taken out. */
QString isolated(const QString &name);

/** At most `limit` characters of a text, ending in "…" when it was cut. */
QString shownText(const QString &text, qsizetype limit);

/** How much of one row's text a list shows, and how much of a story or an answer. */
inline constexpr qsizetype rowTextLimit = 4000;
inline constexpr qsizetype longTextLimit = 40000;

/** "+" and the name with every "+" taken out, so a name typed with its own "+" still shows one; the name isolated. */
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
