// SPDX-License-Identifier: MIT
// Finding the computer against a simulated subnet on the Qt event loop: no
// packet leaves the process. Silent hosts hold their probe for the full
// 0.7-second limit (or until cancelled, as an aborted reply would), and the
// computer answers after a chosen delay. Two questions are measured:
//   - near list: how long after the computer's own answer the search returns
//     (it must not wait out the silent probes of the same wave);
//   - empty /24: the whole search as a share of nine back-to-back waves.

#include "link/findcomputer.h"

#include <QElapsedTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto probeLimit = 700ms;
constexpr int wavesPerEmptySubnet = 9; // the near list, then eight sweep chunks
const QStringList sixWords = {u"amber"_qs, u"birch"_qs, u"cedar"_qs, u"delta"_qs, u"ember"_qs, u"fjord"_qs};
const QString computerKey = u"HOME-KEY"_qs;

/** The phone's one Wi-Fi address; never the machine's own interfaces. */
class PhoneOnWifi final : public InterfaceList
{
public:
    QStringList ipv4Addresses() const override { return {u"192.168.1.5"_qs}; }
};

/** Waits `limit`, or less when cancelled first; true when cancelled. */
QCoro::Task<bool> waitUnlessCancelled(std::chrono::milliseconds limit, QPointer<Cancellation> cancellation)
{
    if (!cancellation) {
        co_await QCoro::sleepFor(limit);
        co_return false;
    }
    if (cancellation->isCancelled())
        co_return true;
    const auto cancelled = co_await qCoro(cancellation.data(), &Cancellation::cancelled, limit);
    co_return cancelled.has_value();
}

/** A subnet in which only `computerDoor` (if any) runs the platform. Its clock starts when it is made. */
class SimulatedSubnet final : public ComputerProber
{
public:
    SimulatedSubnet(QString computerDoor, std::chrono::milliseconds answerDelay)
        : m_computerDoor(std::move(computerDoor)), m_answerDelay(answerDelay)
    {
        m_clock.start();
    }

    QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation) override
    {
        ++probesSent;
        const bool isComputer = door == m_computerDoor;
        if (co_await waitUnlessCancelled(isComputer ? m_answerDelay : std::chrono::milliseconds(probeLimit), cancellation))
            co_return std::nullopt;
        if (!isComputer || (!expectedPublic.isEmpty() && expectedPublic != computerKey))
            co_return std::nullopt;
        answeredAt = m_clock.nsecsElapsed();
        co_return FoundDoor{door, sixWords, computerKey};
    }

    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }

    qint64 probesSent = 0;
    qint64 answeredAt = -1; // ns on the subnet's clock; timers are coarse, so the real moment, not the nominal delay

private:
    QElapsedTimer m_clock;
    QString m_computerDoor;
    std::chrono::milliseconds m_answerDelay;
};

/** Computer at 192.168.1.<range(0)>, answering after range(1) ms; goal: overhead within 50 ms. */
void BM_ComputerInNearList(benchmark::State &state)
{
    const QString door = u"http://192.168.1."_qs + QString::number(state.range(0)) + u":4782"_qs;
    const auto answerDelay = std::chrono::milliseconds(state.range(1));
    const PhoneOnWifi interfaces;
    double overheadSeconds = 0;
    qint64 probes = 0;
    for (auto _ : state) {
        SimulatedSubnet subnet(door, answerDelay);
        const auto found = QCoro::waitFor(findComputer(interfaces, subnet, computerKey));
        const qint64 elapsed = subnet.elapsedNs();
        if (!found || found->url != door) {
            state.SkipWithError("the search did not return the computer");
            return;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
        overheadSeconds += double(elapsed - subnet.answeredAt) / 1e9;
        probes += subnet.probesSent;
    }
    state.counters["overhead_ms"] = benchmark::Counter(overheadSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["probes"] = benchmark::Counter(double(probes), benchmark::Counter::kAvgIterations);
}
// .20 lies near the end of the near list, so most of the wave is still silent when it answers.
BENCHMARK(BM_ComputerInNearList)->Args({20, 100})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

/** Nobody answers on the phone's /24; goal: at most 1.10 times nine waves of 0.7 s. */
void BM_EmptySubnetSweep(benchmark::State &state)
{
    const PhoneOnWifi interfaces;
    const double nineWaves = wavesPerEmptySubnet * std::chrono::duration<double>(probeLimit).count();
    double ratioSum = 0;
    qint64 probes = 0;
    for (auto _ : state) {
        SimulatedSubnet subnet(QString(), 0ms);
        const auto found = QCoro::waitFor(findComputer(interfaces, subnet, QString()));
        const double elapsed = double(subnet.elapsedNs()) / 1e9;
        if (found) {
            state.SkipWithError("an empty subnet gave a computer");
            return;
        }
        state.SetIterationTime(elapsed);
        ratioSum += elapsed / nineWaves;
        probes += subnet.probesSent;
    }
    state.counters["ratio_to_9_waves"] = benchmark::Counter(ratioSum, benchmark::Counter::kAvgIterations);
    state.counters["probes"] = benchmark::Counter(double(probes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmptySubnetSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "overhead_ms <= 50 (near list), ratio_to_9_waves <= 1.10 (empty /24)");
}
