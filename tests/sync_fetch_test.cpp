// SPDX-License-Identifier: MIT
// What the place fetches and the carry send, and how they read odd answers,
// against a recording loopback server.
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "loopbackhttp.h"
#include "sync/carry.h"
#include "sync/placefetches.h"

#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test a loopback server that records every request and answers with server.reply.
class Fetches : public ::testing::Test
{
protected:
    // Clears the device key slot so that a key installed by one test, such as the signed-shares
    // one, does not sign the requests of later tests.
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    /** Runs a fetch and gives the number of rows it read, or -1 when it failed. */
    template<typename Rows>
    qsizetype rowsOf(QCoro::Task<Result<Rows>> task)
    {
        // QCoro::waitFor runs an event loop until the task ends, so the loopback server gets to
        // answer within this call.
        const auto rows = QCoro::waitFor(std::move(task));
        // -1 keeps a failed fetch apart from one that read zero rows.
        return rows ? rows->size() : -1;
    }

    LoopbackHttp server;
    QNetworkAccessManager network;
};

// Each fetch must send exactly one GET, with its query percent-encoded (space %20, & %26, = %3D, +
// %2B, é as UTF-8 %C3%A9). The fetches that take a mac also send it unencoded in an ngmac cookie,
// and with the server's default reply every fetch reads zero rows.
TEST_F(Fetches, PathsQueriesAndMacs)
{
    // The space and & in the mac show the difference between the encoded query and the raw cookie
    // value.
    const QString mac = u"3e 91&x"_qs;
    struct Case {
        const char *what;
        std::function<qsizetype()> run;
        QByteArray target;
        QByteArray cookie;
    };
    // The door ends in a slash, yet the expected targets start with a single one, so the fetches
    // must not double it.
    const QString door = server.door() + u'/';
    const QList<Case> cases = {
        {"directory", [&] { return rowsOf(searchDirectory(network, door, u"boiler & bins=1+2 caf\u00e9"_qs)); },
         "/api/directory?q=boiler%20%26%20bins%3D1%2B2%20caf%C3%A9", ""},
        {"map search", [&] { return rowsOf(searchMaps(network, door, u"Elm St #4"_qs)); }, "/api/maps/search?q=Elm%20St%20%234", ""},
        {"nearby", [&] { return rowsOf(nearbyMaps(network, door, u"caf\u00e9"_qs)); }, "/api/maps/nearby?kind=caf%C3%A9", ""},
        {"news", [&] { return rowsOf(fetchNews(network, door)); }, "/api/life/news", ""},
        {"games", [&] { return rowsOf(fetchGames(network, door)); }, "/api/games", ""},
        {"films", [&] { return rowsOf(fetchMovies(network, door, mac)); }, "/api/movies/library?mac=3e%2091%26x", "ngmac=3e 91&x"},
        {"calendar", [&] { return rowsOf(fetchCalendar(network, door, mac)); }, "/api/calendar?mac=3e%2091%26x", "ngmac=3e 91&x"},
        {"shares, unsigned without a key", [&] { return rowsOf(fetchShares(network, door, mac)); }, "/api/shares?mac=3e%2091%26x", "ngmac=3e 91&x"},
        {"carry", [&] { auto c = QCoro::waitFor(fetchCarry(network, door, mac)); return c ? c->messages.size() : -1; },
         "/api/phone/carry?mac=3e%2091%26x", "ngmac=3e 91&x"},
    };
    for (const Case &c : cases) {
        // Clearing first makes the one request checked below this case's own.
        server.requests.clear();
        EXPECT_EQ(c.run(), 0) << c.what;
        ASSERT_EQ(server.requests.size(), 1) << c.what;
        EXPECT_EQ(server.requests.first().method, "GET") << c.what;
        EXPECT_EQ(server.requests.first().target, c.target) << c.what;
        EXPECT_EQ(server.requests.first().header("Cookie"), c.cookie) << c.what;
    }
}

