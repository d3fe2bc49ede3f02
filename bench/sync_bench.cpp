// SPDX-License-Identifier: MIT
// The phone's own work on a carry: opening the messages sealed to it, and
// merging a carry into the copy.
//
// readMessages is held against the bare crypto one sealed message needs: the
// sender's point made a key, one ECDH, one HKDF and one AES-GCM open, called
// straight on OpenSSL with the phone's key already built. Goal: at most 1.2×
// that per sealed message, so the reader adds nothing but the crypto.
//
// applyCarry is run at 5,000 and at 50,000 rows a side, each from cold
// caches; goal: the larger takes at most 12× the time of the smaller
// (linear growth). Beside it, the growth of a bare read of the same rows'
// texts: what memory alone adds when the rows outgrow the caches; and, where
// valgrind is installed, the growth in instructions executed, counted by
// callgrind in a child run of this benchmark (immune to caches and load),
// and the page faults each merge takes (fresh memory first touched).
// Each size's time is the median of its merges: on a machine shared with
// other work, a merge that another process interrupts would otherwise
// decide the ratio.
//
// With nothing pending on the phone (the usual case) applyCarry at 50,000
// rows a side is held against the work no merge can skip: one pass over the
// phone's rows to find the pending ones (there are none), and the carry's
// lists taken into the copy. Goal: at most 1.2× that.

#include "barecrypto.h"
#include "measures.h"
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "keys/personbox.h"
#include "platform/base64.h"
#include "platform/openssl.h"
#include "platform/p256.h"
#include "sync/carry.h"
#include "sync/rowreaders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <openssl/core_names.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int messageCount = 2000;
constexpr int sealedCount = 500;

/** The carry's messages: every fourth one sealed to the phone, the rest plain. */
QJsonArray carryMessages(const DeviceKeyTexts &phone)
{
    QJsonArray messages;
    for (int i = 0; i < messageCount; ++i) {
        QJsonObject message{{u"from_name"_qs, u"Ann"_qs}, {u"to_name"_qs, u"Ben"_qs}, {u"time"_qs, u"Mon 09:00"_qs}};
        const QString text = u"Message number %1 about the shopping and the bins"_qs.arg(i);
        if (i % (messageCount / sealedCount) == 0)
            message.insert(u"box"_qs, sealForPerson(phone.devicePublic, text).value());
        else
            message.insert(u"text"_qs, text);
        messages.append(message);
    }
    return messages;
}

void BM_ReadMessagesAgainstBareOpen(benchmark::State &state)
{
    const DeviceKeyTexts phone = makeDeviceKey().value();
    Pocket pocket;
    pocket.devicePrivate = phone.devicePrivate;
    pocket.devicePublic = phone.devicePublic;
    installDeviceKey(pocket);
    const std::optional<DeviceKey> key = deviceKeySlot().read();
    const QJsonArray messages = carryMessages(phone);
    QList<QByteArray> boxes;
    for (const QJsonValue &message : messages)
        if (message.toObject().contains(u"box"))
            boxes.append(*decodeBase64(message.toObject().value(u"box").toString()));

    const AnswerJson parsed = AnswerJson::parse(QJsonDocument(QJsonObject{{u"messages"_qs, messages}}).toJson(QJsonDocument::Compact));

    double readSeconds = 0;
    double bareSeconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const QList<MessageRow> rows = readMessages(parsed.value("messages"));
        const double read = double(clock.nsecsElapsed()) / 1e9;
        readSeconds += read;
        state.SetIterationTime(read);

        clock.start();
        for (const QByteArray &box : boxes)
            if (!bareOpen(key->privateKey.get(), box))
                state.SkipWithError("the bare open failed");
        bareSeconds += double(clock.nsecsElapsed()) / 1e9;
        if (rows.size() != messageCount || rows.first().text.startsWith(u"Sealed"))
            state.SkipWithError("the reader did not open the sealed messages");
    }
    const double perSealed = readSeconds / double(state.iterations()) / sealedCount;
    const double perBare = bareSeconds / double(state.iterations()) / double(boxes.size());
    state.counters["reader_us_per_sealed"] = perSealed * 1e6;
    state.counters["bare_open_us"] = perBare * 1e6;
    state.counters["ratio_to_bare_open"] = perSealed / perBare;
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_ReadMessagesAgainstBareOpen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

/** A copy and a carry of `rows` messages each: half of the copy pending, a quarter of those taken in. */
std::pair<Pocket, CarryResult> carryOfSize(int rows)
{
    Pocket pocket;
    CarryResult carry;
    for (int i = 0; i < rows; ++i) {
        const bool pending = i % 2 == 0;
        pocket.messages.append({.from = u"Ann"_qs, .to = u"Ben"_qs, .text = u"note %1"_qs.arg(i), .time = pending ? pendingMark : u"Mon"_qs});
        pocket.notes.append({.name = u"Ann"_qs, .text = u"note %1"_qs.arg(i), .time = pending ? pendingMark : u"Mon"_qs});
        const int carried = i % 4 == 0 ? i : rows + i;
        carry.messages.append({.from = u"Ann"_qs, .to = u"Ben"_qs, .text = u"note %1"_qs.arg(carried), .time = u"Tue"_qs});
        carry.notes.append({.name = u"Ann"_qs, .text = u"note %1"_qs.arg(carried), .time = u"Tue"_qs});
    }
    return {pocket, carry};
}

