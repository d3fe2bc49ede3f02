// SPDX-License-Identifier: MIT
// A refresh opens only the sealed messages it has not opened before. The
// carry holds 5,000 messages sealed to the phone, 500 of them the phone's
// own sends (a box to a member, a copy to the phone), taken from the
// reference household computer and served from memory, so that what is
// measured is the phone's own refresh, not the computer's answer. Each
// iteration, with the open copy knowing nothing yet:
//
//   first_ms          the first refresh, opening all 5,000;
//   second_ms         a second refresh of the same, unchanged carry;
//   second_to_first   second_ms / first_ms. Goal: at most 0.1.
//   ten_new_ms        a refresh of the carry that brings 10 new sealed
//                     messages among them;
//   bare_ten_ms       the bare opening of those 10 boxes with OpenSSL calls
//                     alone (the phone's key already built), one by one;
//   ten_new_to_bare   ten_new_ms / bare_ten_ms: the new messages and the
//                     5,000 known ones, against the new ones' crypto. No
//                     goal: the refresh still reads the 5,000 known rows,
//                     which cost more than ten openings (compare second_ms),
//                     and what the ten add is below this machine's noise.
//
// Times are processor time of the whole process (the workers included),
// which a busy machine disturbs less than wall time; the wall time of the
// first and second refresh is reported beside as *_wall_ms. Medians.

#include "barecrypto.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "measures.h"
#include "memorynetwork.h"
#include "home/devicekey.h"
#include "keys/personbox.h"
#include "platform/base64.h"
#include "platform/p256.h"
#include "sync/openedmessages.h"
#include "sync/refreshcycle.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <vector>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");
constexpr int messageCount = 5000;
constexpr int ownCount = 500;
constexpr int newCount = 10;

QByteArray rawCarry(QNetworkAccessManager &network, const QString &door)
{
    QNetworkRequest request{QUrl(door + u"/api/phone/carry?mac="_qs + mac)};
    request.setRawHeader("Cookie", "ngmac=" + mac.toUtf8());
    QNetworkReply *reply = network.get(request);
    QCoro::waitFor(qCoro(reply).waitForFinished());
    reply->deleteLater();
    return reply->readAll();
}

struct Spent {
    double cpu = 0;
    double wall = 0;
};

template<typename Work>
Spent spent(Work work)
{
    QElapsedTimer clock;
    clock.start();
    const double start = processSeconds();
    work();
    return {processSeconds() - start, double(clock.nsecsElapsed()) / 1e9};
}

bool allOpened(const Pocket &pocket, qsizetype count)
{
    if (pocket.messages.size() != count)
        return false;
    for (const MessageRow &row : pocket.messages)
        if (row.text == personBoxText::sealed)
            return false;
    return true;
}

/** The boxes of the carry's last `count` messages, as bytes. */
QList<QByteArray> lastBoxes(const QByteArray &carry, int count)
{
    const QJsonArray messages = QJsonDocument::fromJson(carry).object().value(u"messages").toArray();
    QList<QByteArray> boxes;
    for (qsizetype i = messages.size() - count; i < messages.size(); ++i)
        boxes.append(decodeBase64(messages[i][u"box"].toString()).value_or(QByteArray()));
    return boxes;
}

void BM_OpenOnlyWhatIsNew(benchmark::State &state)
{
    HouseholdComputer computer;
    QNetworkAccessManager network;
    if (!computer.started()) {
        state.SkipWithError("the reference household computer did not start");
        return;
    }
    const Pocket phone = registeredPhone(network, computer.door(), mac);
    if (phone.devicePublic.isEmpty()
        || !computer.fill({{u"messages"_qs, messageCount}, {u"sealedMessages"_qs, messageCount}, {u"ownMessages"_qs, ownCount}, {u"mac"_qs, mac}})) {
        state.SkipWithError("the computer did not take the phone or the messages");
        return;
    }
    const QByteArray carry = rawCarry(network, computer.door());
    for (int i = 0; i < newCount; ++i)
        computer.addMessage(u"Ann"_qs, u"New message %1: the bins go out tonight."_qs.arg(i), true, mac);
    const QByteArray carryWithNew = rawCarry(network, computer.door());
    const QList<QByteArray> newBoxes = lastBoxes(carryWithNew, newCount);
    const auto own = p256::privateKeyFromScalar(deviceKeySlot().read()->raw.span());

    MemoryNetwork memory;
    std::vector<double> first, second, tenNew, bareTen, firstWall, secondWall;
    for (auto _ : state) {
        auto opened = std::make_shared<OpenedMessages>();
        memory.answer(u"/api/phone/carry"_qs, carry);
        Pocket once;
        const Spent firstRefresh = spent([&] { once = QCoro::waitFor(refreshCopy(memory, phone, opened)); });
        Pocket twice;
        const Spent secondRefresh = spent([&] { twice = QCoro::waitFor(refreshCopy(memory, once, opened)); });
        memory.answer(u"/api/phone/carry"_qs, carryWithNew);
        Pocket withNew;
        const Spent newRefresh = spent([&] { withNew = QCoro::waitFor(refreshCopy(memory, twice, opened)); });

        // Ten openings are too short to time alone: twenty rounds of them.
        constexpr int rounds = 20;
        bool bareOpened = own.ok() && newBoxes.size() == newCount;
        const Spent bare = spent([&] {
            for (int round = 0; round < rounds && bareOpened; ++round)
                for (const QByteArray &box : newBoxes)
                    bareOpened = bareOpen(own->get(), box) && bareOpened;
        });
        if (!allOpened(once, messageCount) || !allOpened(twice, messageCount) || !allOpened(withNew, messageCount + newCount) || !bareOpened) {
            state.SkipWithError("a refresh left messages sealed, or the bare opening failed");
            break;
        }
        first.push_back(firstRefresh.cpu);
        second.push_back(secondRefresh.cpu);
        tenNew.push_back(newRefresh.cpu);
        bareTen.push_back(bare.cpu / rounds);
        firstWall.push_back(firstRefresh.wall);
        secondWall.push_back(secondRefresh.wall);
        state.SetIterationTime(firstRefresh.wall + secondRefresh.wall + newRefresh.wall);
    }
    const double firstMs = median(first) * 1e3, secondMs = median(second) * 1e3, tenNewMs = median(tenNew) * 1e3, bareMs = median(bareTen) * 1e3;
    state.counters["first_ms"] = firstMs;
    state.counters["second_ms"] = secondMs;
    state.counters["second_to_first"] = secondMs / firstMs;
    state.counters["first_wall_ms"] = median(firstWall) * 1e3;
    state.counters["second_wall_ms"] = median(secondWall) * 1e3;
    state.counters["ten_new_ms"] = tenNewMs;
    state.counters["bare_ten_ms"] = bareMs;
    state.counters["ten_new_to_bare"] = tenNewMs / bareMs;
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_OpenOnlyWhatIsNew)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "second_to_first at most 0.1; ten_new_to_bare is reported beside it");
}
