// SPDX-License-Identifier: MIT
#include "pagerows.h"

#include "outbox/keeponphone.h"

#include <QVariantMap>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace {

// Only the last this many Ask turns are listed: with ten turns, askLines shows turns 4 to 9.
constexpr qsizetype askTurnsShown = 6;

QString rowText(const QString &text)
{
    return shownText(text, rowTextLimit);
}

// Each drawn overload fills only the RowLines fields its kind shows; the rest keep their defaults.
RowLines drawn(const MessageRow &row)
{
    return {.heading = messageHeading(row), .line = rowText(row.text), .detail = rowText(row.time)};
}

RowLines drawn(const NoteRow &row)
{
    return {.heading = noteHeading(row), .line = rowText(row.text)};
}

RowLines drawn(const PersonRow &row)
{
    // The presence text and the active flag both follow row.active, so a delegate can use either.
    return {.line = plusName(row.name), .presence = row.active ? QStringLiteral("Here") : QStringLiteral("Away"), .active = row.active};
}

RowLines drawn(const DirRow &row)
{
    return {.line = rowText(row.title), .detail = rowText(row.about)};
}

RowLines drawn(const Story &story)
{
    return {.line = rowText(story.title), .detail = rowText(story.deck)};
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
bool sameRows(const QList<Row> &a, const QList<Row> &b)
{
    if (a.size() != b.size())
        return false;
    // A list the copy did not change is still the same list, shared.
    if (a.constData() == b.constData())
        return true;
    // Rows are compared by their shown tuples, so two rows differing only in fields outside them
    // count as equal.
    return std::equal(a.begin(), a.end(), b.begin(), [](const Row &x, const Row &y) { return shown(x) == shown(y); });
}

/** Two lists of the same kind of rows compared with `compare`; lists of different kinds differ. */
template<typename Compare>
bool compareDrawn(const ShownRows::Rows &a, const ShownRows::Rows &b, Compare compare)
{
    // Lists holding different row kinds are never the same, whatever their contents.
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b, &compare](const auto &list) {
            using List = std::decay_t<decltype(list)>;
            if constexpr (std::is_same_v<List, std::monostate>)
                return true;
            else
                return compare(list, std::get<List>(b));
        },
        a);
}

bool holdsWaitingFile(const QList<OutItem> &outbox)
{
    return std::any_of(outbox.begin(), outbox.end(), [](const OutItem &item) { return item.kind == outKind::file; });
}

} // namespace

qsizetype ShownRows::size() const
{
    return std::visit(
        [](const auto &list) -> qsizetype {
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>)
                return 0;
            else
                return list.size();
        },
        rows);
}

RowLines ShownRows::at(qsizetype i) const
{
    return std::visit(
        [i](const auto &list) -> RowLines {
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>)
                return {};
            else
                return i >= 0 && i < list.size() ? drawn(list.at(i)) : RowLines();
        },
        rows);
}

bool ShownRows::sameAs(const ShownRows &other) const
{
    // wholeListEmpty is compared too, so rows that match still differ when only the empty state
    // changed, as when a file starts waiting.
    return wholeListEmpty == other.wholeListEmpty
        && compareDrawn(rows, other.rows, [](const auto &a, const auto &b) { return sameRows(a, b); });
}

bool ShownRows::sameRow(const ShownRows &other, qsizetype i) const
{
    return compareDrawn(rows, other.rows, [i](const auto &a, const auto &b) {
        // An index past the end of either list counts as a changed row.
        return i >= 0 && i < a.size() && i < b.size() && shown(a.at(i)) == shown(b.at(i));
    });
}

bool ShownRows::drawnLike(const ShownRows &other) const
{
    // Only the kind of rows matters here; PageRowModel::show resets its model when this is false.
    return compareDrawn(rows, other.rows, [](const auto &, const auto &) { return true; });
}

QString isolated(const QString &name)
{
    // A mark of the name's own that closed the isolate early would let the rest of it reorder the line.
    QString inner = name;
    // Every isolate mark, U+2066 to U+2069, is removed, then the name is wrapped in U+2068 (first
    // strong isolate) and U+2069 (pop directional isolate).
    inner.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return u'\u2068' + inner + u'\u2069';
}

// With limit 5, "abcdefg" becomes "abcde…", six code units; text at or under the limit comes back
// unchanged.
QString shownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // If the fifth unit were a high surrogate, end drops to 4 and the result is "abcd…".
    qsizetype end = limit;
    // Never half of a character written as two code units.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + u'\u2026';
}

QString bareName(const QString &name)
{
    // Removes every plus sign, not only a leading one.
    return QString(name).remove(u'+');
}

QString plusName(const QString &name)
{
    // The plus goes outside the isolate and the limit applies to the bare name: "++ann" gives "+"
    // followed by "ann" isolated.
    return u'+' + isolated(shownText(bareName(name), rowTextLimit));
}

QString messageHeading(const MessageRow &row)
{
    // A missing sender reads "Someone"; the receiver is isolated even when empty.
    const QString sender = row.from.isEmpty() ? QStringLiteral("Someone") : isolated(rowText(row.from));
    return sender + QStringLiteral("  \u2192  ") + isolated(rowText(row.to));
}

QString noteHeading(const NoteRow &row)
{
    return row.name.isEmpty() ? QString() : plusName(row.name);
}

QString directoryNeedle(const QString &query)
{
    // " +Cafe " becomes "cafe", matching how rows are lowered before the search in directoryList.
    return query.trimmed().toLower().remove(u'+');
}

QList<DirRow> directoryList(const QList<DirRow> &directory, const QString &query, const std::optional<QList<DirRow>> &results)
{
    // A search answer wins over the local filter even when it holds no rows.
    if (results)
        return *results;
    const QString needle = directoryNeedle(query);
    // An empty needle lists the whole directory.
    if (needle.isEmpty())
        return directory;
    QList<DirRow> found;
    for (const DirRow &row : directory) {
        // Case is ignored by lowering both sides; title, about and name are each tried.
        if (row.title.toLower().contains(needle) || row.about.toLower().contains(needle) || row.name.toLower().contains(needle))
            found.append(row);
    }
    return found;
}

ShownRows directoryFound(const Pocket &pocket, const RowFilter &filter, qsizetype limit)
{
    return cutRows(directoryList(pocket.directory, filter.query, filter.results), limit);
}

ShownRows sharesOrWaitingFiles(const Pocket &pocket, const RowFilter &, qsizetype limit)
{
    ShownRows shown = cutRows(pocket.shares, limit);
    // A waiting file keeps the page from counting as empty while no share exists yet.
    shown.wholeListEmpty = shown.wholeListEmpty && !holdsWaitingFile(pocket.outbox);
    return shown;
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
    // Starts at size minus askTurnsShown, clamped to zero, so fewer than six turns all show.
    for (qsizetype i = std::max<qsizetype>(0, ask.size() - askTurnsShown); i < ask.size(); ++i) {
        const AskTurn &turn = ask.at(i);
        // Any role other than "user" is labelled Ask.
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
    // An empty station name reads as a placeholder line instead of a blank.
    return radio.isEmpty() ? QStringLiteral("No station in this copy yet.") : rowText(radio);
}

QString radioOfflineLine(bool online)
{
    // Empty while online, so the page shows no offline note.
    return online ? QString() : QStringLiteral("Play starts when the computer is on. The station name stays here.");
}