/**
 * Pushes the rows out of the processor's caches. Without it the small carry
 * would be timed from the cache and the large one from memory, and the ratio
 * would measure the caches' size instead of the merge's growth.
 */
void evictCaches()
{
    static std::vector<char> sweep(std::size_t(96) << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + 1);
    benchmark::ClobberMemory();
}

/** A carry of its own, as a fetch hands it over: lists that no one else holds. */
CarryResult freshCarry(const CarryResult &carry)
{
    CarryResult fresh;
    for (const MessageRow &row : carry.messages)
        fresh.messages.append(row);
    for (const NoteRow &row : carry.notes)
        fresh.notes.append(row);
    return fresh;
}

/** Page faults this process has taken so far that needed no disk: fresh memory first touched. */
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/**
 * The seconds each of `repeats` merges took, appended to `times` (and each
 * merge's page faults to `faults`); their mean returned.
 */
template<typename Merge>
double secondsToMerge(const Pocket &pocket, const CarryResult &carry, int repeats, Merge merge, std::vector<double> *times = nullptr,
                      std::vector<double> *faults = nullptr)
{
    double total = 0;
    QElapsedTimer clock;
    for (int i = 0; i < repeats; ++i) {
        CarryResult fresh = freshCarry(carry);
        evictCaches();
        const long faultsBefore = pageFaults();
        clock.start();
        Pocket merged = merge(pocket, std::move(fresh));
        const double one = double(clock.nsecsElapsed()) / 1e9;
        if (faults)
            faults->push_back(double(pageFaults() - faultsBefore));
        total += one;
        if (times)
            times->push_back(one);
        // Freeing the merged copy is the caller's later business, not the merge's.
        benchmark::DoNotOptimize(merged);
    }
    return total / repeats;
}

/**
 * The baseline: one read of every row's texts, the least any merge must
 * touch. Its own growth shows what the memory hierarchy alone adds at 10×.
 */
void secondsToTouch(const Pocket &pocket, const CarryResult &carry, int repeats, std::vector<double> &times)
{
    QElapsedTimer clock;
    for (int i = 0; i < repeats; ++i) {
        evictCaches();
        clock.start();
        std::size_t sum = 0;
        auto touch = [&sum](const auto &rows) {
            for (const auto &row : rows)
                sum += std::size_t(row.text.size()) + row.text.front().unicode() + std::size_t(row.time.size());
        };
        touch(pocket.messages);
        touch(pocket.notes);
        touch(carry.messages);
        touch(carry.notes);
        benchmark::DoNotOptimize(sum);
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_ApplyCarryGrowth(benchmark::State &state)
{
    const auto [smallPocket, smallCarry] = carryOfSize(5000);
    const auto [largePocket, largeCarry] = carryOfSize(50000);
    std::vector<double> smallTimes, largeTimes, touchSmallTimes, touchLargeTimes, smallFaults, largeFaults;
    for (auto _ : state) {
        secondsToMerge(smallPocket, smallCarry, 5, applyCarry, &smallTimes, &smallFaults);
        state.SetIterationTime(secondsToMerge(largePocket, largeCarry, 3, applyCarry, &largeTimes, &largeFaults));
        secondsToTouch(smallPocket, smallCarry, 5, touchSmallTimes);
        secondsToTouch(largePocket, largeCarry, 3, touchLargeTimes);
    }
    const double small = median(smallTimes);
    const double large = median(largeTimes);
    const double touchGrowth = median(touchLargeTimes) / median(touchSmallTimes);
    state.counters["ms_at_5000"] = small * 1e3;
    state.counters["ms_at_50000"] = large * 1e3;
    state.counters["growth_at_10x"] = large / small;
    state.counters["touch_growth_at_10x"] = touchGrowth;
    state.counters["growth_vs_touch"] = (large / small) / touchGrowth;
    // Fresh memory the merge faults in: on a virtual machine each fault costs
    // microseconds, and they decide much of the large merge's time.
    state.counters["page_faults_at_5000"] = median(smallFaults);
    state.counters["page_faults_at_50000"] = median(largeFaults);
}
BENCHMARK(BM_ApplyCarryGrowth)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

/** A copy holding the previous carry, and the next carry: `rows` messages and notes each, nothing pending. */
std::pair<Pocket, CarryResult> settledCarry(int rows)
{
    Pocket pocket;
    CarryResult carry;
    for (int i = 0; i < rows; ++i) {
        const QString text = u"Message number %1 about the shopping and the bins"_qs.arg(i);
        pocket.messages.append({.from = u"Ann"_qs, .to = u"Ben"_qs, .text = text, .time = u"Mon 09:00"_qs});
        pocket.notes.append({.name = u"Ann"_qs, .text = text, .time = u"Mon 09:00"_qs});
        carry.messages.append({.from = u"Ann"_qs, .to = u"Ben"_qs, .text = text, .time = u"Mon 09:00"_qs});
        carry.notes.append({.name = u"Ann"_qs, .text = text, .time = u"Mon 09:00"_qs});
    }
    return {pocket, carry};
}


/**
 * The baseline: what a merge must do when nothing waits on the phone. It
 * reads every row's time to know that none is pending, then takes the
 * carry's lists as they are.
 */
Pocket passOverPending(Pocket pocket, CarryResult carry)
{
    auto anyPending = [](const auto &rows) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].time == pendingMark)
                return true;
        return false;
    };
    const bool pending = anyPending(std::as_const(pocket.messages)) || anyPending(std::as_const(pocket.notes));
    benchmark::DoNotOptimize(pending);
    if (!carry.name.isEmpty())
        pocket.name = std::move(carry.name);
    pocket.messages = std::move(carry.messages);
    pocket.notes = std::move(carry.notes);
    if (!carry.members.isEmpty())
        pocket.members = std::move(carry.members);
    if (!carry.directory.isEmpty())
        pocket.directory = std::move(carry.directory);
    return pocket;
}

