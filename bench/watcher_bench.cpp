// SPDX-License-Identifier: MIT
// What the tabs' watcher costs the phone while the computer stays on and
// nothing waits to be sent: the process's CPU time over a fixed number of
// watcher turns (the clock standing still, so no refresh falls due), against
// the bare probe requests those turns make, sent straight through Qt.
//   watcher_cpu_us   CPU time per watcher turn;
//   bare_cpu_us      CPU time per bare GET of the computer's "/api/seal";
//   ratio            the two; goal ≤ 1.5.

#include "measures.h"
#include "copy/vault.h"
#include "home/devicekey.h"
#include "home/phonehome.h"
#include "link/findcomputer.h"
#include "outbox/outboxgate.h"
#include "screens/tabscreen.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>


#include "qtbenchmarkmain.h"

namespace {

constexpr int turns = 200;

/** Wakes at once for a given number of sleeps, then ends the watcher; the clock never moves. */
class CountedSleeper final : public Sleeper
{
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds, QPointer<Cancellation> cancellation) override
    {
        if (left <= 0 || (cancellation && cancellation->isCancelled()))
            co_return false;
        --left;
        co_return true;
    }
    int left = 0;
};

QCoro::Task<> bareProbes(QNetworkAccessManager &network, QString door, int count)
{
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request{QUrl(door + QStringLiteral("/api/seal"))};
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply *reply = network.get(request);
        co_await qCoro(reply).waitForFinished();
        reply->deleteLater();
        benchmark::DoNotOptimize(reply->readAll());
    }
}

void BM_WatcherIdleTurns(benchmark::State &state)
{
    HouseholdComputer computer;
    QNetworkAccessManager network;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    HouseholdWifi wifi(network);
    VirtualClock clock;
    CountedSleeper sleeper;
    OutboxGate gate;
    OpenCopy copy(home, network, gate);
    TabScreen tabs({.copy = copy, .discovery = wifi.discovery(), .clock = clock, .sleeper = sleeper});

    Pocket phone = computer.started() ? registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2")) : Pocket();
    const auto found = computer.started() ? QCoro::waitFor(probeComputer(network, computer.door(), QString())) : std::nullopt;
    if (phone.devicePublic.isEmpty() || !found) {
        state.SkipWithError("the reference household computer did not admit the phone");
        return;
    }
    phone.sealPublic = found->publicKey;
    home.onOpen(phone, QStringLiteral("a long passcode"));
    wifi.computer = computer.door();

    // The first turn finds the computer and refreshes; the measured ones only look.
    tabs.start();
    eventually([&] { return tabs.idle(); });
    tabs.stop();
    home.sealQueue().waitUntilSettled();
    if (!tabs.online()) {
        state.SkipWithError("the first watcher turn did not find the computer");
        return;
    }

    double watcher = 0;
    double bare = 0;
    for (auto _ : state) {
        const int probesBefore = wifi.probes;
        sleeper.left = turns - 1;
        double start = processSeconds();
        tabs.start();
        eventually([&] { return tabs.idle(); }, 120000);
        tabs.stop();
        const double turnsSeconds = processSeconds() - start;
        watcher += turnsSeconds;
        if (wifi.probes - probesBefore != turns) {
            state.SkipWithError("a watcher turn did more than probe the remembered door");
            return;
        }

        start = processSeconds();
        QCoro::waitFor(bareProbes(network, computer.door(), turns));
        bare += processSeconds() - start;
        // This iteration's own turns: the running total would report the run's length, not an iteration.
        state.SetIterationTime(turnsSeconds);
    }
    const double runs = double(state.iterations()) * turns;
    state.counters["watcher_cpu_us"] = watcher / runs * 1e6;
    state.counters["bare_cpu_us"] = bare / runs * 1e6;
    state.counters["ratio"] = watcher / bare;
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_WatcherIdleTurns)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "ratio (watcher turns against the bare probes they make) <= 1.5");
}
