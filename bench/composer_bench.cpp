// SPDX-License-Identifier: MIT
// The composer's two costs, each against the work it cannot avoid, measured
// in the same run; each iteration runs one of each, so a busy machine slows
// both alike; medians reported.
//
// BM_KeepWithTheComputerOff, a copy of 5,000 messages and 5,000 notes in a
// file store on disk:
//   keep_ms     from pressing "Keep on this phone" on the Notes page to the
//               copy sealed on disk: the keep, the one save, the page and the
//               tabs following the new copy, and the seal on its worker.
//   seal_ms     a bare sealVault of the same copy into the same store.
//   ratio       keep_ms / seal_ms. Goal: at most 1.2 (the seal dominates).
//
// BM_SendAndRefreshOneMessage, one message kept for a member whose key the
// phone already remembers, against the reference household computer:
//   total_ms    sendAndRefresh from start to its save, waiting included.
//   own_ms      the phone's own share of it: processor time of the whole
//               process meanwhile (the computer is another process), the
//               sealing worker and the network thread included, less the
//               vault seals its saves start. Those are the saves' cost, not
//               the send's: the save of the pass's outcome starts one in the
//               middle of the span (each a PBKDF2 of the whole copy, longer
//               than the send), and how much of it fell inside the span
//               depended on how the machine shared its cores.
//   vault_seal_ms the processor time of those seals inside the span, left
//               out of own_ms and shown beside it.
//   bare_ms     what the send cannot avoid, straight on OpenSSL: two person
//               boxes (to the member, and the copy to the phone itself), each
//               reading its key text, and three ECDSA signatures (the key
//               request, the send, and the refresh's shares request).
//   ratio       own_ms / bare_ms. Goal: at most 2.
//   refresh_share the refresh's part of own_ms (refresh_own_ms / own_ms),
//               shown beside the goal: the send's own part is pass_own_ms.
//   bare_all_ms bare_ms and, on top, the opening of every sealed message of
//               the carry the refresh reads, tried as the phone tries them
//               (the box, then the copy), straight on OpenSSL: all the crypto
//               the send and its refresh must do; ratio_to_all_crypto is
//               own_ms against it.
//   pass_own_ms the same processor time for the gate's pass alone (no
//               refresh), and pass_ratio against the same bare work.
//   refresh_own_ms own_ms less pass_own_ms: the refresh's eight requests,
//               its reading and merging, and the opening of every sealed
//               message the carry holds (carried_messages of them). The
//               computer's messages are emptied before each iteration, so
//               the carry holds the one message the iteration sends and the
//               measured work stays the same from the first iteration to
//               the last.

#include "measures.h"
#include "barecrypto.h"
#include "home/devicekey.h"
#include "home/phonehome.h"
#include "keys/devicekeyforms.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "outbox/keeponphone.h"
#include "outbox/outboxgate.h"
#include "platform/base64.h"
#include "platform/filesecurestore.h"
#include "screens/opencopy.h"
#include "screens/pagecomposer.h"
#include "screens/roompagemodel.h"
#include "screens/sendandrefresh.h"
#include "screens/tabscreen.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");
const QString passcode = QStringLiteral("a long passcode");

/** What the tabs need besides the home; nothing here looks for a computer. */
struct TabServices {
    QNetworkAccessManager network;
    HouseholdWifi wifi{network};
    VirtualClock clock;
    SteppedSleeper sleeper{clock};
    OutboxGate gate;
};

Pocket largeCopy()
{
    Pocket pocket;
    pocket.mac = mac;
    pocket.name = QStringLiteral("ann");
    const DeviceKeyTexts key = makeDeviceKey().value();
    pocket.devicePrivate = key.devicePrivate;
    pocket.devicePublic = key.devicePublic;
    for (int i = 0; i < 5000; ++i) {
        pocket.messages.append({.from = QStringLiteral("bo"), .to = QStringLiteral("ann"),
                                .text = QStringLiteral("Message %1: the bins go out tonight, and dinner is at seven.").arg(i),
                                .time = QStringLiteral("2026-12-15 09:%1").arg(i % 60, 2, 10, QLatin1Char('0'))});
        pocket.notes.append({.name = QStringLiteral("ann"), .text = QStringLiteral("Note %1: call the plumber about the kitchen tap.").arg(i),
                             .time = QStringLiteral("2026-12-15 10:%1").arg(i % 60, 2, 10, QLatin1Char('0'))});
    }
    return pocket;
}

