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
#include <bitset>
#include <cstdint>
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
 * The lengths of the pending rows' keys, one bit each; keys longer than the
 * set reaches share its last bit. A test is one load from a few hundred
 * bytes that stay in the cache, where a hashed set would hash every
 * computer's row once more.
 */
class KeyLengths
{
public:
    void insert(std::size_t length) { m_bits.set(std::min(length, last)); }
    bool contains(std::size_t length) const { return m_bits.test(std::min(length, last)); }

private:
    static constexpr std::size_t last = 2047;
    std::bitset<last + 1> m_bits;
};

/**
 * The phone's pending rows by the hash and the length of their keys. A
 * computer's row is hashed only when some pending key has its length, and a
 * text's length is kept beside it, so most of the computer's texts are never
 * read: with nothing pending none is, and nothing is allocated. The hashes
 * sit in an open-addressed table sized for the pending rows, so a lookup
 * touches one slot or a few neighbours however many rows there are. Both
 * arrays are allocated once, at their final size, and hold small entries:
 * at tens of thousands of pending rows every reallocation and every wasted
 * byte is fresh memory the merge would first have to fault in.
 */
template<typename Row>
class PendingKeys
{
public:
    explicit PendingKeys(const QList<Row> &onPhone)
    {
        const Row *rows = onPhone.constData();
        for (qsizetype i = 0; i < onPhone.size(); ++i) {
            if (rows[i].time != pendingMark)
                continue;
            // Room for every row left, once: only the entries written are ever touched.
            if (m_rows.empty())
                m_rows.reserve(std::size_t(onPhone.size() - i));
            const MergeKey key = mergeKey(rows[i]);
            m_rows.push_back({keyHash(key), std::uint32_t(i), false});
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
            m_slots[slot] = std::uint32_t(r);
        }
    }

    bool empty() const { return m_rows.empty(); }

    /** Marks the pending rows whose key is the computer row's. */
    void takenBy(const Row &row, const QList<Row> &onPhone)
    {
        const MergeKey key = mergeKey(row);
        if (!m_lengths.contains(keyLength(key)))
            return;
        const std::size_t hash = keyHash(key);
        for (std::size_t slot = hash & m_mask; m_slots[slot] != freeSlot; slot = (slot + 1) & m_mask) {
            Pending &pending = m_rows[m_slots[slot]];
            if (pending.hash == hash && !pending.taken && mergeKey(onPhone.constData()[pending.index]) == key) {
                pending.taken = true;
                ++m_taken;
            }
        }
    }

    /** How many pending rows no computer row took. */
    qsizetype leftCount() const { return qsizetype(m_rows.size()) - m_taken; }

    /** Calls `keep` with the index in the phone's list of each row no computer row took, in order. */
    template<typename Keep>
    void forEachLeft(Keep keep) const
    {
        for (const Pending &pending : m_rows)
            if (!pending.taken)
                keep(qsizetype(pending.index));
    }

private:
    static constexpr std::uint32_t freeSlot = std::uint32_t(-1);
    struct Pending {
        std::size_t hash;
        std::uint32_t index;
        bool taken;
    };
    std::vector<Pending> m_rows; // in the phone's order
    std::vector<std::uint32_t> m_slots;
    std::size_t m_mask = 0;
    qsizetype m_taken = 0;
    KeyLengths m_lengths;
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
        pending.takenBy(row, onPhone);
    const qsizetype kept = pending.leftCount();
    if (kept == 0)
        return fromComputer;
    if (fromComputer.isEmpty()) {
        QList<Row> rows;
        rows.reserve(kept);
        pending.forEachLeft([&](qsizetype index) { rows.append(onPhone.constData()[index]); });
        return rows;
    }
    // The kept rows go in front of the computer's, in the computer's own list:
    // rows are relocatable, so the list grows where it lies and its rows shift
    // as bytes. A new list of tens of thousands of rows would be fresh memory,
    // every row moved into it and every moved-from row destroyed.
    fromComputer.insert(1, kept, Row());
    Row *rows = fromComputer.data();
    std::swap(rows[0], rows[kept]);
    pending.forEachLeft([&rows, &onPhone](qsizetype index) { *rows++ = onPhone.constData()[index]; });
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
