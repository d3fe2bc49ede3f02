// SPDX-License-Identifier: MIT
#include "keptmeanwhile.h"

#include "sync/carry.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <optional>

namespace {

// Every field a user or a pass can change is compared, so an item counts as untouched only when
// its id and all of its contents still match.
bool sameItem(const OutItem &a, const OutItem &b)
{
    return a.id == b.id && a.kind == b.kind && a.to == b.to && a.text == b.text && a.name == b.name && a.trustNewKey == b.trustNewKey
           && a.keyChanged == b.keyChanged;
}

template<typename Row>
QSet<QUuid> rowIds(const QList<Row> &rows)
{
    QSet<QUuid> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.insert(row.id);
    return ids;
}

/** Pending rows of `current` that `handed` did not hold, in front of `result`'s rows. */
template<typename Row>
QList<Row> withRowsKeptMeanwhile(const QList<Row> &handed, QList<Row> result, const QList<Row> &current)
{
    // A pending row of current survives only if the snapshot lacked its id and no confirmed row of
    // the result has its merge key. Example: a note kept during the pass is not in handed, so it
    // goes in front unless the refreshed notes already hold its text.
    const QSet<QUuid> known = rowIds(handed);
    QSet<QString> computers;
    for (const Row &row : result)
        if (row.time != pendingMark)
            computers.insert(mergeKeyText(row));
    QList<Row> merged;
    for (const Row &row : current)
        if (row.time == pendingMark && !known.contains(row.id) && !computers.contains(mergeKeyText(row)))
            merged.append(row);
    if (merged.isEmpty())
        return result;
    // The rows kept meanwhile come first, in current's order, ahead of everything the refresh
    // brought.
    merged.append(std::move(result));
    return merged;
}

QList<OutItem> mergedOutbox(const QList<OutItem> &handed, const QList<OutItem> &result, const QList<OutItem> &current)
{
    QHash<QString, const OutItem *> handedById;
    for (const OutItem &item : handed)
        handedById.insert(item.id, &item);
    QHash<QString, const OutItem *> leftById;
    for (const OutItem &item : result)
        leftById.insert(item.id, &item);

    QList<OutItem> merged;
    // Walking current keeps its order and its items; handed tells which items the pass saw, and
    // the result tells which it left waiting.
    for (const OutItem &item : current) {
        const OutItem *before = handedById.value(item.id);
        if (!before) {
            merged.append(item); // kept while the pass ran
            continue;
        }
        const OutItem *left = leftById.value(item.id);
        if (!left)
            continue; // the pass sent it, or dropped it as unsendable
        // The user's own change (an accepted key) is newer than the pass's verdict.
        merged.append(sameItem(item, *before) ? *left : item);
    }
    return merged;
}

PersonKeys mergedKeys(const PersonKeys &handed, const PersonKeys &result, PersonKeys current)
{
    // A pass only adds or replaces keys; the user only removes them (by accepting a change).
    for (auto learned = result.constBegin(); learned != result.constEnd(); ++learned) {
        // The optional tells a missing key apart from one with an empty text.
        const std::optional<QString> before = handed.contains(learned.key()) ? std::optional(handed.value(learned.key())) : std::nullopt;
        if (before == learned.value())
            continue;
        const std::optional<QString> now = current.contains(learned.key()) ? std::optional(current.value(learned.key())) : std::nullopt;
        // Example: handed has B→k1, the pass learned B→k2 and current still has k1, so current
        // takes k2. If the user removed B meanwhile, now is none, which differs from k1, so the
        // removal stands.
        if (now == before)
            current.insert(learned.key(), learned.value());
    }
    return current;
}

} // namespace

Pocket mergeKeptMeanwhile(const Pocket &handed, Pocket result, const Pocket &current)
{
    result.outbox = mergedOutbox(handed.outbox, result.outbox, current.outbox);
    result.notes = withRowsKeptMeanwhile(handed.notes, std::move(result.notes), current.notes);
    result.messages = withRowsKeptMeanwhile(handed.messages, std::move(result.messages), current.messages);
    result.personKeys = mergedKeys(handed.personKeys, result.personKeys, current.personKeys);
    result.ask = current.ask;
    result.mapHits = current.mapHits;
    return result;
}

std::optional<Pocket> withPassOutcome(const Pocket &handed, const Pocket &sent, Pocket current)
{
    // The four-iterator std::equal also compares lengths, so a pass that took out any item counts
    // as a change.
    const bool sameOutbox = std::equal(handed.outbox.cbegin(), handed.outbox.cend(), sent.outbox.cbegin(), sent.outbox.cend(), sameItem);
    if (sameOutbox && handed.personKeys == sent.personKeys)
        return std::nullopt;
    current.outbox = mergedOutbox(handed.outbox, sent.outbox, current.outbox);
    current.personKeys = mergedKeys(handed.personKeys, sent.personKeys, std::move(current.personKeys));
    return current;
}
