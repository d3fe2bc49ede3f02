// SPDX-License-Identifier: MIT
#include "opencopy.h"

#include "home/phonehome.h"
#include "outbox/keptmeanwhile.h"
#include "outbox/outboxgate.h"
#include "platform/workerresult.h"

#include <QtConcurrent>

OpenCopy::OpenCopy(PhoneHome &home, QNetworkAccessManager &network, OutboxGate &gate, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_network(network)
    , m_gate(gate)
{
    connect(&m_home, &PhoneHome::changed, this, &OpenCopy::changed);
}

const Pocket &OpenCopy::of(const OpenCopy *copy)
{
    // Returning a static keeps the reference valid even when no pocket exists.
    static const Pocket none; // read before a copy is open
    return copy && copy->m_home.pocket() ? *copy->m_home.pocket() : none;
}

const Pocket &OpenCopy::pocket() const
{
    return of(this);
}

std::shared_ptr<OpenedMessages> OpenCopy::openedMessages() const
{
    return m_home.openedMessages();
}

bool OpenCopy::isOpen() const
{
    return m_home.pocket().has_value();
}

bool OpenCopy::online() const
{
    return m_home.online();
}

void OpenCopy::setOnline(bool online)
{
    m_home.setOnline(online);
}

void OpenCopy::raiseRevision()
{
    ++m_revision;
}

void OpenCopy::save(Pocket pocket)
{
    // Every save bumps the revision, which is what makes a merge in flight in saveKeptMeanwhile
    // start over.
    ++m_revision;
    m_home.save(std::move(pocket));
    Q_EMIT changed();
}

QCoro::Task<Pocket> OpenCopy::saveKeptMeanwhile(Pocket handed, Pocket result)
{
    // The QPointer shows after each co_await whether this object was destroyed meanwhile, before
    // any member is touched.
    QPointer<OpenCopy> self(this);
    for (;;) {
        // Noted before the merge starts: a different value on resuming means the copy the merge
        // read is stale.
        const int revision = m_revision;
        auto merging = workerResult(
            QtConcurrent::run([handed, result, current = pocket()] { return mergeKeptMeanwhile(handed, result, current); }));
        Pocket merged = co_await merging;
        if (!self)
            co_return merged;
        if (m_revision == revision) {
            save(merged);
            co_return merged;
        }
        // The open copy changed while the merge ran: merge again from it.
    }
}

QCoro::Task<OpenCopy::GatePass> OpenCopy::sendPending(Pocket handed)
{
    QPointer<OpenCopy> self(this);
    const SendInFlight sending(this);
    const int revision = m_revision;
    auto passing = m_gate.sendPending(m_network, handed);
    Pocket sent = co_await passing;
    if (!self)
        co_return GatePass{std::move(sent), true};
    // Taken before save below, which would bump the revision itself.
    const bool changedMeanwhile = m_revision != revision;
    if (std::optional<Pocket> outcome = withPassOutcome(handed, sent, pocket()))
        save(std::move(*outcome));
    co_return GatePass{std::move(sent), changedMeanwhile};
}