void BM_ApplyCarryNothingPending(benchmark::State &state)
{
    const auto [pocket, carry] = settledCarry(50000);
    double current = 0;
    double necessary = 0;
    for (auto _ : state) {
        const double one = secondsToMerge(pocket, carry, 3, applyCarry);
        current += one;
        state.SetIterationTime(one);
        necessary += secondsToMerge(pocket, carry, 3, passOverPending);
    }
    state.counters["ms_now"] = current / double(state.iterations()) * 1e3;
    state.counters["ms_pass_over_pending"] = necessary / double(state.iterations()) * 1e3;
    state.counters["ratio_to_pass"] = current / necessary;
}
BENCHMARK(BM_ApplyCarryNothingPending)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The one merge a callgrind child run counts; named so that callgrind can
// switch its counting on and off around it (--toggle-collect).
extern "C" __attribute__((noinline)) void orbinMeasuredMerge(const Pocket *pocket, CarryResult *carry, Pocket *merged)
{
    *merged = applyCarry(*pocket, std::move(*carry));
}

namespace {

/** The child run: one merge of the growth benchmark's carry of `rows`. */
int mergeOnceForCallgrind(int rows)
{
    const auto [pocket, carry] = carryOfSize(rows);
    CarryResult fresh = freshCarry(carry);
    Pocket merged;
    orbinMeasuredMerge(&pocket, &fresh, &merged);
    return merged.messages.isEmpty() ? 1 : 0;
}

/** Instructions callgrind counts in one merge of `rows`; none without valgrind. */
std::optional<double> mergeInstructions(const QString &valgrind, int rows)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(u"callgrind.out"_qs);
    QProcess child;
    child.start(valgrind, {u"--tool=callgrind"_qs, u"--collect-atstart=no"_qs, u"--toggle-collect=orbinMeasuredMerge"_qs,
                           u"--callgrind-out-file="_qs + out, QCoreApplication::applicationFilePath(), u"--callgrind-merge=%1"_qs.arg(rows)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression totals(u"^(?:totals|summary): (\\d+)"_qs, QRegularExpression::MultilineOption);
    const auto match = totals.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? std::optional<double>(match.captured(1).toDouble()) : std::nullopt;
}

void printInstructionGrowth()
{
    const QString valgrind = QStandardPaths::findExecutable(u"valgrind"_qs);
    if (valgrind.isEmpty()) {
        std::printf("instruction growth: valgrind is not installed, not counted\n");
        return;
    }
    const auto small = mergeInstructions(valgrind, 5000);
    const auto large = mergeInstructions(valgrind, 50000);
    if (!small || !large || *small <= 0) {
        std::printf("instruction growth: the callgrind runs failed\n");
        return;
    }
    std::printf("instruction growth of applyCarry 5,000 -> 50,000 rows (callgrind): %.0f -> %.0f, %.2fx\n", *small, *large, *large / *small);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--callgrind-merge=", 18) == 0)
            return mergeOnceForCallgrind(std::atoi(argv[i] + 18));
    const int status = runQtBenchmarks(argc, argv, "ratio_to_bare_open <= 1.2; growth_at_10x <= 12; growth_vs_touch <= 1.05; ratio_to_pass (nothing pending) <= 1.2");
    if (status == 0 && qEnvironmentVariableIsEmpty("ORBIN_BENCH_NO_CALLGRIND")) {
        int zero = 0;
        QCoreApplication app(zero, argv);
        printInstructionGrowth();
    }
    return status;
}
