// SPDX-License-Identifier: MIT
// The Ask button against the reference household computer: what it sends,
// what it keeps, and what the page's banner says.
#include "eventually.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "outbox/ask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// The mac the phone registers with. The computer's log shows it back in the ngmac cookie of each
// question.
const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

/** A Directory page as the action sees it: the bound copy, its saves and its banners. */
struct FakePage {
    // The copy the action reads; each save replaces it, so later reads see what was saved.
    Pocket pocket;
    // Every pocket handed to save, in order. An empty list means the action stored nothing.
    QList<Pocket> saves;
    // Every banner set, in order, including the empty string that clears "Asking…".
    QStringList banners;

    // The lambdas capture this, so the FakePage must outlive every AskPage it hands out. The
    // fixture's member does, for the whole test.
    AskPage page()
    {
        return {.pocket = [this] { return pocket; },
                .save = [this](Pocket saved) {
                    saves.append(saved);
                    pocket = std::move(saved);
                },
                .setBanner = [this](QString banner) { banners.append(std::move(banner)); }};
    }
};

// Roles alternate starting with "user" at i = 1. For example, turns(3) is user "turn 1", assistant
// "turn 2", user "turn 3". A non-zero `length` instead fills each turn with `length` copies of the
// letter 'a' + i.
QList<AskTurn> turns(int count, qsizetype length = 0)
{
    QList<AskTurn> out;
    for (int i = 1; i <= count; ++i)
        out.append({.role = i % 2 ? u"user"_qs : u"assistant"_qs,
                    .content = length ? QString(length, QChar(u'a' + i)) : u"turn %1"_qs.arg(i)});
    return out;
}

// Only the texts of the turns, so two conversations can be compared as plain string lists.
QStringList contents(const QList<AskTurn> &ask)
{
    QStringList out;
    for (const AskTurn &turn : ask)
        out.append(turn.content);
    return out;
}

class Ask : public ::testing::Test
{
protected:
    // Registers the phone as "Eve" with the reference computer. An empty public key in the
    // returned pocket means the registration failed, and the test stops there.
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        page.pocket = registeredPhone(network, computer.door(), mac, u"Eve"_qs);
        ASSERT_FALSE(page.pocket.devicePublic.isEmpty()) << "the computer did not register the phone";
    }
    // Registration installed a device key, so the slot is emptied for the next test.
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    // Runs the Ask action to its end against the fixture's fake page.
    void ask(const QString &searchText, bool online = true) { QCoro::waitFor(askAction(network, searchText, online, page.page())); }

    /** The bodies of the questions the computer received. */
    QList<QJsonObject> questions()
    {
        // Keeps only the log entries for /api/ask and parses each logged body string back into
        // JSON.
        QList<QJsonObject> out;
        for (const QJsonValue &request : computer.log())
            if (request[u"path"] == u"/api/ask"_qs)
                out.append(QJsonDocument::fromJson(request[u"body"].toString().toUtf8()).object());
        return out;
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    FakePage page;
};

// Twelve turns plus one exchange of two makes fourteen. The oldest two ("turn 1" and "turn 2")
// drop, so "turn 3" comes first and the new pair sits at 10 and 11. The question is stored
// trimmed. The reference computer's answer names how many turns it received as history.
TEST_F(Ask, TwelveTurnsStayTwelveAfterAnExchange)
{
    page.pocket.ask = turns(12);
    ask(u"  What is for dinner?\n"_qs);

    ASSERT_EQ(page.saves.size(), 1);
    const QList<AskTurn> &kept = page.pocket.ask;
    ASSERT_EQ(kept.size(), 12);
    EXPECT_EQ(kept.first().content, u"turn 3"_qs);
    EXPECT_EQ(kept[10].role, u"user"_qs);
    EXPECT_EQ(kept[10].content, u"What is for dinner?"_qs);
    EXPECT_EQ(kept[11].role, u"assistant"_qs);
    EXPECT_TRUE(kept[11].content.startsWith(u"Ben is making soup"_qs)) << kept[11].content.toStdString();
    EXPECT_TRUE(kept[11].content.contains(u"12 turns"_qs)) << "all twelve went as history";
    // "Asking…" goes up first, and an empty banner clears it once the answer is in.
    EXPECT_EQ(page.banners, (QStringList{u"Asking\u2026"_qs, QString()}));

    // The request: the trimmed question, the history and the mac, unsigned but naming the phone.
    const QList<QJsonObject> sent = questions();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].keys(), (QStringList{u"history"_qs, u"mac"_qs, u"question"_qs}));
    EXPECT_EQ(sent[0][u"question"], u"What is for dinner?"_qs);
    EXPECT_EQ(sent[0][u"mac"], mac);
    // The last logged request is this question, and its cookie names the phone.
    const QJsonValue logged = computer.log().last();
    EXPECT_EQ(logged[u"cookie"].toString(), u"ngmac="_qs + mac);
}

