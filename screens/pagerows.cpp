// SPDX-License-Identifier: MIT
#include "pagerows.h"

#include "outbox/keeponphone.h"

#include <QVariantMap>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace {

constexpr qsizetype askTurnsShown = 6;

QString rowText(const QString &text)
{
    return shownText(text, rowTextLimit);
}

QVariantMap messageRow(const MessageRow &row)
{
    return {{rowKey::heading, messageHeading(row)}, {rowKey::text, rowText(row.text)}, {rowKey::detail, rowText(row.time)}};
}

QVariantMap noteRow(const NoteRow &row)
{
    return {{rowKey::heading, noteHeading(row)}, {rowKey::text, rowText(row.text)}};
}

QVariantMap personRow(const PersonRow &row)
{
    return {{rowKey::text, plusName(row.name)},
            {rowKey::presence, row.active ? QStringLiteral("Here") : QStringLiteral("Away")},
            {rowKey::active, row.active}};
}

QVariantMap dirRow(const DirRow &row)
{
    return {{rowKey::text, rowText(row.title)}, {rowKey::detail, rowText(row.about)}};
}

QVariantMap storyRow(const Story &story)
{
    return {{rowKey::text, rowText(story.title)}, {rowKey::detail, rowText(story.deck)}};
}

QVariantMap filmRow(const DirRow &row)
{
    return {{rowKey::text, rowText(row.title)}};
}

// What a row shows, without its id: a row read again from the computer is the same row on screen.
auto shown(const MessageRow &row)
{
    return std::tie(row.from, row.to, row.text, row.time);
}
auto shown(const NoteRow &row)
{
    return std::tie(row.name, row.text);
}
auto shown(const PersonRow &row)
{
    return std::tie(row.name, row.active);
}
auto shown(const DirRow &row)
{
    return std::tie(row.title, row.about);
}
auto shown(const Story &story)
{
    return std::tie(story.title, story.deck);
}

template<typename Row>
bool sameRows(const ShownRows::Drawn<Row> &a, const ShownRows::Drawn<Row> &b)
{
    if (a.draw != b.draw || a.rows.size() != b.rows.size())
        return false;
    // A list the copy did not change is still the same list, shared.
    if (a.rows.constData() == b.rows.constData())
        return true;
    return std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), [](const Row &x, const Row &y) { return shown(x) == shown(y); });
}

/** Two lists of the same kind of rows compared with `compare`; lists of different kinds differ. */
template<typename Compare>
bool compareDrawn(const ShownRows::Rows &a, const ShownRows::Rows &b, Compare compare)
{
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b, &compare](const auto &drawn) {
            using Drawn = std::decay_t<decltype(drawn)>;
            if constexpr (std::is_same_v<Drawn, std::monostate>)
                return true;
            else
                return compare(drawn, std::get<Drawn>(b));
        },
        a);
}

/** The first `limit` rows (all of them for 0), drawn by `draw` when asked for; empty means the whole list was. */
template<typename Row>
ShownRows cut(const QList<Row> &list, qsizetype limit, QVariantMap (*draw)(const Row &))
{
    ShownRows cutRows;
    cutRows.wholeListEmpty = list.isEmpty();
    // The whole list is shared, not copied; a cut one copies only its first rows.
    cutRows.rows = ShownRows::Drawn<Row>{limit > 0 && limit < list.size() ? list.first(limit) : list, draw};
    return cutRows;
}

bool holdsWaitingFile(const QList<OutItem> &outbox)
{
    return std::any_of(outbox.begin(), outbox.end(), [](const OutItem &item) { return item.kind == outKind::file; });
}

} // namespace

qsizetype ShownRows::size() const
{
    return std::visit(
        [](const auto &drawn) -> qsizetype {
            if constexpr (std::is_same_v<std::decay_t<decltype(drawn)>, std::monostate>)
                return 0;
            else
                return drawn.rows.size();
        },
        rows);
}

QVariant ShownRows::at(qsizetype i) const
{
    return std::visit(
        [i](const auto &drawn) -> QVariant {
            if constexpr (std::is_same_v<std::decay_t<decltype(drawn)>, std::monostate>)
                return {};
            else
                return i >= 0 && i < drawn.rows.size() ? QVariant(drawn.draw(drawn.rows.at(i))) : QVariant();
        },
        rows);
}

bool ShownRows::sameAs(const ShownRows &other) const
{
    return wholeListEmpty == other.wholeListEmpty
        && compareDrawn(rows, other.rows, [](const auto &a, const auto &b) { return sameRows(a, b); });
}

