// SPDX-License-Identifier: MIT
#include "carry.h"

#include "link/answerjson.h"
#include "link/callcomputer.h"
#include "link/urlescape.h"
#include "sync/rowreaders.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace {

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

MergeKey mergeKey(const MessageRow &message)
{
    return {{message.from, message.to, message.text}, 3};
}

MergeKey mergeKey(const NoteRow &note)
{
    return {{note.name, note.text, {}}, 2};
}

std::size_t keyHash(const MergeKey &key)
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

bool operator==(const MergeKey &a, const MergeKey &b)
{
    if (std::ranges::equal(a.parts(), b.parts()))
        return true;
    // Pieces may split differently and still join to the same text.
    const bool sameSplit = std::ranges::equal(a.parts(), b.parts(), {}, &QStringView::size, &QStringView::size);
    return !sameSplit && a.joined() == b.joined();
}

std::size_t keyLength(const MergeKey &key)
{
    std::size_t length = key.count - 1; // the line feeds
    for (QStringView piece : key.parts())
        length += std::size_t(piece.size());
    return length;
}

/**
 * The phone's pending rows by the hash and the length of their keys. A
 * computer's row is hashed only when some pending key has its length, and a
 * text's length is kept beside it, so most of the computer's texts are never
 * read: with nothing pending none is, and nothing is allocated. The hashes
 * sit in an open-addressed table sized for the pending rows, so a lookup
 * touches one slot or a few neighbours however many rows there are.
 */
template<typename Row>
class PendingKeys
{
public:
    explicit PendingKeys(const QList<Row> &onPhone)
    {
        for (qsizetype i = 0; i < onPhone.size(); ++i) {
            if (onPhone[i].time != pendingMark)
                continue;
            const MergeKey key = mergeKey(onPhone[i]);
            m_rows.push_back({keyHash(key), i, &onPhone[i]});
            m_lengths.insert(keyLength(key));
        }
        if (m_rows.empty())
            return;
        std::size_t size = 16;
        while (size < 2 * m_rows.size())
            size *= 2;
        m_slots.assign(size, freeSlot);
        m_mask = size - 1;
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            std::size_t slot = m_rows[r].hash & m_mask;
            while (m_slots[slot] != freeSlot)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = r;
        }
    }

    bool empty() const { return m_rows.empty(); }

    /** Marks the pending rows whose key is the computer row's. */
    void takenBy(const Row &row)
    {
        const MergeKey key = mergeKey(row);
        if (!m_lengths.contains(keyLength(key)))
            return;
        const std::size_t hash = keyHash(key);
        for (std::size_t slot = hash & m_mask; m_slots[slot] != freeSlot; slot = (slot + 1) & m_mask) {
            Pending &pending = m_rows[m_slots[slot]];
            if (pending.hash == hash && !pending.taken && mergeKey(*pending.row) == key)
                pending.taken = true;
        }
    }

    /** The indexes in the phone's list of the rows no computer row took, in order. */
    QList<qsizetype> left() const
    {
        QList<qsizetype> kept;
        for (const Pending &pending : m_rows)
            if (!pending.taken)
                kept.append(pending.index);
        return kept;
    }

private:
    static constexpr std::size_t freeSlot = std::size_t(-1);
    struct Pending {
        std::size_t hash;
        qsizetype index;
        const Row *row;
        bool taken = false;
    };
    std::vector<Pending> m_rows; // in the phone's order
    std::vector<std::size_t> m_slots;
    std::size_t m_mask = 0;
    QSet<std::size_t> m_lengths;
};

/**
 * The phone's pending rows that the computer has not returned yet, in their
 * old order, then every row of the computer's in its order. Rows the
 * computer once sent and no longer does are gone.
 */
template<typename Row>
QList<Row> mergeRows(const QList<Row> &onPhone, QList<Row> fromComputer)
{
    PendingKeys<Row> pending(onPhone);
    if (pending.empty())
        return fromComputer;
    for (const Row &row : std::as_const(fromComputer))
        pending.takenBy(row);
    const QList<qsizetype> kept = pending.left();
    if (kept.isEmpty())
        return fromComputer;
    if (fromComputer.isEmpty()) {
        QList<Row> rows;
        rows.reserve(kept.size());
        for (qsizetype index : kept)
            rows.append(onPhone[index]);
        return rows;
    }
    // The kept rows go in front of the computer's, in the computer's own list:
    // rows are relocatable, so the list grows where it lies and its rows shift
    // as bytes. A new list of tens of thousands of rows would be fresh memory,
    // every row moved into it and every moved-from row destroyed.
    fromComputer.insert(1, kept.size(), Row());
    std::swap(fromComputer[0], fromComputer[kept.size()]);
    for (qsizetype i = 0; i < kept.size(); ++i)
        fromComputer[i] = onPhone[kept[i]];
    return fromComputer;
}

} // namespace

CarryResult readCarry(const AnswerJson &carry)
{
    CarryResult result = readClosedCarry(carry);
    openSealedMessagesHere(result.messages, std::exchange(result.sealed, {}));
    return result;
}

CarryResult readClosedCarry(const AnswerJson &carry)
{
    CarryResult result;
    if (const JsonField name = carry.value("name"); name && name->is_string())
        result.name = jsonText(name);
    ClosedMessages messages = readClosedMessages(carry.value("messages"), result.name);
    result.messages = std::move(messages.rows);
    result.sealed = std::move(messages.sealed);
    result.notes = readNotes(carry.value("notes"));
    result.members = readMembers(carry.value("members"));
    result.directory = readDirRows(carry.value("directory"));
    return result;
}

QCoro::Task<Result<CarryResult>> fetchClosedCarry(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/phone/carry?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 20};
    // Read on a worker: a carry may hold tens of thousands of messages.
    auto carry = co_await callComputerParsed(network, std::move(request), readClosedCarry);
    co_return carry;
}

QCoro::Task<Result<CarryResult>> fetchCarry(QNetworkAccessManager &network, QString door, QString mac)
{
    auto fetching = fetchClosedCarry(network, std::move(door), std::move(mac));
    Result<CarryResult> carry = co_await fetching;
    if (!carry)
        co_return carry;
    auto opening = openSealedMessages(std::move(carry->messages), std::exchange(carry->sealed, {}), {});
    carry->messages = (co_await opening).rows;
    co_return carry;
}

QString mergeKeyText(const MessageRow &message)
{
    return mergeKey(message).joined();
}

QString mergeKeyText(const NoteRow &note)
{
    return mergeKey(note).joined();
}

Pocket applyCarry(Pocket pocket, CarryResult carry)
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