// Each case replaces the conversation and asks again, so questions().last() is that case's
// request.
TEST_F(Ask, HistoryTable)
{
    struct Case {
        const char *what;
        QList<AskTurn> ask;
        QStringList sent;
    };
    QList<AskTurn> long1000 = turns(3);
    // Only the middle turn is long, so the table shows the cut touches one turn and leaves the
    // others and their order alone.
    long1000[1].content = QString(1000, u'z');
    const QList<Case> cases = {
        {"no turns: an empty list", {}, {}},
        {"five turns go whole, in order", turns(5), contents(turns(5))},
        {"a 1,000-character turn goes as its first 700", long1000, {u"turn 1"_qs, QString(700, u'z'), u"turn 3"_qs}},
    };
    for (const Case &c : cases) {
        page.pocket.ask = c.ask;
        page.saves.clear();
        ask(u"How is the weather?"_qs);
        const QJsonArray history = questions().last()[u"history"].toArray();
        QStringList sent;
        for (qsizetype i = 0; i < history.size(); ++i) {
            sent.append(history[i][u"content"].toString());
            // The history carries the roles of the stored turns, in their order.
            EXPECT_EQ(history[i][u"role"], c.ask[i].role) << c.what;
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        // The copy keeps every turn whole.
        ASSERT_EQ(page.saves.size(), 1) << c.what;
        // mid(0, c.ask.size()) skips the appended exchange and compares only the turns that
        // existed before the question.
        EXPECT_EQ(contents(page.pocket.ask).mid(0, c.ask.size()), contents(c.ask)) << c.what;
    }
}

// Each answer lacks a string "answer": a number, another field, or an array instead of an object.
// Each still counts as answered: the question and an empty assistant turn are stored, and the
// banner is cleared.
TEST_F(Ask, AnAnswerThatIsNoTextAddsAnEmptyAssistantTurn)
{
    for (const QByteArray &answer : {QByteArray(R"({"answer":42})"), QByteArray(R"({"reply":"hi"})"), QByteArray(R"(["hi"])")}) {
        ASSERT_TRUE(computer.malformed(u"/api/ask"_qs, answer));
        page.pocket.ask.clear();
        page.banners.clear();
        ask(u"dinner?"_qs);
        ASSERT_EQ(page.pocket.ask.size(), 2) << answer.constData();
        EXPECT_EQ(page.pocket.ask[1].role, u"assistant"_qs);
        EXPECT_EQ(page.pocket.ask[1].content, QString()) << answer.constData();
        EXPECT_EQ(page.banners.last(), QString());
    }
}

// Offline, only the banner explaining that Ask needs the computer appears. A question of blanks
// and line breaks does nothing at all, online or offline, not even a banner.
TEST_F(Ask, NothingIsStoredWithoutAnAnswer)
{
    page.pocket.ask = turns(3);
    struct Case {
        const char *what;
        QString question;
        bool online;
        QStringList banners;
    };
    const QList<Case> cases = {
        {"offline", u"dinner?"_qs, false, {u"Ask answers when the computer is on. This directory stays here."_qs}},
        {"an empty question online", u" \n\t "_qs, true, {}},
        {"an empty question offline", u"\r\n"_qs, false, {}},
    };
    for (const Case &c : cases) {
        page.banners.clear();
        ask(c.question, c.online);
        EXPECT_EQ(page.banners, c.banners) << c.what;
    }

    // A refusal shows the computer's text; one without a text, the common sentence.
    ASSERT_TRUE(computer.fail(u"/api/ask"_qs, 503, u"The assistant is resting."_qs));
    page.banners.clear();
    ask(u"dinner?"_qs);
    EXPECT_EQ(page.banners, (QStringList{u"Asking\u2026"_qs, u"The assistant is resting."_qs}));
    // Without a text, the refusal falls back to the common sentence rather than an empty banner.
    ASSERT_TRUE(computer.fail(u"/api/ask"_qs, 500));
    ask(u"dinner?"_qs);
    EXPECT_EQ(page.banners.last(), u"The computer did not answer."_qs);

    // None of the five asks stored anything, and the three turns are untouched.
    EXPECT_TRUE(page.saves.isEmpty());
    EXPECT_EQ(contents(page.pocket.ask), contents(turns(3)));
    EXPECT_EQ(questions().size(), 2) << "only the two asked online reached the computer";
}

// Holding the answer lets the test change the copy while the question is in flight.
TEST_F(Ask, TheExchangeJoinsTheCopyAsItIsWhenTheAnswerArrives)
{
    ASSERT_TRUE(computer.hold(u"/api/ask"_qs));
    page.pocket.ask = turns(2);
    auto asking = askAction(network, u"dinner?"_qs, true, page.page());
    // Waiting until the computer holds one request confirms the question has already left with its
    // two-turn history.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    ASSERT_TRUE(page.saves.isEmpty()) << "nothing is saved while the computer thinks";
    // Meanwhile the page saved a note and the conversation grew elsewhere.
    page.pocket.notes = {{.name = u"Eve"_qs, .text = u"kept meanwhile"_qs}};
    page.pocket.ask.append({.role = u"user"_qs, .content = u"turn 3"_qs});
    ASSERT_TRUE(computer.release(u"/api/ask"_qs));
    // The exchange is added to the copy as it reads when the answer arrives. So the note and "turn
    // 3" added meanwhile survive, and the new pair follows "turn 3".
    QCoro::waitFor(asking);

    ASSERT_EQ(page.saves.size(), 1);
    EXPECT_EQ(page.pocket.notes.size(), 1);
    EXPECT_EQ(contents(page.pocket.ask).mid(0, 4), (QStringList{u"turn 1"_qs, u"turn 2"_qs, u"turn 3"_qs, u"dinner?"_qs}));
    EXPECT_EQ(questions().last()[u"history"].toArray().size(), 2) << "the history is the one at the tap";
}

// The page's owner is destroyed while the answer is held. The banner stays at "Asking…", yet the
// exchange is still saved.
TEST_F(Ask, AnAnswerIsKeptWhenItsPageWentAway)
{
    ASSERT_TRUE(computer.hold(u"/api/ask"_qs, 1));
    page.pocket.ask = turns(2);

    // The page closed while the computer thought.
    auto owner = std::make_unique<QObject>();
    AskPage closing = page.page();
    closing.owner = owner.get();
    auto asking = askAction(network, u"dinner?"_qs, true, closing);
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    ASSERT_TRUE(page.saves.isEmpty());
    owner.reset();
    ASSERT_TRUE(computer.release(u"/api/ask"_qs));
    QCoro::waitFor(asking);
    EXPECT_EQ(page.banners, QStringList{u"Asking\u2026"_qs}) << "no banner on a page that is gone";
    ASSERT_EQ(page.saves.size(), 1);
    EXPECT_EQ(contents(page.pocket.ask).mid(0, 3), (QStringList{u"turn 1"_qs, u"turn 2"_qs, u"dinner?"_qs}));

    // The page's task was cancelled just as the answer came in.
    Cancellation cancellation;
    // Tying cancel to the manager's finished signal makes the cancellation land just after the
    // reply is complete.
    const auto cancelOnAnswer = QObject::connect(&network, &QNetworkAccessManager::finished, &cancellation, &Cancellation::cancel);
    AskPage cancelled = page.page();
    cancelled.cancellation = &cancellation;
    page.banners.clear();
    // The answer had already arrived when the cancellation came, so it is still saved. Four turns
    // from the first part plus this pair makes six, with the question at 4 and the answer at 5.
    QCoro::waitFor(askAction(network, u"and dessert?"_qs, true, cancelled));
    QObject::disconnect(cancelOnAnswer);
    ASSERT_TRUE(cancellation.isCancelled());
    EXPECT_EQ(page.banners, QStringList{u"Asking\u2026"_qs});
    ASSERT_EQ(page.saves.size(), 2);
    EXPECT_EQ(page.pocket.ask.size(), 6);
    EXPECT_EQ(page.pocket.ask[4].content, u"and dessert?"_qs);
    EXPECT_EQ(page.pocket.ask[5].role, u"assistant"_qs);
}

// Cancelled while the computer still holds the answer: the call ends with no save and no further
// banner.
TEST_F(Ask, AQuestionCancelledBeforeItsAnswerLeavesEverythingAlone)
{
    ASSERT_TRUE(computer.hold(u"/api/ask"_qs));
    page.pocket.ask = turns(2);
    Cancellation cancellation;
    AskPage cancelled = page.page();
    cancelled.cancellation = &cancellation;
    auto asking = askAction(network, u"dinner?"_qs, true, cancelled);
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    ASSERT_EQ(page.banners, QStringList{u"Asking\u2026"_qs});
    cancellation.cancel();
    QCoro::waitFor(asking);
    // The release comes only after the call has ended, so the held request does not outlive the
    // test.
    ASSERT_TRUE(computer.release(u"/api/ask"_qs));
    EXPECT_EQ(page.banners, QStringList{u"Asking\u2026"_qs});
    EXPECT_TRUE(page.saves.isEmpty());
    EXPECT_EQ(contents(page.pocket.ask), contents(turns(2)));
}

} // namespace
