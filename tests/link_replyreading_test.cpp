// SPDX-License-Identifier: MIT
// An answer's body is taken out of its reply as it arrives, a slice per turn
// of the interface thread, a long one into room made on a worker. Against
// the reference household computer: large bodies arrive whole and byte for
// byte, also when the whole body is in before its room is made; refusals
// keep their error; and time-outs and cancellations still end the call,
// also while a large body is on its way.
#include "eventually.h"
#include "householdcomputer.h"
#include "link/callcomputer.h"
#include "platform/cancellation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace {

const QString newsPath = QStringLiteral("/api/life/news");

class ReplyReading : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_COMPUTER_STARTED(computer); }

    Result<ComputerAnswer> exchange(double timeout, QPointer<Cancellation> cancellation = {})
    {
        ComputerRequest request{.door = computer.door(), .path = newsPath, .timeout = timeout};
        return QCoro::waitFor(exchangeWithComputer(network, std::move(request), cancellation));
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
};

/** Runs one exchange and leaves its end in `out`, for a test to look at while it is in flight. */
QCoro::Task<> exchangeInto(QNetworkAccessManager &network, ComputerRequest request, QPointer<Cancellation> cancellation,
                           std::optional<Result<ComputerAnswer>> *out)
{
    *out = co_await exchangeWithComputer(network, std::move(request), cancellation);
}

/** `count` stories of `chars` characters each, the news answer the computer then gives. */
QByteArray expectedNews(HouseholdComputer &computer, int count, int chars)
{
    if (!computer.fill({{u"stories"_qs, count}, {u"storyChars"_qs, chars}}))
        return {};
    QNetworkAccessManager network;
    ComputerRequest request{.door = computer.door(), .path = newsPath, .timeout = 60};
    const auto answer = QCoro::waitFor(exchangeWithComputer(network, std::move(request), {}));
    return answer ? answer->body : QByteArray();
}

TEST_F(ReplyReading, BodiesOfEverySizeArriveWhole)
{
    struct Case {
        const char *name;
        int stories;
        int chars;
    };
    // From an answer in one piece to one of about 9 MB, many slices long.
    const Case cases[] = {{"empty list", 0, 0}, {"one small story", 1, 40}, {"about one slice", 4, 60 * 1024}, {"about 9 MB", 40, 220 * 1024}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(computer.fill({{u"stories"_qs, c.stories}, {u"storyChars"_qs, c.chars}}));
        const auto answer = exchange(60);
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer->status, 200);
        QJsonParseError error{};
        const QJsonArray stories = QJsonDocument::fromJson(answer->body, &error).object().value(u"stories").toArray();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "the body did not arrive whole: " << answer->body.size() << " bytes";
        ASSERT_EQ(stories.size(), c.stories);
        for (const QJsonValue &story : stories)
            EXPECT_EQ(story.toObject().value(u"body").toString().size(), c.chars);
        // The same answer twice is the same bytes: nothing lost or doubled between slices.
        EXPECT_EQ(exchange(60)->body, answer->body);
    }
}

TEST_F(ReplyReading, RefusalsAndFaultsEndAsBefore)
{
    struct Case {
        const char *name;
        std::function<bool(HouseholdComputer &)> fault;
        double timeout;
        bool delivered; // an HTTP answer came back
        int status;
        QString error; // the caller's error for a call that failed
    };
    const QString refusal = u"Unknown phone."_qs;
    const QString big = QString(2 * 1024 * 1024, u'r');
    const QList<Case> cases = {
        {"a refusal", [&](HouseholdComputer &c) { return c.fail(newsPath, 403, refusal); }, 20, true, 403, refusal},
        {"a large refusal", [&](HouseholdComputer &c) { return c.fail(newsPath, 500, big); }, 20, true, 500, big},
        {"no answer in time", [](HouseholdComputer &c) { return c.delay(newsPath, 3000); }, 0.5, false, 0, linkText::timedOut},
        {"a silent computer", [](HouseholdComputer &c) { return c.silent(newsPath); }, 0.5, false, 0, linkText::timedOut},
    };
    ASSERT_TRUE(computer.fill({{u"stories"_qs, 40}, {u"storyChars"_qs, 220 * 1024}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(computer.reset());
        ASSERT_TRUE(c.fault(computer));
        const auto exchanged = exchange(c.timeout);
        ASSERT_EQ(exchanged.ok(), c.delivered);
        if (c.delivered) {
            EXPECT_EQ(exchanged->status, c.status);
            const auto read = readAnswer(*exchanged);
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().description(), c.error);
        } else {
            EXPECT_FALSE(exchanged.error().isOrbin());
            EXPECT_EQ(exchanged.error().description(), c.error);
        }
    }
    // And once the faults are gone, the large answer comes whole again.
    ASSERT_TRUE(computer.reset());
    const auto answer = exchange(60);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(QJsonDocument::fromJson(answer->body).object().value(u"stories").toArray().size(), 40);
}

TEST_F(ReplyReading, AHeldLargeAnswerArrivesWholeOnRelease)
{
    const QByteArray expected = expectedNews(computer, 40, 220 * 1024);
    ASSERT_GT(expected.size(), 8 * 1024 * 1024);
    ASSERT_TRUE(computer.hold(newsPath));
    std::optional<Result<ComputerAnswer>> answer;
    auto task = exchangeInto(network, {.door = computer.door(), .path = newsPath, .timeout = 60}, {}, &answer);
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_FALSE(answer.has_value()) << "the call ended while its answer was held";
    ASSERT_TRUE(computer.release(newsPath));
    ASSERT_TRUE(eventually([&] { return answer.has_value(); }, 60000));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().body, expected);
}

