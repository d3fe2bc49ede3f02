// SPDX-License-Identifier: MIT
#include "openedmessages.h"

#include "copy/pocket.h"
#include "home/devicekey.h"
#include "keys/personbox.h"
#include "platform/workerresult.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <array>

size_t qHash(const SealedTexts &sealed, size_t seed) noexcept
{
    return qHashMulti(seed, sealed.box, sealed.copy);
}

void OpenedMessages::keep(OpenedTable table)
{
    auto release = [old = std::exchange(m_table, std::move(table))]() mutable { OpenedTable released = std::move(old); };
    (void)QtConcurrent::run(std::move(release));
}

QString openMessage(const DeviceKey &key, const SealedTexts &sealed, bool own, qint64 &attempts)
{
    std::array<const QByteArray *, 2> order = {&sealed.box, &sealed.copy};
    if (own)
        std::swap(order[0], order[1]);
    for (const QByteArray *text : order) {
        // An empty text is no box; opening it would fail before any key work.
        if (text->isEmpty())
            continue;
        ++attempts;
        auto opened = key.privateKey ? openSealed(key.privateKey.get(), QByteArrayView(*text)) : openSealed(key.raw.span(), QByteArrayView(*text));
        if (opened)
            return std::move(opened).value();
    }
    return {};
}

namespace {

/** The text a row shows for what was opened: "Sealed message" for what did not open. */
QString shownText(const QString &opened)
{
    return opened.isEmpty() ? personBoxText::sealed : opened;
}

/** The carry between the steps of the opening, moved from worker to worker. */
struct Opening {
    QList<MessageRow> rows;
    OpenedTable table;
    std::optional<DeviceKey> key;
    QList<QList<SealedMessage>> toOpen; // cut into one part per worker
};

/**
 * How many parts the opening is cut into: one per worker, but no part so
 * small that handing it over costs more than a share of the work (an
 * opening is a key agreement, a few hundred microseconds).
 */
qsizetype partCount(qsizetype messages)
{
    constexpr qsizetype smallestPart = 4;
    const qsizetype workers = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    return std::clamp<qsizetype>(messages / smallestPart, 1, workers);
}

/** `messages` in `count` parts of nearly equal size, in order. */
QList<QList<SealedMessage>> cutIntoParts(const QList<SealedMessage> &messages, qsizetype count)
{
    QList<QList<SealedMessage>> parts;
    const qsizetype total = messages.size();
    for (qsizetype i = 0; i < count; ++i)
        parts.append(messages.mid(total * i / count, total * (i + 1) / count - total * i / count));
    return parts;
}

/**
 * Takes from `known` what it holds for the slot's key and lists the rest.
 * The slot's lock is held only for the key's copy, never while opening.
 */
Opening lookUp(QList<MessageRow> rows, const QList<SealedMessage> &sealed, const OpenedTable &known)
{
    Opening opening{.rows = std::move(rows)};
    opening.key = deviceKeySlot().read();
    if (!opening.key) {
        for (const SealedMessage &message : sealed)
            opening.rows[message.row].text = personBoxText::sealed;
        return opening;
    }
    opening.table.keyPublic = opening.key->publicB64;
    opening.table.texts.reserve(sealed.size());
    // Texts opened with another key say nothing about this one's.
    const bool sameKey = known.keyPublic == opening.key->publicB64;
    QList<SealedMessage> toOpen;
    for (const SealedMessage &message : sealed) {
        const auto found = sameKey ? known.texts.constFind(message.sealed) : known.texts.constEnd();
        if (found == known.texts.constEnd()) {
            toOpen.append(message);
            continue;
        }
        opening.rows[message.row].text = shownText(found.value());
        opening.table.texts.insert(found.key(), found.value());
    }
    // Cut here, on the worker: each part is a list of its own, thousands of
    // messages copied into fresh memory.
    if (!toOpen.isEmpty())
        opening.toOpen = cutIntoParts(toOpen, partCount(toOpen.size()));
    return opening;
}

struct OpenedPart {
    QList<QString> texts; // in the order of the part's messages
    qint64 attempts = 0;
};

OpenedPart openPart(const DeviceKey &key, const QList<SealedMessage> &part)
{
    OpenedPart opened;
    opened.texts.reserve(qsizetype(part.size()));
    for (const SealedMessage &message : part)
        opened.texts.append(openMessage(key, message.sealed, message.own, opened.attempts));
    return opened;
}

OpenedCarry settle(Opening opening, const QList<OpenedPart> &parts)
{
    OpenedCarry carry{.rows = std::move(opening.rows), .table = std::move(opening.table)};
    for (qsizetype p = 0; p < parts.size(); ++p) {
        carry.attempts += parts[p].attempts;
        const QList<SealedMessage> &messages = opening.toOpen[p];
        for (qsizetype i = 0; i < messages.size(); ++i) {
            carry.rows[messages[i].row].text = shownText(parts[p].texts[i]);
            carry.table.texts.insert(messages[i].sealed, parts[p].texts[i]);
        }
    }
    return carry;
}

} // namespace

QCoro::Task<OpenedCarry> openSealedMessages(QList<MessageRow> rows, QList<SealedMessage> sealed, OpenedTable known)
{
    // Nothing sealed: nothing to keep either, what the table held is no longer in the carry.
    if (sealed.isEmpty())
        co_return OpenedCarry{.rows = std::move(rows)};

    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto lookUpOnWorker = [rows = std::move(rows), sealed = std::move(sealed), known = std::move(known)]() mutable {
        Opening opening = lookUp(std::move(rows), sealed, known);
        // The caller keeps the table it lent; its share is let go here, not on the interface thread.
        known = {};
        sealed = {};
        return opening;
    };
    auto lookingUp = workerResult(QtConcurrent::run(std::move(lookUpOnWorker)));
    Opening opening = co_await lookingUp;

    QList<OpenedPart> parts;
    if (!opening.toOpen.isEmpty()) {
        const DeviceKey &key = *opening.key;
        QList<QFuture<OpenedPart>> running;
        // Each part's job shares its list, so nothing it reads lives in this frame.
        for (const QList<SealedMessage> &part : std::as_const(opening.toOpen))
            running.append(QtConcurrent::run(openPart, key, part));
        for (QFuture<OpenedPart> &part : running) {
            auto waiting = workerResult(std::move(part));
            parts.append(co_await waiting);
        }
    }

    auto settleOnWorker = [opening = std::move(opening), parts = std::move(parts)]() mutable { return settle(std::move(opening), parts); };
    auto settling = workerResult(QtConcurrent::run(std::move(settleOnWorker)));
    co_return co_await settling;
}

void openSealedMessagesHere(QList<MessageRow> &rows, const QList<SealedMessage> &sealed)
{
    if (sealed.isEmpty())
        return;
    Opening opening = lookUp(std::move(rows), sealed, {});
    QList<OpenedPart> parts;
    for (const QList<SealedMessage> &part : std::as_const(opening.toOpen))
        parts.append(openPart(*opening.key, part));
    rows = settle(std::move(opening), parts).rows;
}
