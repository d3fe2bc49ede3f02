// SPDX-License-Identifier: MIT
// Every call that waits on the computer gives up after its own time-out with
// the transport's time-out error, when the reference household computer
// holds its answer back just past that time-out.
//
// The time-outs are the calls' own (8 to 60 seconds) and none of them can be
// shortened from outside, so the calls all run at once, each on its own
// client so that none queues behind another's connection: the test lasts
// about as long as the longest time-out, Ask's minute.
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "link/callcomputer.h"
#include "link/registration.h"
#include "outbox/ask.h"
#include "sync/carry.h"
#include "sync/placefetches.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

/** How one call ended, and when (milliseconds after it started). */
struct Outcome {
    bool done = false;
    std::optional<Error> error;
    qint64 startMs = 0;
    qint64 endMs = 0;
};

template<typename T>
QCoro::Task<> settle(QCoro::Task<Result<T>> call, Outcome &outcome, const QElapsedTimer &clock)
{
    const Result<T> result = co_await std::move(call);
    outcome.endMs = clock.elapsed();
    if (!result)
        outcome.error = result.error();
    outcome.done = true;
}

struct Case {
    const char *what;
    QString path;   // the route the computer holds back
    double seconds; // the call's time-out
    std::function<QCoro::Task<>(QNetworkAccessManager &, const QString &door, Outcome &, const QElapsedTimer &)> start;
};

TEST(ComputerTimeOuts, EachCallGivesUpAfterItsOwnTimeOut)
{
    deviceKeySlot().write(std::nullopt);
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);

    using Network = QNetworkAccessManager;
    using Clock = QElapsedTimer;
    const QList<Case> cases = {
        {"directory search", u"/api/directory"_qs, 15,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(searchDirectory(n, d, u"bakery"_qs), o, c); }},
        {"map search", u"/api/maps/search"_qs, 20,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(searchMaps(n, d, u"station"_qs), o, c); }},
        {"places nearby", u"/api/maps/nearby"_qs, 20,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(nearbyMaps(n, d, u"cafe"_qs), o, c); }},
        {"shares", u"/api/shares"_qs, 8, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchShares(n, d, mac), o, c); }},
        {"news", u"/api/life/news"_qs, 15, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchNews(n, d), o, c); }},
        {"pack", u"/api/phone/pack"_qs, 25, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchPack(n, d), o, c); }},
        {"games", u"/api/games"_qs, 12, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchGames(n, d), o, c); }},
        {"films", u"/api/movies/library"_qs, 15,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchMovies(n, d, mac), o, c); }},
        {"calendar", u"/api/calendar"_qs, 12,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchCalendar(n, d, mac), o, c); }},
        {"carry", u"/api/phone/carry"_qs, 20, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(fetchCarry(n, d, mac), o, c); }},
        {"join", u"/api/join"_qs, 8, [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(requestJoin(n, d, mac), o, c); }},
        {"registration", u"/api/phone/setup"_qs, 20,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(registerPhone(n, d, mac, u"kitchenpad"_qs, u"MFkw"_qs), o, c); }},
        {"Ask", u"/api/ask"_qs, 60,
         [](Network &n, const QString &d, Outcome &o, const Clock &c) { return settle(askComputer(n, d, mac, u"Is the bakery open?"_qs, {}), o, c); }},
    };

    // Just past each time-out, with room for a coarse timer's slack (5%, or
    // whole seconds from 20 s on); a time-out longer than its own by more than
    // that gets the answer instead.
    for (const Case &c : cases)
        ASSERT_TRUE(computer.delay(c.path, int(c.seconds * 1100) + 1000)) << c.what;

    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<Outcome> outcomes(std::size_t(cases.size()));
    std::vector<QCoro::Task<>> calls;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        Outcome &outcome = outcomes[std::size_t(i)];
        outcome.startMs = clock.elapsed();
        calls.push_back(cases[i].start(*networks.back(), computer.door(), outcome, clock));
    }
    for (QCoro::Task<> &call : calls)
        QCoro::waitFor(std::move(call));

    QStringList held;
    for (const QJsonValue &request : computer.log())
        held.append(request[u"path"].toString());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const Outcome &outcome = outcomes[std::size_t(i)];
        EXPECT_TRUE(held.contains(c.path)) << c.what << ": the request reached the computer";
        ASSERT_TRUE(outcome.done) << c.what;
        ASSERT_TRUE(outcome.error.has_value()) << c.what << " was answered: its time-out is longer than " << c.seconds << " s";
        EXPECT_FALSE(outcome.error->isOrbin()) << c.what;
        EXPECT_EQ(outcome.error->description(), linkText::timedOut) << c.what;
        // Nor does it give up much before its time.
        EXPECT_GE(outcome.endMs - outcome.startMs, qint64(c.seconds * 900)) << c.what;
    }
}

} // namespace
