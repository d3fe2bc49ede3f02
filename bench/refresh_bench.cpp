// SPDX-License-Identifier: MIT
// One refresh cycle against the reference household computer on loopback,
// with a full answer set: 200 directory rows, 40 stories of 8,000
// characters, 200 films, events and shares. Reported per cycle:
//   total_ms      the whole cycle, waiting on the computer included;
//   phone_ms      the phone's own work on the same answers — parsing,
//                 reading rows and merging — replayed without the network;
//   phone_share   phone_ms as a part of total_ms.

#include "home/devicekey.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "sync/carry.h"
#include "sync/placefetches.h"
#include "sync/refreshcycle.h"
#include "sync/rowreaders.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"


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

QJsonObject parsed(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

/** The cycle's reading and merging over answers already received. */
Pocket readAndMerge(Pocket pocket, const QList<QByteArray> &answers)
{
    pocket = applyCarry(std::move(pocket), readCarry(AnswerJson::parse(answers[0])));
    const AnswerJson pack = AnswerJson::parse(answers[1]);
    pocket.news = readStories(pack.value("news"));
    pocket.directory = readDirRows(pack.value("results"));
    pocket.games = readDirRows(AnswerJson::parse(answers[2]).value("games"));
    pocket.movies = readMovies(AnswerJson::parse(answers[3]).value("items"));
    pocket.radio = radioLine(parsed(answers[4]));
    pocket.events = readEvents(AnswerJson::parse(answers[5]).value("events"));
    pocket.shares = readDirRows(AnswerJson::parse(answers[6]).value("shares"));
    return pocket;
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

    double total = 0;
    double phoneWork = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const Pocket refreshed = QCoro::waitFor(refreshCopy(network, phone));
        const double cycle = double(clock.nsecsElapsed()) / 1e9;
        total += cycle;
        state.SetIterationTime(cycle);

        clock.start();
        const Pocket replayed = readAndMerge(phone, answers);
        phoneWork += double(clock.nsecsElapsed()) / 1e9;
        if (refreshed.directory.size() != 200 || refreshed.news.size() != 40 || replayed.movies.size() != 200) {
            state.SkipWithError("the cycle did not bring the full answer set");
            break;
        }
    }
    state.counters["total_ms"] = total / double(state.iterations()) * 1e3;
    state.counters["phone_ms"] = phoneWork / double(state.iterations()) * 1e3;
    state.counters["phone_share"] = phoneWork / total;
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_RefreshCycle)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "none fixed; phone_ms is reported beside total_ms");
}
