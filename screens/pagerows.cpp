// SPDX-License-Identifier: MIT
#include "pagerows.h"

#include "outbox/keeponphone.h"

#include <QVariantMap>

#include <algorithm>

namespace {

constexpr qsizetype askTurnsShown = 6;

QVariantMap messageRow(const MessageRow &row)
{
    return {{rowKey::heading, messageHeading(row)}, {rowKey::text, row.text}, {rowKey::detail, row.time}};
}

QVariantMap noteRow(const NoteRow &row)
{
    return {{rowKey::heading, noteHeading(row)}, {rowKey::text, row.text}};
}

QVariantMap personRow(const PersonRow &row)
{
    return {{rowKey::text, plusName(row.name)},
            {rowKey::presence, row.active ? QStringLiteral("Here") : QStringLiteral("Away")},
            {rowKey::active, row.active}};
}

QVariantMap dirRow(const DirRow &row)
{
    return {{rowKey::text, row.title}, {rowKey::detail, row.about}};
}

QVariantMap storyRow(const Story &story)
{
    return {{rowKey::text, story.title}, {rowKey::detail, story.deck}};
}

QVariantMap filmRow(const DirRow &row)
{
    return {{rowKey::text, row.title}};
}

/** The first `limit` rows (all of them for 0), each drawn by `draw`; empty means the whole list was. */
template<typename Row, typename Draw>
ShownRows cut(const QList<Row> &list, qsizetype limit, Draw draw)
{
    ShownRows shown;
    shown.wholeListEmpty = list.isEmpty();
    const qsizetype count = limit > 0 ? std::min(limit, list.size()) : list.size();
    shown.rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        shown.rows.append(draw(list.at(i)));
    return shown;
}

bool holdsWaitingFile(const QList<OutItem> &outbox)
{
    return std::any_of(outbox.begin(), outbox.end(), [](const OutItem &item) { return item.kind == outKind::file; });
}

} // namespace

QString plusName(const QString &name)
{
    return u'+' + QString(name).remove(u'+');
}

QString messageHeading(const MessageRow &row)
{
    const QString sender = row.from.isEmpty() ? QStringLiteral("Someone") : row.from;
    return sender + QStringLiteral("  \u2192  ") + row.to;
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
            lines.append(item.name + QStringLiteral(" is waiting on this phone."));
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
        lines.append(QVariantMap{{rowKey::text, label + QStringLiteral("  ") + turn.content}, {rowKey::user, user}});
    }
    return lines;
}

QVariantMap storyLines(const Story &story)
{
    return {{rowKey::title, story.title},
            {rowKey::deck, story.deck},
            {rowKey::source, story.source},
            {rowKey::body, story.body.isEmpty() ? story.deck : story.body}};
}

QString radioLine(const QString &radio)
{
    return radio.isEmpty() ? QStringLiteral("No station in this copy yet.") : radio;
}

QString radioOfflineLine(bool online)
{
    return online ? QString() : QStringLiteral("Play starts when the computer is on. The station name stays here.");
}