TEST_F(Fetches, SharesAreSignedWhenTheSlotHoldsAKey)
{
    const DeviceKeyTexts key = makeDeviceKey().value();
    Pocket pocket;
    pocket.devicePrivate = key.devicePrivate;
    pocket.devicePublic = key.devicePublic;
    installDeviceKey(pocket);
    server.reply = {200, R"({"shares":[{"title":"plan.pdf","name":"s1"}]})"};
    EXPECT_EQ(rowsOf(fetchShares(network, server.door(), u"3e:91"_qs)), 1);
    // With a key in the slot, the query gains a nonce after the mac.
    EXPECT_TRUE(server.requests.first().target.startsWith("/api/shares?mac=3e:91&nonce="));
}

// The reader's choice of answer key, traced per case: "stories" wins over "news" even when null,
// giving 0 rows; "items" is used only when it is a list; a bare array counts as the results.
TEST_F(Fetches, AnswerKeysOfNewsFilmsAndPack)
{
    struct Case {
        const char *what;
        QByteArray answer;
        std::function<qsizetype()> run;
        qsizetype rows;
    };
    const QList<Case> cases = {
        {"stories present but null hides the news", R"({"stories":null,"news":[{"title":"a"}]})", [&] { return rowsOf(fetchNews(network, server.door())); }, 0},
        {"news without stories", R"({"news":[{"title":"a"},{"title":"b"}]})", [&] { return rowsOf(fetchNews(network, server.door())); }, 2},
        {"items not a list gives way to movies", R"({"items":"x","movies":[{"title":"Up"}]})",
         [&] { return rowsOf(fetchMovies(network, server.door(), {})); }, 1},
        {"items wins when a list", R"({"items":[],"movies":[{"title":"Up"}]})", [&] { return rowsOf(fetchMovies(network, server.door(), {})); }, 0},
        {"a bare list is the results", R"([{"title":"Boiler"},{"name":"kitchen"}])",
         [&] { return rowsOf(searchDirectory(network, server.door(), u"b"_qs)); }, 2},
        {"pack", R"({"news":[{"title":"a"}],"results":[{"title":"r1"},{"title":"r2"}]})",
         [&] {
             auto pack = QCoro::waitFor(fetchPack(network, server.door()));
             // Packs both counts into one number: 1 news row and 2 results give 1*10+2 = 12.
             return pack ? pack->news.size() * 10 + pack->results.size() : -1;
         },
         12},
        {"failing status fails the fetch", {}, [&] { server.reply.status = 500; return rowsOf(fetchGames(network, server.door())); }, -1},
    };
    for (const Case &c : cases) {
        server.reply = {200, c.answer};
        EXPECT_EQ(c.run(), c.rows) << c.what;
    }
}

// Each body is a 10 MiB answer or one nested 10000 levels deep, which both readers must give up on
// without failing the fetch.
TEST_F(Fetches, HugeAndDeepAnswersReadAsEmpty)
{
    const QList<QByteArray> bodies = {
        "{\"messages\":[" + QByteArray(10 * 1024 * 1024, ' ') + "]}",
        QByteArray(10000, '[') + QByteArray(10000, ']'),
        "{\"results\":" + QByteArray(10000, '[') + QByteArray(10000, ']') + "}",
        QByteArray(10 * 1024 * 1024, '{'),
    };
    for (const QByteArray &body : bodies) {
        server.reply = {200, body};
        auto carry = QCoro::waitFor(fetchCarry(network, server.door(), u"m"_qs));
        // Giving up on the body still counts as a successful fetch, only with empty lists.
        ASSERT_TRUE(carry.ok());
        EXPECT_TRUE(carry->messages.isEmpty());
        auto pack = QCoro::waitFor(fetchPack(network, server.door()));
        ASSERT_TRUE(pack.ok());
        EXPECT_TRUE(pack->results.isEmpty());
    }
}

} // namespace