bool ShownRows::drawnLike(const ShownRows &other) const
{
    return compareDrawn(rows, other.rows, [](const auto &a, const auto &b) { return a.draw == b.draw; });
}

QString isolated(const QString &name)
{
    // A mark of the name's own that closed the isolate early would let the rest of it reorder the line.
    QString inner = name;
    inner.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return u'\u2068' + inner + u'\u2069';
}

QString shownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // Never half of a character written as two code units.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + u'\u2026';
}

QString plusName(const QString &name)
{
    return u'+' + isolated(shownText(QString(name).remove(u'+'), rowTextLimit));
}

QString messageHeading(const MessageRow &row)
{
    const QString sender = row.from.isEmpty() ? QStringLiteral("Someone") : isolated(rowText(row.from));
    return sender + QStringLiteral("  \u2192  ") + isolated(rowText(row.to));
}

QString noteHeading(const NoteRow &row)
{
    return row.name.isEmpty() ? QString() : plusName(row.name);
}

QString directoryNeedle(const QString &query)
{
    return query.trimmed().toLower().remove(u'+');
}

QList<DirRow> directoryList(const QList<DirRow> &directory, const QString &query, const std::optional<QList<DirRow>> &results)
{
    if (results)
        return *results;
    const QString needle = directoryNeedle(query);
    if (needle.isEmpty())
        return directory;
    QList<DirRow> found;
    for (const DirRow &row : directory) {
        if (row.title.toLower().contains(needle) || row.about.toLower().contains(needle) || row.name.toLower().contains(needle))
            found.append(row);
    }
    return found;
}

ShownRows shownRows(const PlacePage &page, const Pocket &pocket, const QString &query, const std::optional<QList<DirRow>> &results)
{
    switch (page.list) {
    case PlaceList::Messages:
        return cut(pocket.messages, page.limit, messageRow);
    case PlaceList::Notes:
        return cut(pocket.notes, page.limit, noteRow);
    case PlaceList::Members:
        return cut(pocket.members, page.limit, personRow);
    case PlaceList::DirectorySearch:
        return cut(directoryList(pocket.directory, query, results), page.limit, dirRow);
    case PlaceList::News:
        return cut(pocket.news, page.limit, storyRow);
    case PlaceList::Directory:
        return cut(pocket.directory, page.limit, dirRow);
    case PlaceList::Games:
        return cut(pocket.games, page.limit, dirRow);
    case PlaceList::MapHits:
        return cut(pocket.mapHits, page.limit, dirRow);
    case PlaceList::Movies:
        return cut(pocket.movies, page.limit, filmRow);
    case PlaceList::Events:
        return cut(pocket.events, page.limit, dirRow);
    case PlaceList::Shares: {
        // A file kept on the phone is already something to show, so it keeps the empty text away.
        ShownRows shown = cut(pocket.shares, page.limit, dirRow);
        shown.wholeListEmpty = shown.wholeListEmpty && !holdsWaitingFile(pocket.outbox);
        return shown;
    }
    case PlaceList::None:
        break;
    }
    return {.wholeListEmpty = false};
}

QStringList waitingFileLines(const QList<OutItem> &outbox)
{
    QStringList lines;
    for (const OutItem &item : outbox) {
        if (item.kind == outKind::file)
            lines.append(isolated(rowText(item.name)) + QStringLiteral(" is waiting on this phone."));
    }
    return lines;
}

QVariantList askLines(const QList<AskTurn> &ask)
{
    QVariantList lines;
    for (qsizetype i = std::max<qsizetype>(0, ask.size() - askTurnsShown); i < ask.size(); ++i) {
        const AskTurn &turn = ask.at(i);
        const bool user = turn.role == QStringLiteral("user");
        const QString label = user ? QStringLiteral("You") : QStringLiteral("Ask");
        lines.append(QVariantMap{{rowKey::text, label + QStringLiteral("  ") + shownText(turn.content, longTextLimit)}, {rowKey::user, user}});
    }
    return lines;
}

QVariantMap storyLines(const Story &story)
{
    return {{rowKey::title, rowText(story.title)},
            {rowKey::deck, rowText(story.deck)},
            {rowKey::source, rowText(story.source)},
            {rowKey::body, shownText(story.body.isEmpty() ? story.deck : story.body, longTextLimit)}};
}

QString radioLine(const QString &radio)
{
    return radio.isEmpty() ? QStringLiteral("No station in this copy yet.") : rowText(radio);
}

QString radioOfflineLine(bool online)
{
    return online ? QString() : QStringLiteral("Play starts when the computer is on. The station name stays here.");
}
