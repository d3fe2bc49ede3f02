// SPDX-License-Identifier: MIT
#pragma once

// What the refreshes of the open copy have opened of its sealed messages, so
// that a refresh opens only what it has not opened before. Every opening is
// a key agreement, and a carry brings the household's whole history each
// time: without this, a refresh costs more with every message ever sent.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

struct DeviceKey;
struct MessageRow;

/** A message's sealed texts as the computer sent them, as bytes. */
struct SealedTexts {
    QByteArray box;
    QByteArray copy;

    bool operator==(const SealedTexts &) const = default;
};
size_t qHash(const SealedTexts &sealed, size_t seed = 0) noexcept;

/** A message the carry brought with no text of its own, still closed. */
struct SealedMessage {
    qsizetype row;      // its index in the carry's messages
    SealedTexts sealed;
    bool own = false;   // sent by this phone's member: its "copy" is sealed to this phone
};

/**
 * The opened texts of one carry's sealed messages under one device key, by
 * their sealed texts: a message whose box or copy changed is a new message.
 * What no key opened is kept too (as an empty text): a box sealed to
 * another member never opens with this key. A plain value, taken to the
 * workers and brought back.
 */
struct OpenedTable {
    QString keyPublic; // the device key the texts were opened with (its public text)
    QHash<SealedTexts, QString> texts;
};

/**
 * The opened texts kept for the open copy. It belongs to whoever holds the
 * open copy and lives as long as that copy is open; it is used on the
 * interface thread only, and each refresh replaces its table with the one
 * for the carry it read, so messages the computer no longer sends are let
 * go. The texts are the copy's own message texts, shared with its rows.
 */
class OpenedMessages
{
public:
    const OpenedTable &table() const { return m_table; }
    /** Replaces the table; the one it held is let go on a worker, as it may hold tens of thousands of texts. */
    void keep(OpenedTable table);

    /** Openings tried (one key agreement each) for the refreshes that used this. */
    qint64 attempts() const { return m_attempts; }
    void countAttempts(qint64 attempts) { m_attempts += attempts; }

private:
    OpenedTable m_table;
    qint64 m_attempts = 0;
};

/**
 * One message's text with the phone's key: its "box", then its "copy";
 * a message of the phone's own member the other way round, since its copy
 * is the one sealed to this phone. Empty when neither opens. `attempts`
 * counts each opening tried.
 */
QString openMessage(const DeviceKey &key, const SealedTexts &sealed, bool own, qint64 &attempts);

/** The rows' texts, and the table of what was opened (and what was known), for the next refresh. */
struct OpenedCarry {
    QList<MessageRow> rows;
    OpenedTable table;
    qint64 attempts = 0;
};

/**
 * Gives the sealed messages of `rows` their text with the key in
 * `deviceKeySlot`: what `known` holds for that key is taken from it, the
 * rest is opened across the worker pool, and "Sealed message" stands for
 * what does not open. Waits on the interface thread; reads, opens and
 * builds the table on workers.
 */
[[nodiscard]] QCoro::Task<OpenedCarry> openSealedMessages(QList<MessageRow> rows, QList<SealedMessage> sealed, OpenedTable known);

/** The same, all of it on the calling thread, knowing nothing: for readers that run on a worker already. */
void openSealedMessagesHere(QList<MessageRow> &rows, const QList<SealedMessage> &sealed);
