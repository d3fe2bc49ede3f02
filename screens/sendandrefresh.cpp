// SPDX-License-Identifier: MIT
#include "sendandrefresh.h"

#include "screens/opencopy.h"
#include "sync/refreshcycle.h"

#include <algorithm>

QString composerText::stillWaiting(qsizetype waiting)
{
    return QStringLiteral("%1 still waiting on this phone.").arg(waiting);
}

QString sendOutcome(const QList<OutItem> &outbox)
{
    if (std::any_of(outbox.cbegin(), outbox.cend(), [](const OutItem &item) { return item.keyChanged; }))
        return composerText::keyChanged;
    if (!outbox.isEmpty())
        return composerText::stillWaiting(outbox.size());
    return composerText::sent;
}

QCoro::Task<std::optional<Pocket>> sendAndRefresh(QPointer<OpenCopy> copy, Pocket handed)
{
    if (!copy)
        co_return std::nullopt;
    // The network outlives the open copy's object (main and the test fixtures make it first).
    QNetworkAccessManager &network = copy->network();

    // What the computer took is saved out of the outbox before the refresh.
    auto passing = copy->sendPending(handed);
    OpenCopy::GatePass pass = co_await passing;
    if (!copy)
        co_return std::nullopt;
    Pocket refreshed = co_await refreshCopy(network, std::move(pass.sent), copy->openedMessages());
    if (!copy)
        co_return std::nullopt;

    // The user may have kept, accepted or asked something while this ran, and
    // another send or the tabs may have saved their own pass: merge, never overwrite.
    Pocket saved = co_await copy->saveKeptMeanwhile(handed, std::move(refreshed));
    if (!copy)
        co_return std::nullopt;
    co_return saved;
}
