// SPDX-License-Identifier: MIT
#pragma once

// The carry merge as it was before it learned to skip the computer's rows
// when nothing waits on the phone: a hash over every row the computer sent,
// then the phone's pending rows looked up in it. Kept word for word as the
// baseline the merge benchmark measures the current one against.

#include "copy/pocket.h"
#include "sync/carry.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace previousMerge {


// A merge key is its pieces joined with line feeds. It is hashed and compared
// piece by piece, so that no key text is built for the tens of thousands of
// rows a carry may hold.

struct MergeKey {
    std::array<QStringView, 3> pieces;
    std::size_t count;

    std::span<const QStringView> parts() const { return std::span(pieces).first(count); }
    QString joined() const
    {
        QStringList texts;
        for (QStringView piece : parts())
            texts.append(piece.toString());
        return texts.join(u'\n');
    }
};

inline MergeKey mergeKey(const MessageRow &message)
{
    return {{message.from, message.to, message.text}, 3};
}

inline MergeKey mergeKey(const NoteRow &note)
{
    return {{note.name, note.text, {}}, 2};
}

inline std::size_t keyHash(const MergeKey &key)
{
    // FNV-1a over the UTF-16 units of the joined text.
    std::size_t hash = 14695981039346656037ull;
    auto add = [&hash](char16_t unit) { hash = (hash ^ unit) * 1099511628211ull; };
    bool first = true;
    for (QStringView piece : key.parts()) {
        if (!first)
            add(u'\n');
        first = false;
        for (QChar c : piece)
            add(c.unicode());
    }
    return hash;
}

inline bool operator==(const MergeKey &a, const MergeKey &b)
{
    if (std::ranges::equal(a.parts(), b.parts()))
        return true;
    // Pieces may split differently and still join to the same text.
    const bool sameSplit = std::ranges::equal(a.parts(), b.parts(), {}, &QStringView::size, &QStringView::size);
    return !sameSplit && a.joined() == b.joined();
}

/** The computer's rows by key hash; a row whose hash another key already holds waits in `clashes`. */
template<typename Row>
class TakenKeys
{
public:
    explicit TakenKeys(const QList<Row> &rows) : m_rows(rows)
    {
        m_first.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const std::size_t hash = keyHash(mergeKey(rows[i]));
            const auto held = m_first.constFind(hash);
            if (held == m_first.cend())
                m_first.insert(hash, i);
            else if (!(mergeKey(rows[*held]) == mergeKey(rows[i])))
                m_clashes.append(i);
        }
    }

    bool contains(const Row &row) const
    {
        const MergeKey key = mergeKey(row);
        const std::size_t hash = keyHash(key);
        const auto held = m_first.constFind(hash);
        if (held == m_first.cend())
            return false;
        if (mergeKey(m_rows[*held]) == key)
            return true;
        for (qsizetype i : m_clashes)
            if (keyHash(mergeKey(m_rows[i])) == hash && mergeKey(m_rows[i]) == key)
                return true;
        return false;
    }

private:
    const QList<Row> &m_rows;
    QHash<std::size_t, qsizetype> m_first;
    QList<qsizetype> m_clashes;
};

/**
 * The phone's pending rows that the computer has not returned yet, in their
 * old order, then every row of the computer's in its order. Rows the
 * computer once sent and no longer does are gone.
 */
template<typename Row>
QList<Row> mergeRows(const QList<Row> &onPhone, QList<Row> fromComputer)
{
    QList<Row> merged;
    {
        const TakenKeys<Row> taken(fromComputer);
        for (const Row &row : onPhone)
            if (row.time == pendingMark && !taken.contains(row))
                merged.append(row);
    }
    if (merged.isEmpty())
        return fromComputer;
    // Moved row by row, never copied: a carry can hold tens of thousands of
    // rows, and copying one touches each of its texts.
    merged.reserve(merged.size() + fromComputer.size());
    for (Row &row : fromComputer)
        merged.emplaceBack(std::move(row));
    return merged;
}


inline Pocket applyCarry(Pocket pocket, CarryResult carry)
{
    if (!carry.name.isEmpty())
        pocket.name = std::move(carry.name);
    pocket.messages = mergeRows(pocket.messages, std::move(carry.messages));
    pocket.notes = mergeRows(pocket.notes, std::move(carry.notes));
    if (!carry.members.isEmpty())
        pocket.members = std::move(carry.members);
    if (!carry.directory.isEmpty())
        pocket.directory = std::move(carry.directory);
    return pocket;
}

} // namespace previousMerge
