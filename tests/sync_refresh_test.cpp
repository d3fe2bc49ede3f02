// SPDX-License-Identifier: MIT
// The refresh cycle against the reference household computer.
#include "householdcomputer.h"
#include "householdphone.h"
#include "sync/carry.h"
#include "sync/placefetches.h"
#include "sync/refreshcycle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

class RefreshCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        phone = registeredPhone(network, computer.door(), mac);
        ASSERT_FALSE(phone.devicePublic.isEmpty()) << "the computer did not register the phone";
        // What the copy held before this cycle; the cycle may only add to it.
        phone.news = {{.title = u"Old story"_qs}};
        phone.games = {{.title = u"Old game"_qs}};
        phone.movies = {{.title = u"Old film"_qs}};
        phone.radio = u"Old station"_qs;
    }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    Pocket refresh(Pocket pocket) { return QCoro::waitFor(refreshCopy(network, std::move(pocket))); }

    /** The paths the computer saw after the phone's registration, in order. */
    QStringList cyclePaths()
    {
        QStringList paths;
        for (const QJsonValue &request : computer.log())
            paths.append(request[u"path"].toString());
        while (!paths.isEmpty() && (paths.first() == u"/api/join" || paths.first() == u"/api/phone/setup"))
            paths.removeFirst();
        return paths;
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    Pocket phone;
};

TEST(PlaceSearches, QueriesReachTheComputerWhole)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    QNetworkAccessManager network;
    struct Case {
        const char *what;
        std::function<QCoro::Task<Result<QList<DirRow>>>()> search;
        QString item;
        QString value;
    };
    const QString door = computer.door();
    const QList<Case> cases = {
        {"directory", [&] { return searchDirectory(network, door, u"fish & chips"_qs); }, u"q"_qs, u"fish & chips"_qs},
        {"map search", [&] { return searchMaps(network, door, u"a+b=c & d"_qs); }, u"q"_qs, u"a+b=c & d"_qs},
        {"nearby", [&] { return nearbyMaps(network, door, u"bed&breakfast"_qs); }, u"kind"_qs, u"bed&breakfast"_qs},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QCoro::waitFor(c.search()).ok()) << c.what;
        const QJsonObject query = computer.log().last()[u"query"].toObject();
        EXPECT_EQ(query.keys(), QStringList{c.item}) << c.what;
        EXPECT_EQ(query[c.item].toString(), c.value) << c.what;
    }
}

TEST_F(RefreshCycle, AsksEachPlaceInTurnWithNoTwoRequestsInFlight)
{
    const Pocket refreshed = refresh(phone);
    EXPECT_EQ(cyclePaths(), (QStringList{u"/api/phone/carry"_qs, u"/api/phone/pack"_qs, u"/api/games"_qs, u"/api/movies/library"_qs,
                                         u"/api/radio/status"_qs, u"/api/calendar"_qs, u"/api/shares"_qs}));
    const QJsonArray log = computer.log();
    for (qsizetype i = 1; i < log.size(); ++i)
        EXPECT_LE(log[i - 1][u"end"].toDouble(), log[i][u"start"].toDouble()) << "requests overlapped at " << i;
    for (const QJsonValue &request : log)
        EXPECT_EQ(request[u"status"].toInt(), 200) << request[u"path"].toString().toStdString();

    // Every place came back from the computer, the signed shares included.
    EXPECT_FALSE(refreshed.members.isEmpty());
    EXPECT_FALSE(refreshed.directory.isEmpty());
    EXPECT_NE(refreshed.news.first().title, u"Old story"_qs);
    EXPECT_NE(refreshed.games.first().title, u"Old game"_qs);
    EXPECT_NE(refreshed.movies.first().title, u"Old film"_qs);
    EXPECT_NE(refreshed.radio, u"Old station"_qs);
    EXPECT_FALSE(refreshed.events.isEmpty());
    EXPECT_FALSE(refreshed.shares.isEmpty());
    EXPECT_EQ(refreshed.devicePrivate, phone.devicePrivate);
}

TEST_F(RefreshCycle, AnUnusableKeyIsReplacedAndRegisteredOnce)
{
    struct Case {
        const char *what;
        QString devicePrivate;
        QString devicePublic;
    };
    const QList<Case> cases = {
        {"31 bytes", QString::fromLatin1(QByteArray(31, '\x07').toBase64()), phone.devicePublic},
        {"empty public", phone.devicePrivate, QString()},
        {"not base64", u"%%%"_qs, phone.devicePublic},
    };
    for (const Case &c : cases) {
        Pocket broken = phone;
        broken.devicePrivate = c.devicePrivate;
        broken.devicePublic = c.devicePublic;
        const qsizetype before = computer.log().size();
        const Pocket refreshed = refresh(broken);

        EXPECT_NE(refreshed.devicePublic, phone.devicePublic) << c.what;
        EXPECT_EQ(QByteArray::fromBase64(refreshed.devicePrivate.toLatin1()).size(), 32) << c.what;
        EXPECT_EQ(deviceKeySlot().read()->publicB64, refreshed.devicePublic) << c.what;
        EXPECT_EQ(computer.phones()[mac][u"public"].toString(), refreshed.devicePublic) << c.what;
        int registrations = 0;
        const QJsonArray log = computer.log();
        for (qsizetype i = before; i < log.size(); ++i)
            registrations += log[i][u"path"] == u"/api/phone/setup"_qs;
        EXPECT_EQ(registrations, 1) << c.what;
        // Signed with the new key, the shares were accepted.
        EXPECT_FALSE(refreshed.shares.isEmpty()) << c.what;
        phone = refreshed;
    }

    // A usable key makes no registration.
    const qsizetype before = computer.log().size();
    refresh(phone);
    for (qsizetype i = before; i < computer.log().size(); ++i)
        EXPECT_NE(computer.log()[i][u"path"], u"/api/phone/setup"_qs);
}

