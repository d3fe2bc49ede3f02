// SPDX-License-Identifier: MIT
#include "sendoutbox.h"

#include "outbox/keeponphone.h"
#include "outbox/memberdelivery.h"

#include <QJsonObject>

#include <memory>
#include <utility>

namespace {

QCoro::Task<Result<void>> sendNote(QNetworkAccessManager &network, Pocket pocket, OutItem item)
{
    ComputerRequest request = noteRequest(pocket.door, pocket.mac, item.text);
    const auto answer = co_await callComputer(network, std::move(request));
    if (!answer)
        co_return answer.error();
    co_return Result<void>();
}

} // namespace

ComputerRequest noteRequest(const QString &door, const QString &mac, const QString &text)
{
    const QJsonObject body{{u"mac"_qs, mac}, {u"text"_qs, text}};
    return {.door = door, .path = u"/api/notes"_qs, .method = u"POST"_qs, .body = body, .mac = mac, .timeout = 8};
}

QCoro::Task<Pocket> sendOutbox(QNetworkAccessManager &network, Pocket pocket)
{
    // 1. A copy that never learned the computer's address has nowhere to send.
    if (pocket.door.isEmpty())
        co_return pocket;

    // 2–3. One item at a time, each waiting for everything of the one before.
    const QList<OutItem> items = std::exchange(pocket.outbox, {});
    QList<OutItem> stay;
    const auto readKeys = std::make_shared<ReadKeys>();
    for (const OutItem &item : items) {
        Result<void> sent;
        if (item.kind == outKind::note) {
            sent = co_await sendNote(network, pocket, item);
        } else if (item.kind == outKind::message || item.kind == outKind::file) {
            MemberDelivery delivery = co_await deliverToMember(network, pocket, item, readKeys);
            pocket.personKeys = std::move(delivery.personKeys);
            sent = std::move(delivery.sent);
        } else {
            continue; // a kind nothing knows how to send would wait for ever
        }

        // 4. The outcome: sent items leave; the rest stay, flagged when a key changed.
        if (sent)
            continue;
        OutItem staying = item;
        if (sent.error().isKeyChanged())
            staying.keyChanged = true;
        stay.append(std::move(staying));
    }

    // 5. What still waits, in its order.
    pocket.outbox = std::move(stay);
    co_return pocket;
}