/**
 * The processor time the vault's seals take, each on its own worker thread:
 * from the seal's salt being drawn to its record being written, read on that
 * thread's own clock, so a seal still running when a span ends counts only
 * what it used up to then.
 */
class SealTimes
{
public:
    /** Forgets the seals so far: from here, those that begin count. */
    void startSpan()
    {
        std::lock_guard lock(m_mutex);
        m_seals.clear();
    }
    /** The seals' processor time since `startSpan`, those still running up to now. */
    double spanSeconds() const
    {
        std::lock_guard lock(m_mutex);
        double seconds = 0;
        for (const Seal &seal : m_seals)
            seconds += (seal.ended ? seal.end : threadSeconds(seal.clock)) - seal.start;
        return seconds;
    }
    void begin()
    {
        const clockid_t clock = ownClock();
        std::lock_guard lock(m_mutex);
        if (std::none_of(m_seals.begin(), m_seals.end(), [&](const Seal &seal) { return seal.clock == clock && !seal.ended; }))
            m_seals.push_back({clock, threadSeconds(clock)});
    }
    void end()
    {
        const clockid_t clock = ownClock();
        std::lock_guard lock(m_mutex);
        for (Seal &seal : m_seals) {
            if (seal.clock == clock && !seal.ended) {
                seal.end = threadSeconds(clock);
                seal.ended = true;
            }
        }
    }

private:
    struct Seal {
        clockid_t clock;
        double start = 0;
        double end = 0;
        bool ended = false;
    };
    static clockid_t ownClock()
    {
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        return clock;
    }
    static double threadSeconds(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    mutable std::mutex m_mutex;
    std::vector<Seal> m_seals;
};

/** The system's random source; a seal's salt (16 bytes) marks its beginning. */
class SealTimingRandom final : public RandomSource
{
public:
    explicit SealTimingRandom(SealTimes &times) : m_times(times) {}
    bool fill(std::span<std::uint8_t> bytes) override
    {
        if (bytes.size() == 16)
            m_times.begin();
        return systemRandom().fill(bytes);
    }

private:
    SealTimes &m_times;
};

/** A store in memory whose writes mark the end of the seal that makes them. */
class SealTimingStore final : public SecureStore
{
public:
    explicit SealTimingStore(SealTimes &times) : m_times(times) {}
    StoreStatus copyMatching(const QString &service, const QString &account, QByteArray &value) override
    {
        return m_store.copyMatching(service, account, value);
    }
    StoreStatus update(const QString &service, const QString &account, const QByteArray &value) override
    {
        m_times.end();
        return m_store.update(service, account, value);
    }
    StoreStatus add(const QString &service, const QString &account, const QByteArray &value) override
    {
        m_times.end();
        return m_store.add(service, account, value);
    }
    StoreStatus remove(const QString &service, const QString &account) override { return m_store.remove(service, account); }

private:
    SealTimes &m_times;
    MemoryStore m_store;
};

void BM_KeepWithTheComputerOff(benchmark::State &state)
{
    QTemporaryDir folder;
    FileSecureStore store(folder.path());
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    home.onOpen(largeCopy(), passcode);
    TabServices services;
    OpenCopy copy(home, services.network, services.gate);
    TabScreen tabs({.copy = copy, .discovery = services.wifi.discovery(), .clock = services.clock, .sleeper = services.sleeper});
    RoomPageModel page;
    page.setCopy(&copy);
    page.setTabs(&tabs);
    page.setPlace(placeName::notes);
    PageComposer composer;
    composer.setPage(&page);
    composer.setCopy(&copy);

    std::vector<double> keep, seal;
    QElapsedTimer clock;
    int kept = 0;
    for (auto _ : state) {
        composer.setText(QStringLiteral("Note kept %1: milk, eggs and bread.").arg(++kept));
        clock.start();
        composer.keep();
        home.sealQueue().waitUntilSettled();
        const double keepSeconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(keepSeconds);

        clock.start();
        const auto sealed = vault.sealVault(passcode, *home.pocket());
        const double sealSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (!sealed.ok() || page.banner() != composerText::kept || !composer.text().isEmpty()) {
            state.SkipWithError("the keep or the bare seal did not go through");
            return;
        }
        keep.push_back(keepSeconds * 1e3);
        seal.push_back(sealSeconds * 1e3);
    }
    const auto opened = vault.openVault(passcode);
    if (!opened.ok() || opened->notes.size() != 5000 + kept || opened->outbox.size() != kept) {
        state.SkipWithError("the copy on disk does not hold every note kept");
        return;
    }
    state.counters["keep_ms"] = median(keep);
    state.counters["seal_ms"] = median(seal);
    state.counters["ratio"] = median(keep) / median(seal);
}
BENCHMARK(BM_KeepWithTheComputerOff)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

QCoro::Task<double> ownSecondsOfSend(QPointer<OpenCopy> copy, Pocket kept, bool *allSent, qsizetype *messages, SealTimes *seals, double *sealSeconds)
{
    seals->startSpan();
    const double start = processSeconds();
    const std::optional<Pocket> saved = co_await sendAndRefresh(copy, std::move(kept));
    // Read at once, both clocks together: the vault seals the saves started are not the send's own work.
    const double own = processSeconds() - start;
    *sealSeconds = seals->spanSeconds();
    *allSent = saved && saved->outbox.isEmpty();
    *messages = saved ? saved->messages.size() : 0;
    co_return own;
}

QCoro::Task<double> ownSecondsOfPass(OutboxGate &gate, QNetworkAccessManager &network, Pocket kept, bool *allSent)
{
    const double start = processSeconds();
    const Pocket sent = co_await gate.sendPending(network, std::move(kept));
    const double own = processSeconds() - start;
    *allSent = sent.outbox.isEmpty();
    co_return own;
}

/** The bare crypto of one message's send and refresh, in processor seconds. */
double bareSeconds(const QByteArray &memberKey, const QByteArray &ownKey, EVP_PKEY *signer, const QByteArray &text)
{
    const double start = processSeconds();
    const bool done = bareSeal(readDer(memberKey).get(), text) && bareSeal(readDer(ownKey).get(), text) && bareSign(signer, text)
                      && bareSign(signer, text) && bareSign(signer, text);
    const double seconds = processSeconds() - start;
    return done ? seconds : -1;
}

/** The carry as the computer answers it now, read past the phone's code. */
QCoro::Task<QJsonArray> carriedMessages(QNetworkAccessManager &network, QString door)
{
    QNetworkRequest request{QUrl(door + u"/api/phone/carry?mac="_qs + mac)};
    request.setRawHeader("Cookie", "ngmac=" + mac.toUtf8());
    QNetworkReply *reply = network.get(request);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    co_return QJsonDocument::fromJson(reply->readAll()).object().value(u"messages").toArray();
}

/** Opening the carried messages the way the phone tries them, in processor seconds; how many opened in `opened`. */
double bareOpenSeconds(const QJsonArray &messages, EVP_PKEY *own, qsizetype *opened)
{
    QList<QList<QByteArray>> boxes;
    for (const QJsonValue &message : messages) {
        QList<QByteArray> tries;
        for (const char16_t *field : {u"box", u"copy"}) {
            // A text that cannot be a box costs no key work, in the phone as here.
            const QByteArray box = QByteArray::fromBase64(message.toObject().value(QStringView(field)).toString().toLatin1());
            if (box.size() >= 93 && box.front() == 0x04)
                tries.append(box);
        }
        boxes.append(tries);
    }
    *opened = 0;
    const double start = processSeconds();
    for (const QList<QByteArray> &tries : boxes) {
        for (const QByteArray &box : tries) {
            if (bareOpen(own, box)) {
                ++*opened;
                break;
            }
        }
    }
    return processSeconds() - start;
}

void BM_SendAndRefreshOneMessage(benchmark::State &state)
{
    HouseholdComputer computer;
    if (!computer.started()) {
        state.SkipWithError("the reference household computer did not start");
        return;
    }
    TabServices services;
    const QString member = QStringLiteral("Bo");
    const QString memberKeyText = computer.addMember(member);
    Pocket phone = registeredPhone(services.network, computer.door(), mac, QStringLiteral("Ann"));
    const std::optional<DeviceKey> key = deviceKeySlot().read();
    if (phone.devicePublic.isEmpty() || memberKeyText.isEmpty() || !key || !key->privateKey) {
        state.SkipWithError("the computer did not register the phone or the member");
        return;
    }
    SealTimes sealTimes;
    SealTimingStore store(sealTimes);
    MemoryPreferences preferences;
    SealTimingRandom random(sealTimes);
    Vault vault(store, preferences, random);
    PhoneHome home(vault);
    OpenCopy copy(home, services.network, services.gate);
    // A first send remembers the member's key and a first refresh fills the
    // copy, so the measured sends are a phone's everyday ones.
    home.onOpen(phone, passcode);
    const auto first = keepOnPhone(phone, placeName::messages, member, QStringLiteral("hello"), QString());
    const auto warmed = QCoro::waitFor(sendAndRefresh(&copy, *first));
    home.sealQueue().waitUntilSettled();
    if (!warmed || !warmed->outbox.isEmpty() || warmed->personKeys.isEmpty()) {
        state.SkipWithError("the first send did not go through");
        return;
    }
    const QByteArray memberKey = *decodeBase64(memberKeyText);
    const QByteArray ownKey = *decodeBase64(phone.devicePublic);

    std::vector<double> total, own, passOwn, bare, bareAll, carried, vaultSeals;
    QElapsedTimer clock;
    int sent = 0;
    for (auto _ : state) {
        // The carry starts empty every time: what the earlier iterations sent would make each refresh longer than the last.
        if (!computer.fill({{u"messages"_qs, 0}, {u"mac"_qs, mac}})) {
            state.SkipWithError("the computer did not empty its messages");
            return;
        }
        const QString text = QStringLiteral("Message %1: the plumber comes on Thursday at ten; can someone be in?").arg(++sent);
        const Pocket kept = *keepOnPhone(*home.pocket(), placeName::messages, member, text, QString());
        home.setPocket(kept);
        bool allSent = false;
        qsizetype messages = 0;
        clock.start();
        double sealSeconds = 0;
        const double processOwn = QCoro::waitFor(ownSecondsOfSend(&copy, kept, &allSent, &messages, &sealTimes, &sealSeconds));
        const double ownSeconds = processOwn - sealSeconds;
        const double totalSeconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(totalSeconds);
        home.sealQueue().waitUntilSettled();
        const QJsonArray carry = QCoro::waitFor(carriedMessages(services.network, computer.door()));
        qsizetype opened = 0;
        const double opening = bareOpenSeconds(carry, key->privateKey.get(), &opened);

        bool passSent = false;
        const Pocket again = *keepOnPhone(*home.pocket(), placeName::messages, member, text, QString());
        const double passSeconds = QCoro::waitFor(ownSecondsOfPass(services.gate, services.network, again, &passSent));
        const double bareOnce = bareSeconds(memberKey, ownKey, key->privateKey.get(), text.toUtf8());
        // The one message this iteration sent comes back with its copy for the phone.
        if (!allSent || !passSent || bareOnce < 0 || opened != 1) {
            state.SkipWithError("a send left the message waiting, or the bare crypto failed");
            return;
        }
        total.push_back(totalSeconds * 1e3);
        own.push_back(ownSeconds * 1e3);
        passOwn.push_back(passSeconds * 1e3);
        bare.push_back(bareOnce * 1e3);
        bareAll.push_back((bareOnce + opening) * 1e3);
        carried.push_back(double(messages));
        vaultSeals.push_back(sealSeconds * 1e3);
    }
    state.counters["total_ms"] = median(total);
    state.counters["own_ms"] = median(own);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(own) / median(bare);
    state.counters["bare_all_ms"] = median(bareAll);
    state.counters["ratio_to_all_crypto"] = median(own) / median(bareAll);
    state.counters["pass_own_ms"] = median(passOwn);
    state.counters["pass_ratio"] = median(passOwn) / median(bare);
    state.counters["refresh_own_ms"] = median(own) - median(passOwn);
    state.counters["refresh_share"] = (median(own) - median(passOwn)) / median(own);
    state.counters["carried_messages"] = median(carried);
    state.counters["vault_seal_ms"] = median(vaultSeals);
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_SendAndRefreshOneMessage)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "BM_KeepWithTheComputerOff ratio <= 1.2; BM_SendAndRefreshOneMessage ratio <= 2 (the refresh's part of it in refresh_share)");
}
