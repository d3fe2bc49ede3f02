// SPDX-License-Identifier: MIT
#include "outboxgate.h"

#include "outbox/sendoutbox.h"

QCoro::Task<Pocket> OutboxGate::sendPending(QNetworkAccessManager &network, Pocket pocket)
{
    const std::shared_ptr<State> state = m_state;
    // The whole pass holds the turn: an overlapping pass would not yet see
    // this one's ids in `sent` and could send the same items again.
    auto waitTurn = state->turns.next();
    const SerialTurns::Turn turn = co_await waitTurn;

    // 1–2. Items an earlier pass sent leave here, unsent; the rest are attempted.
    QList<OutItem> pending;
    QSet<QString> attempted;
    for (const OutItem &item : std::as_const(pocket.outbox)) {
        if (state->sent.contains(item.id))
            continue;
        pending.append(item);
        attempted.insert(item.id);
    }
    pocket.outbox = std::move(pending);

    // 3. The pass itself.
    Pocket result = co_await sendOutbox(network, std::move(pocket));

    // 4–5. Whatever was attempted and did not come back was sent (or dropped unsendable).
    for (const OutItem &item : std::as_const(result.outbox))
        attempted.remove(item.id);
    state->sent.unite(attempted);
    co_return result;
}

OutboxGate &outboxGate()
{
    static OutboxGate gate;
    return gate;
}
