// SPDX-License-Identifier: MIT
// One refresh cycle, `refreshCopy` itself, with a full answer set from the
// reference household computer: 200 directory rows, 40 stories of 8,000
// characters, 200 films, events and shares. Each iteration runs one of each
// of the following, so a busy machine slows all of them alike; medians.
//
//   total_ms      the cycle against the computer on loopback, waiting
//                 included (wall time);
//   phone_ms      the same cycle over the same answers served from memory:
//                 the phone's own work, in processor time of the whole
//                 process (signing, the hand-offs, parsing, reading rows
//                 and merging);
//   bare_ms       the work no refresh can skip, with bare library calls:
//                 simdjson parsing each of the seven answers and reading
//                 every text in it, and one ECDSA signature for each of
//                 the four signed requests;
//   phone_to_bare phone_ms / bare_ms. Goal: at most 2.
//   phone_share   phone_ms as a part of total_ms.

#include "barecrypto.h"
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "measures.h"
#include "memorynetwork.h"
#include "platform/p256.h"
#include "sync/placefetches.h"
#include "sync/refreshcycle.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "qtbenchmarkmain.h"

#include <vector>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

QCoro::Task<QByteArray> rawAnswer(QNetworkAccessManager &network, QString url)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cookie", "ngmac=" + mac.toUtf8());
    QNetworkReply *reply = network.get(request);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    co_return reply->readAll();
}

/** Every text of a parsed value, read; how many there were. */
std::size_t readAll(simdjson::dom::element value)
{
    std::size_t texts = 0;
    switch (value.type()) {
    case simdjson::dom::element_type::ARRAY:
        for (simdjson::dom::element item : simdjson::dom::array(value))
            texts += readAll(item);
        break;
    case simdjson::dom::element_type::OBJECT:
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(value))
            texts += readAll(member.value);
        break;
    case simdjson::dom::element_type::STRING:
        benchmark::DoNotOptimize(std::string_view(value).data());
        ++texts;
        break;
    default: break;
    }
    return texts;
}

/** The bare work of a cycle over these answers: each parsed and read, and the signed requests' signatures. */
bool bareCycle(const QList<QByteArray> &answers, EVP_PKEY *key, int signedRequests)
{
    simdjson::dom::parser parser;
    for (const QByteArray &answer : answers) {
        simdjson::dom::element root;
        if (parser.parse(answer.constData(), std::size_t(answer.size())).get(root) != simdjson::SUCCESS)
            return false;
        benchmark::DoNotOptimize(readAll(root));
    }
    for (int i = 0; i < signedRequests; ++i)
        if (!bareSign(key, QByteArrayLiteral("carry\n3e:91:07:c4:5b:d2\n1f6a0c92e4b7d35a")))
            return false;
    return true;
}

void BM_RefreshCycle(benchmark::State &state)
{
    HouseholdComputer computer;
    QNetworkAccessManager network;
    if (!computer.started() || !computer.fill({{u"directory"_qs, 200}, {u"stories"_qs, 40}, {u"storyChars"_qs, 8000},
                                               {u"movies"_qs, 200}, {u"events"_qs, 200}, {u"shares"_qs, 200}})) {
        state.SkipWithError("the reference household computer did not start");
        return;
    }
    const Pocket phone = registeredPhone(network, computer.door(), mac);
    if (phone.devicePublic.isEmpty()) {
        state.SkipWithError("the computer did not register the phone");
        return;
    }

    // The same answers once more, raw, for the replay. The computer gives the
    // shares only to a signed request, so they are fetched as the cycle does
    // and fed back as rows of the same fields.
    QList<QByteArray> answers;
    for (const char *path : {"/api/phone/carry?mac=", "/api/phone/pack", "/api/games", "/api/movies/library?mac=", "/api/radio/status",
                             "/api/calendar?mac="})
        answers.append(QCoro::waitFor(rawAnswer(network, computer.door() + QString::fromLatin1(path) + (QByteArray(path).endsWith('=') ? mac : QString()))));
    const auto shares = QCoro::waitFor(fetchShares(network, computer.door(), mac));
    QJsonArray shareRows;
    for (const DirRow &row : shares ? shares.value() : QList<DirRow>())
        shareRows.append(QJsonObject{{u"title"_qs, row.title}, {u"about"_qs, row.about}, {u"name"_qs, row.name}, {u"href"_qs, row.href}});
    answers.append(QJsonDocument(QJsonObject{{u"shares"_qs, shareRows}}).toJson(QJsonDocument::Compact));

    MemoryNetwork memory;
    const QStringList paths = {u"/api/phone/carry"_qs, u"/api/phone/pack"_qs, u"/api/games"_qs, u"/api/movies/library"_qs,
                               u"/api/radio/status"_qs, u"/api/calendar"_qs, u"/api/shares"_qs};
    for (qsizetype i = 0; i < paths.size(); ++i)
        memory.answer(paths[i], answers[i]);
    const auto key = p256::privateKeyFromScalar(deviceKeySlot().read()->raw.span());
    if (!key) {
        state.SkipWithError("the phone's key did not build");
        return;
    }
    constexpr int signedRequests = 4; // the carry, the films, the calendar and the shares

    std::vector<double> total, phoneWork, bare;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const Pocket refreshed = QCoro::waitFor(refreshCopy(network, phone));
        total.push_back(double(clock.nsecsElapsed()) / 1e9);
        state.SetIterationTime(total.back());

        double start = processSeconds();
        const Pocket fromMemory = QCoro::waitFor(refreshCopy(memory, phone));
        phoneWork.push_back(processSeconds() - start);

        start = processSeconds();
        const bool bareDone = bareCycle(answers, key->get(), signedRequests);
        bare.push_back(processSeconds() - start);
        for (const Pocket *cycle : {&refreshed, &fromMemory})
            if (cycle->directory.size() != 200 || cycle->news.size() != 40 || cycle->movies.size() != 200 || cycle->shares.isEmpty())
                state.SkipWithError("the cycle did not bring the full answer set");
        if (!bareDone)
            state.SkipWithError("the bare cycle failed");
    }
    state.counters["total_ms"] = median(total) * 1e3;
    state.counters["phone_ms"] = median(phoneWork) * 1e3;
    state.counters["bare_ms"] = median(bare) * 1e3;
    state.counters["phone_to_bare"] = median(phoneWork) / median(bare);
    state.counters["phone_share"] = median(phoneWork) / median(total);
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_RefreshCycle)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "phone_to_bare at most 2; phone_share is reported beside it");
}