TEST_F(RefreshCycle, PackWithEmptyNewsKeepsTheStoriesAndSkipsTheNewsPath)
{
    QJsonArray results;
    for (int i = 0; i < 10; ++i)
        results.append(QJsonObject{{u"title"_qs, u"Result %1"_qs.arg(i)}});
    ASSERT_TRUE(computer.malformed(u"/api/phone/pack"_qs, QJsonDocument(QJsonObject{{u"news"_qs, QJsonArray()}, {u"results"_qs, results}}).toJson()));
    const Pocket refreshed = refresh(phone);
    EXPECT_EQ(refreshed.news.size(), 1);
    EXPECT_EQ(refreshed.news.first().title, u"Old story"_qs);
    ASSERT_EQ(refreshed.directory.size(), 10);
    EXPECT_EQ(refreshed.directory.last().title, u"Result 9"_qs);
    EXPECT_FALSE(cyclePaths().contains(u"/api/life/news"_qs));
}

TEST_F(RefreshCycle, FailingPackFallsBackToTheNews)
{
    ASSERT_TRUE(computer.fail(u"/api/phone/pack"_qs, 500));
    const Pocket refreshed = refresh(phone);
    const QStringList paths = cyclePaths();
    EXPECT_EQ(paths.indexOf(u"/api/life/news"_qs), paths.indexOf(u"/api/phone/pack"_qs) + 1);
    EXPECT_NE(refreshed.news.first().title, u"Old story"_qs);
    // The directory is the carry's.
    const auto carry = QCoro::waitFor(fetchCarry(network, computer.door(), mac));
    ASSERT_TRUE(carry.ok());
    ASSERT_EQ(refreshed.directory.size(), carry->directory.size());
    EXPECT_EQ(refreshed.directory.first().title, carry->directory.first().title);
}

TEST_F(RefreshCycle, FailuresAndEmptyListsLeaveTheCopyAlone)
{
    ASSERT_TRUE(computer.fail(u"/api/phone/carry"_qs, 500, u"Busy."_qs));
    ASSERT_TRUE(computer.fail(u"/api/phone/pack"_qs, 503));
    ASSERT_TRUE(computer.fail(u"/api/life/news"_qs, 503));
    ASSERT_TRUE(computer.malformed(u"/api/games"_qs, R"({"games":[]})"));
    ASSERT_TRUE(computer.malformed(u"/api/movies/library"_qs, "not json at all"));
    ASSERT_TRUE(computer.malformed(u"/api/radio/status"_qs, "{}"));
    Pocket before = phone;
    before.messages = {{.from = u"Ann"_qs, .to = u"Ben"_qs, .text = u"kept"_qs, .time = u"Mon"_qs}};
    const Pocket refreshed = refresh(before);
    EXPECT_EQ(refreshed.messages.size(), 1);
    EXPECT_EQ(refreshed.news.first().title, u"Old story"_qs);
    EXPECT_EQ(refreshed.games.first().title, u"Old game"_qs);
    EXPECT_EQ(refreshed.movies.first().title, u"Old film"_qs);
    EXPECT_EQ(refreshed.radio, u"Old station"_qs);
    // The rest of the cycle still ran.
    EXPECT_TRUE(cyclePaths().endsWith(u"/api/shares"_qs));
    EXPECT_FALSE(refreshed.events.isEmpty());
}

TEST_F(RefreshCycle, AnEmptyDoorMakesNoRequest)
{
    const qsizetype before = computer.log().size();
    Pocket offline = phone;
    offline.door.clear();
    offline.devicePrivate.clear();
    const Pocket same = refresh(offline);
    EXPECT_EQ(computer.log().size(), before);
    EXPECT_TRUE(same.devicePrivate.isEmpty());
    EXPECT_EQ(same.radio, u"Old station"_qs);
}

TEST_F(RefreshCycle, SealedMessagesFromMembersOpenWithThePhonesKey)
{
    ASSERT_TRUE(computer.addMessage(u"Ann"_qs, u"Dinner at seven"_qs, true, mac));
    const Pocket refreshed = refresh(phone);
    QStringList texts;
    for (const MessageRow &message : refreshed.messages)
        texts.append(message.text);
    EXPECT_TRUE(texts.contains(u"Dinner at seven"_qs)) << texts.join(u" | "_qs).toStdString();
}

} // namespace
