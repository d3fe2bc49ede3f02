// SPDX-License-Identifier: MIT
#pragma once

// The phone's Wi-Fi as the screens' tests see it: one fixed private address,
// and a prober for which the gateway of that subnet is the reference
// household computer on loopback. Every other host stays silent, so nothing
// is ever sent beyond loopback.

#include "fixedinterfaces.h"
#include "link/discovery.h"
#include "link/findcomputer.h"
#include "link/localaddresses.h"
#include "platform/clock.h"
#include "platform/sleeper.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>

class HouseholdWifi final : public ComputerProber
{
public:
    explicit HouseholdWifi(QNetworkAccessManager &network) : m_network(network) {}

    /** The computer's loopback address while it is on this Wi-Fi; empty when it is away. */
    QString computer;
    int probes = 0;
    /** Every door asked, in order. */
    QStringList probed;
    /** Where the search finds the computer. */
    static inline const QString gateway = QStringLiteral("http://192.168.77.1:4782");

    Discovery discovery() { return Discovery{m_interfaces, *this}; }

    QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation) override
    {
        ++probes;
        probed.append(door);
        if (computer.isEmpty() || (door != gateway && door != computer))
            co_return std::nullopt;
        co_return co_await probeComputer(m_network, computer, expectedPublic, cancellation);
    }

private:
    QNetworkAccessManager &m_network;
    FixedInterfaces m_interfaces{{QStringLiteral("192.168.77.20")}};
};

/** A clock the test moves: each watcher sleep moves it on by the time slept. */
class VirtualClock final : public Clock
{
public:
    qint64 secondsSinceEpoch() const override { return now; }
    qint64 now = 1'800'000'000;
};

/** Sleeps until the test wakes it (or the sleep is cancelled); the virtual clock jumps by the time asked. */
class SteppedSleeper final : public Sleeper
{
public:
    explicit SteppedSleeper(VirtualClock &clock) : m_clock(clock) {}

    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, QPointer<Cancellation> cancellation) override
    {
        slept.append(duration);
        if (cancellation && cancellation->isCancelled())
            co_return false;
        QTimer timer;
        timer.setSingleShot(true);
        bool cut = false;
        if (cancellation)
            QObject::connect(cancellation, &QObject::destroyed, &timer, [&] { cut = true, timer.start(0); });
        if (cancellation)
            QObject::connect(cancellation, &Cancellation::cancelled, &timer, [&] { cut = true, timer.start(0); });
        m_current = &timer;
        // Running until woken; QCoro's timer awaiter returns at once for a stopped timer, and its
        // generic signal awaiter hands on the timeout's private-signal argument as a null reference.
        timer.start(std::chrono::hours(24));
        co_await timer;
        m_current = nullptr;
        if (!cut)
            m_clock.now += std::chrono::duration_cast<std::chrono::seconds>(duration).count();
        co_return !cut;
    }

    bool sleeping() const { return m_current != nullptr; }
    /** Ends the current sleep as if its whole time had passed. */
    void wake()
    {
        if (m_current)
            m_current->start(0);
    }

    QList<std::chrono::milliseconds> slept;

private:
    VirtualClock &m_clock;
    QTimer *m_current = nullptr;
};
