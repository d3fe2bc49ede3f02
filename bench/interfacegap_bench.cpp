// SPDX-License-Identifier: MIT
// A refresh cycle of a large household against the reference household
// computer on loopback, while a timer on the interface thread ticks every
// millisecond and records the longest gap between two ticks: the longest
// time the screens could not have drawn. The household: 50,000 messages for
// the phone, 5,000 of them sealed to it, 5,000 notes, and full answers for
// every place (200 directory rows, 40 stories of 8,000 characters, 200
// films, events and shares). The phone already holds the previous cycle's
// copy and has a few rows of its own waiting, as it would a minute later.
// Each cycle ends as the tab screen ends it: the home takes the new copy
// and lets go of the old one.
//
// Goal: the longest gap within half a frame (8.3 ms): frame_ratio <= 0.5.
// Beside it, busy_ratio: the most CPU time the interface thread itself spent
// within one gap, against a frame. On a loaded machine a gap can be longer
// than the work in it (the thread waited for a core); busy_ratio is what
// this code makes the thread do.

#include "home/devicekey.h"
#include "home/phonehome.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "keys/personbox.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "sync/carry.h"
#include "sync/refreshcycle.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <algorithm>

#include <time.h>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");
constexpr double frameMs = 1000.0 / 60.0;
constexpr int messageCount = 50'000;
constexpr int sealedCount = 5'000;
constexpr int noteCount = 5'000;

/** Ticks every millisecond on the interface thread and keeps the longest gap between ticks. */
class GapRecorder
{
public:
    GapRecorder()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_longestBusy = 0;
        m_clock.start();
        m_cpu = threadCpuNs();
        m_timer.start();
    }
    /** Stops; the gaps up to now count. */
    void stop()
    {
        tick();
        m_timer.stop();
    }
    /** The longest gap between ticks, in milliseconds. */
    double longestMs() const { return double(m_longest) / 1e6; }
    /** The most CPU time the thread spent within one gap, in milliseconds. */
    double longestBusyMs() const { return double(m_longestBusy) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    void tick()
    {
        const qint64 cpu = threadCpuNs();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed());
        m_longestBusy = std::max(m_longestBusy, cpu - m_cpu);
        m_clock.restart();
        m_cpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_cpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestBusy = 0;
};

void BM_RefreshGapOnInterfaceThread(benchmark::State &state)
{
    HouseholdComputer computer;
    QNetworkAccessManager network;
    Pocket phone = computer.started() ? registeredPhone(network, computer.door(), mac) : Pocket{};
    if (phone.devicePublic.isEmpty()) {
        state.SkipWithError("the reference household computer did not start or refused the phone");
        return;
    }
    if (!computer.fill({{u"directory"_qs, 200}, {u"stories"_qs, 40}, {u"storyChars"_qs, 8000}, {u"movies"_qs, 200}, {u"events"_qs, 200},
                        {u"shares"_qs, 200}, {u"messages"_qs, messageCount}, {u"sealedMessages"_qs, sealedCount}, {u"notes"_qs, noteCount},
                        {u"mac"_qs, mac}})) {
        state.SkipWithError("the computer did not fill the household");
        return;
    }
    // The copy as the previous cycle left it, with a few rows kept on the phone since.
    phone = QCoro::waitFor(refreshCopy(network, phone));
    for (int i = 0; i < 5; ++i) {
        phone.messages.prepend({.from = phone.name, .to = u"Ann"_qs, .text = u"waiting %1"_qs.arg(i), .time = pendingMark});
        phone.notes.prepend({.name = phone.name, .text = u"kept %1"_qs.arg(i), .time = pendingMark});
    }
    const bool allOpened = std::ranges::none_of(phone.messages, [](const MessageRow &row) { return row.text == personBoxText::sealed; });
    if (!allOpened) {
        state.SkipWithError("the sealed messages did not open");
        return;
    }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    home.setPocket(phone);

    GapRecorder gaps;
    double longest = 0;
    double longestBusy = 0;
    double sumOfLongest = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        gaps.start();
        clock.start();
        Pocket refreshed = QCoro::waitFor(refreshCopy(network, *home.pocket()));
        const bool whole = refreshed.messages.size() == messageCount + 5 && refreshed.notes.size() == noteCount + 5 && refreshed.news.size() == 40;
        home.setPocket(std::move(refreshed));
        const double cycle = double(clock.nsecsElapsed()) / 1e9;
        gaps.stop();
        state.SetIterationTime(cycle);
        longest = std::max(longest, gaps.longestMs());
        longestBusy = std::max(longestBusy, gaps.longestBusyMs());
        sumOfLongest += gaps.longestMs();
        if (!whole) {
            state.SkipWithError("the cycle did not bring the whole household");
            break;
        }
        // The next cycle starts from the copy this one left, with the same rows waiting.
        home.setPocket(phone);
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["mean_longest_gap_ms"] = sumOfLongest / double(state.iterations());
    state.counters["frame_ratio"] = longest / frameMs;
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["busy_ratio"] = longestBusy / frameMs;
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_RefreshGapOnInterfaceThread)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "frame_ratio (longest interface-thread gap / 16.7 ms) <= 0.5; busy_ratio is the same for the thread's own CPU time");
}