/** Keeps every worker of the shared pool busy until let go, or until it goes out of scope. */
class HeldWorkers
{
public:
    HeldWorkers()
    {
        for (int i = 0; i < count(); ++i)
            QThreadPool::globalInstance()->start([this] {
                ++m_holding;
                m_letGo.acquire();
            });
    }
    ~HeldWorkers() { letGo(); }
    bool allHeld() const { return m_holding == count(); }
    void letGo() { m_letGo.release(count() - std::exchange(m_released, count())); }

private:
    static int count() { return QThreadPool::globalInstance()->maxThreadCount(); }
    QSemaphore m_letGo;
    std::atomic<int> m_holding{0};
    int m_released = 0;
};

TEST_F(ReplyReading, ALargeBodyWholeInTheReplyBeforeItsRoomIsMadeArrivesWhole)
{
    const QByteArray expected = expectedNews(computer, 40, 220 * 1024);
    ASSERT_GT(expected.size(), 8 * 1024 * 1024);
    // With every worker held, the room for the body cannot be made: the body stays in the reply.
    HeldWorkers workers;
    ASSERT_TRUE(eventually([&] { return workers.allHeld(); }));
    std::optional<Result<ComputerAnswer>> answer;
    auto task = exchangeInto(network, {.door = computer.door(), .path = newsPath, .timeout = 60}, {}, &answer);
    ASSERT_TRUE(eventually([&] {
        const QList<QNetworkReply *> replies = network.findChildren<QNetworkReply *>();
        return std::ranges::any_of(replies, [](QNetworkReply *reply) { return reply->isFinished(); });
    }, 60000));
    EXPECT_FALSE(answer.has_value()) << "the call ended before the room for its body was made";
    workers.letGo();
    ASSERT_TRUE(eventually([&] { return answer.has_value(); }, 60000));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().body, expected);
}

TEST_F(ReplyReading, CancellingWhileALargeBodyArrivesEndsTheCall)
{
    ASSERT_TRUE(computer.fill({{u"stories"_qs, 40}, {u"storyChars"_qs, 220 * 1024}}));
    // Cancelled as soon as the first slice is in: the rest of the body is not waited for.
    Cancellation cancellation;
    std::optional<Result<ComputerAnswer>> answer;
    auto task = exchangeInto(network, {.door = computer.door(), .path = newsPath, .timeout = 60}, &cancellation, &answer);
    // The reply is the manager's child; cancel on its first piece of body.
    ASSERT_TRUE(eventually([&] {
        for (QNetworkReply *reply : network.findChildren<QNetworkReply *>())
            if (reply->bytesAvailable() > 0 || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return true;
        return answer.has_value();
    }));
    cancellation.cancel();
    ASSERT_TRUE(eventually([&] { return answer.has_value(); }, 60000));
    if (answer->ok()) {
        // The whole body had already come in before the cancellation was seen: then it is whole.
        EXPECT_EQ(QJsonDocument::fromJson(answer->value().body).object().value(u"stories").toArray().size(), 40);
    } else {
        EXPECT_FALSE(answer->error().isOrbin());
        EXPECT_EQ(answer->error().description(), u"Operation canceled");
    }
}

} // namespace
