// SPDX-License-Identifier: MIT
#pragma once

// The one gate every outbox pass goes through. It remembers, for the life of
// the app, the ids of the items that finished passes confirmed as sent, so a
// copy older than a pass's result never sends those items again.

#include "copy/pocket.h"
#include "platform/serialturns.h"

#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

class OutboxGate
{
public:
    /**
     * One pass over the given copy's outbox: items already sent leave
     * without a request, the others go through `sendOutbox`. Never fails and
     * saves nothing. Passes take turns: one that starts while another is on
     * the network waits for it, so it finds that pass's items in `sent` and
     * never sends them a second time.
     */
    [[nodiscard]] QCoro::Task<Pocket> sendPending(QNetworkAccessManager &network, Pocket pocket);

    /** Ids confirmed as sent; starts empty and only grows. */
    const QSet<QString> &sent() const { return m_state->sent; }
    bool passRunning() const { return m_state->turns.busy(); }

private:
    // Shared with the passes, so a pass in flight never touches freed state.
    struct State {
        QSet<QString> sent;
        SerialTurns turns;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/** The app's one gate, made on first use. */
OutboxGate &outboxGate();
