// SPDX-License-Identifier: MIT
// The wire form of requests to the computer and how answers are read, against a loopback server.
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "keys/requestsignature.h"
#include "link/callcomputer.h"
#include "link/jsontext.h"
#include "link/signingrule.h"
#include "link/urlescape.h"
#include "loopbackhttp.h"
#include "platform/base64.h"
#include "platform/p256.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// The MAC these requests carry. It becomes the "ngmac" cookie, and verifies folds it into the
// signed text.
const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

class CallComputer : public ::testing::Test
{
protected:
    // Clearing the key slot both before and after each test keeps a key installed by one test from
    // signing the next test's requests. Tests that need signing call installKey themselves.
    void SetUp() override { deviceKeySlot().write(std::nullopt); }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    // Makes a fresh device key and installs both halves, so callComputer will sign. It keeps the
    // texts in keyTexts so verifies can check signatures against the public half.
    void installKey()
    {
        const DeviceKeyTexts texts = makeDeviceKey().value();
        keyTexts = texts;
        Pocket pocket;
        pocket.devicePrivate = texts.devicePrivate;
        pocket.devicePublic = texts.devicePublic;
        installDeviceKey(pocket);
    }

    // Fills in the loopback server's door when the request names none. It then blocks on the
    // coroutine with QCoro::waitFor, so each test reads the result in line.
    Result<QJsonObject> call(ComputerRequest request, QPointer<Cancellation> cancellation = {})
    {
        if (request.door.isEmpty())
            request.door = server.door();
        return QCoro::waitFor(callComputer(network, std::move(request), cancellation));
    }

    /** Checks the signature over the text the computer rebuilds from what arrived. */
    bool verifies(const QString &action, const QString &nonce, const QStringList &values, const QString &signature)
    {
        // The public text is base64 of a DER key. The signature must decode to exactly 64 bytes,
        // which are copied into the r and s halves of p256::Signature; anything else fails at
        // once.
        auto key = p256::publicKeyFromDer(*decodeBase64(keyTexts.devicePublic));
        const auto bytes = decodeBase64(signature);
        if (!key || !bytes || bytes->size() != 64)
            return false;
        p256::Signature rs;
        std::copy(bytes->begin(), bytes->end(), rs.begin());
        // The text is rebuilt from the action, the nonce that was sent, the fixture's mac and the
        // values. A pass therefore shows the nonce and values on the wire are the ones that were
        // signed.
        return p256::verify(key->get(), signedText(action, nonce, mac, values).toUtf8(), rs);
    }

    LoopbackHttp server;
    QNetworkAccessManager network;
    DeviceKeyTexts keyTexts;
};

TEST_F(CallComputer, TrimsTheDoorAndWritesHeadersInOrder)
{
    // The door ends in "//", yet the target must come out as plain "/api/join", so extra trailing
    // slashes are dropped before the path is added.
    auto answer = call({.door = server.door() + u"//"_qs, .path = u"/api/join"_qs, .method = u"POST"_qs, .body = QJsonObject{{u"a"_qs, 1}}, .mac = mac});
    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest &sent = server.requests.first();
    EXPECT_EQ(sent.target, "/api/join");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Cookie"), "ngmac=" + mac.toUtf8());
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), (QJsonObject{{u"a"_qs, 1}})) << "no key: the body goes unchanged";

    // Only the three headers the call sets are collected, in arrival order, so headers the network
    // stack adds cannot upset the order check.
    QList<QByteArray> ours;
    for (const auto &[name, value] : sent.headers)
        if (name == "Accept" || name == "Cookie" || name == "Content-Type")
            ours.append(name);
    EXPECT_EQ(ours, (QList<QByteArray>{"Accept", "Cookie", "Content-Type"}));
    EXPECT_EQ(sent.header("Accept"), "application/json");
}

TEST_F(CallComputer, WithoutMacNoCookieAndNoSignature)
{
    // A key is installed but the request has no mac, so there is no cookie and the body gains no
    // nonce, public or sig.
    installKey();
    auto answer = call({.path = u"/api/notes"_qs, .method = u"POST"_qs, .body = QJsonObject{{u"text"_qs, u"hi"_qs}}});
    ASSERT_TRUE(answer.ok());
    const RecordedRequest &sent = server.requests.first();
    EXPECT_FALSE(sent.hasHeader("Cookie"));
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), (QJsonObject{{u"text"_qs, u"hi"_qs}}));
}

TEST_F(CallComputer, SignedPostGainsExactlyTheThreeKeys)
{
    installKey();
    // The body already holds "mac" and a caller's "nonce". The sent keys, which QJsonObject lists
    // sorted, must be exactly these five, so no key appears twice and only public and sig are
    // added. Under signingRule, "notes" signs just the text, "Bought milk".
    const QJsonObject body{{u"mac"_qs, mac}, {u"text"_qs, u"Bought milk"_qs}, {u"nonce"_qs, u"caller's"_qs}};
    ASSERT_TRUE(call({.path = u"/api/notes"_qs, .method = u"POST"_qs, .body = body, .mac = mac}).ok());
    const QJsonObject sent = QJsonDocument::fromJson(server.requests.first().body).object();
    EXPECT_EQ(sent.keys(), (QStringList{u"mac"_qs, u"nonce"_qs, u"public"_qs, u"sig"_qs, u"text"_qs}));
    EXPECT_EQ(sent[u"mac"], mac);
    EXPECT_EQ(sent[u"public"], keyTexts.devicePublic);
    EXPECT_TRUE(verifies(u"notes"_qs, sent[u"nonce"].toString(), {u"Bought milk"_qs}, sent[u"sig"].toString()));
}

TEST_F(CallComputer, SignedGetPutsTheSignatureInTheQuery)
{
    installKey();
    struct Case {
        QString path;
        QByteArray joiner;
    };
    // A path that already has a query gets "&nonce=" appended. One without a query gets "?nonce=".
    for (const Case &c : {Case{u"/api/shares?mac=3e%3A91"_qs, "/api/shares?mac=3e%3A91&nonce="}, Case{u"/api/games"_qs, "/api/games?nonce="}}) {
        server.requests.clear();
        ASSERT_TRUE(call({.path = c.path, .mac = mac, .action = u"shares"_qs, .values = {u"shares"_qs}}).ok());
        const QByteArray target = server.requests.first().target;
        EXPECT_TRUE(target.startsWith(c.joiner)) << target.constData();
        const qsizetype nonceAt = target.indexOf("nonce=");
        const qsizetype sigAt = target.indexOf("&sig=");
        const qsizetype publicAt = target.indexOf("&public=");
        ASSERT_TRUE(nonceAt < sigAt && sigAt < publicAt);
        // 5 and 8 are the lengths of "&sig=" and "&public=". The raw pieces are cut out before
        // decoding, so their escaping can be checked.
        const QByteArray rawSignature = target.mid(sigAt + 5, publicAt - sigAt - 5);
        const QByteArray rawPublic = target.mid(publicAt + 8);
        // base64's "+" and "=" travel escaped, or a reader would take them for a space and a separator; "/" stands as it is
        for (const QByteArray &raw : {rawSignature, rawPublic}) {
            EXPECT_FALSE(raw.contains('+') || raw.contains('=') || raw.contains('&')) << raw.constData();
            EXPECT_FALSE(raw.contains("%2F")) << raw.constData();
        }
        // The public key's base64 ends in two "=" of padding, which must arrive escaped as
        // "%3D%3D".
        EXPECT_TRUE(rawPublic.endsWith("%3D%3D")) << rawPublic.constData();
        const QString nonce = QString::fromLatin1(QByteArray::fromPercentEncoding(target.mid(nonceAt + 6, sigAt - nonceAt - 6)));
        const QString signature = QString::fromLatin1(QByteArray::fromPercentEncoding(rawSignature));
        const QString publicKey = QString::fromLatin1(QByteArray::fromPercentEncoding(rawPublic));
        EXPECT_EQ(publicKey, keyTexts.devicePublic);
        // 64 signature bytes in base64 take 4 × ceil(64/3) = 4 × 22 = 88 characters.
        EXPECT_EQ(signature.size(), 88);
        EXPECT_TRUE(verifies(u"shares"_qs, nonce, {u"shares"_qs}, signature));
    }
}

TEST_F(CallComputer, NoKeyMeansUnsignedEvenWithAnAction)
{
    // With no key installed, the action and values are ignored and the target is sent exactly as
    // given.
    auto answer = call({.path = u"/api/shares?mac=x"_qs, .mac = mac, .action = u"shares"_qs, .values = {u"shares"_qs}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(server.requests.first().target, "/api/shares?mac=x");
}

// A 2xx answer succeeds. A top-level array is wrapped as {"results": [...]}. An empty, non-JSON or
// bare-string body gives an empty object. An "error" key in a 200 answer is kept as data. Other
// statuses fail with isOrbin set, taking the body's "error" text when it is a non-empty string and
// the generic message otherwise.
TEST_F(CallComputer, StatusAndAnswerTable)
{
    struct Case {
        int status;
        QByteArray body;
        bool ok;
        QJsonObject answer;
        QString error;
    };
    const QList<Case> cases = {
        {200, "[1,2]", true, {{u"results"_qs, QJsonArray{1, 2}}}, {}},
        {204, "", true, {}, {}},
        {200, "not json", true, {}, {}},
        {200, "\"bare text\"", true, {}, {}},
        {200, R"({"error":"still fine"})", true, {{u"error"_qs, u"still fine"_qs}}, {}},
        {403, R"({"error":"Unknown phone."})", false, {}, u"Unknown phone."_qs},
        {500, R"({"error":""})", false, {}, u"The computer did not answer."_qs},
        {500, R"({"error":7})", false, {}, u"The computer did not answer."_qs},
        {500, "<html>oops</html>", false, {}, u"The computer did not answer."_qs},
        {404, "", false, {}, u"The computer did not answer."_qs},
        // Answers beyond the size read in place are read on a worker, by the same rules.
        {200, R"({"pad":")" + QByteArray(100 * 1024, 'x') + R"(","n":1})", true, {{u"pad"_qs, QString(100 * 1024, u'x')}, {u"n"_qs, 1}}, {}},
        {200, "[" + QByteArray(100 * 1024, ' ') + "3]", true, {{u"results"_qs, QJsonArray{3}}}, {}},
        {403, R"({"error":"Too big.","pad":")" + QByteArray(100 * 1024, 'x') + R"("})", false, {}, u"Too big."_qs},
        {500, QByteArray(100 * 1024, '<'), false, {}, u"The computer did not answer."_qs},
    };
    for (const Case &c : cases) {
        server.reply = {c.status, c.body};
        auto answer = call({.path = u"/api/games"_qs});
        // ASSERT stops the loop at the first row whose success flag differs, printing its status
        // and body.
        ASSERT_EQ(answer.ok(), c.ok) << c.status << " " << c.body.constData();
        if (c.ok) {
            EXPECT_EQ(answer.value(), c.answer) << c.body.constData();
        } else {
            EXPECT_TRUE(answer.error().isOrbin());
            EXPECT_EQ(answer.error().description(), c.error);
        }
    }
}

TEST_F(CallComputer, ReadingRunsOnAWorkerAndOnlyForAnAcceptedAnswer)
{
    QThread *const interfaceThread = QThread::currentThread();
    struct Seen {
        QThread *thread = nullptr;
        int calls = 0;
    };
    // The counters sit in a shared object, so the reader, wherever it runs, writes where the test
    // later reads.
    auto seen = std::make_shared<Seen>();
    auto read = [seen](const QJsonObject &answer) {
        seen->thread = QThread::currentThread();
        ++seen->calls;
        return answer.value(u"n"_qs).toInt();
    };

    server.reply = {200, R"({"n":7})"};
    ComputerRequest accepted{.door = server.door(), .path = u"/api/games"_qs};
    const auto read7 = QCoro::waitFor(callComputerReading(network, accepted, read));
    ASSERT_TRUE(read7.ok());
    EXPECT_EQ(read7.value(), 7);
    EXPECT_EQ(seen->calls, 1);
    EXPECT_NE(seen->thread, interfaceThread) << "the answer was read on the interface thread";

    // A 403 still carries "n", but the reader must not run. The error text comes from the body's
    // "error" instead.
    server.reply = {403, R"({"error":"Unknown phone.","n":8})"};
    ComputerRequest refused{.door = server.door(), .path = u"/api/games"_qs};
    const auto refusal = QCoro::waitFor(callComputerReading(network, refused, read));
    ASSERT_FALSE(refusal.ok());
    EXPECT_EQ(refusal.error().description(), u"Unknown phone."_qs);
    EXPECT_EQ(seen->calls, 1) << "a refused answer is not read";
}

TEST_F(CallComputer, AnyAnswerBodyIsReadWithoutCrashing)
{
    // Each byte is i × 37 truncated to a char, giving 4096 bytes of varied binary with no JSON
    // shape.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    // The bodies are binary, lists nested 20000 deep, and a 10 MiB array of spaces. As a 200
    // answer, each must end in success rather than a crash, matching the table's rule for
    // malformed bodies.
    const QList<QByteArray> bodies = {binary, QByteArray(20000, '[') + QByteArray(20000, ']'), "{\"results\":[" + QByteArray(10 * 1024 * 1024, ' ') + "]}"};
    for (const QByteArray &body : bodies) {
        server.reply = {200, body};
        EXPECT_TRUE(call({.path = u"/api/games"_qs, .timeout = 20}).ok());
    }
}

TEST_F(CallComputer, InvalidAddressSendsNothing)
{
    // The space makes the host invalid, so the call fails with the generic message before any
    // request reaches the server.
    auto answer = call({.door = u"http://bad host:4782"_qs, .path = u"/api/join"_qs});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().description(), u"The computer did not answer.");
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(CallComputer, TimeOutAndCancellationEndWithTheTransportError)
{
    // The server never answers. The 0.2 timeout must therefore end the call with a transport
    // error, which is not marked isOrbin.
    server.reply.silent = true;
    auto late = call({.path = u"/api/games"_qs, .timeout = 0.2});
    ASSERT_FALSE(late.ok());
    EXPECT_FALSE(late.error().isOrbin());

    Cancellation cancellation;
    // Cancellation fires after 50 ms, well inside the 30 timeout. The error keeps the transport's
    // own "Operation canceled" text.
    QTimer::singleShot(50, &cancellation, &Cancellation::cancel);
    auto cancelled = call({.path = u"/api/games"_qs, .timeout = 30}, &cancellation);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_FALSE(cancelled.error().isOrbin());
    EXPECT_EQ(cancelled.error().description(), u"Operation canceled");
}

TEST(SigningRule, Table)
{
    struct Case {
        QString path;
        QString method;
        std::optional<QJsonObject> body;
        std::optional<QString> action;
        QStringList values;
    };
    const QJsonObject send{{u"to"_qs, u"Ann"_qs}, {u"text"_qs, u"hi"_qs}};
    // Only an exact uppercase "POST" to a known path is signed, and the path is matched without
    // its query. In "send", "box" takes the place of "text" when present. "notes" with no body
    // signs one empty value. Numbers become text, so 7 becomes "7".
    const QList<Case> cases = {
        {u"/api/send?x=1"_qs, u"POST"_qs, send, u"send"_qs, {u"Ann"_qs, u"hi"_qs}},
        {u"/api/send"_qs, u"POST"_qs, QJsonObject{{u"to"_qs, u"Ann"_qs}, {u"box"_qs, u"B"_qs}, {u"text"_qs, u"hi"_qs}}, u"send"_qs, {u"Ann"_qs, u"B"_qs}},
        {u"/api/send"_qs, u"GET"_qs, send, std::nullopt, {}},
        {u"/api/send"_qs, u"post"_qs, send, std::nullopt, {}},
        {u"/api/ask"_qs, u"POST"_qs, send, std::nullopt, {}},
        {u"/api/notes"_qs, u"POST"_qs, std::nullopt, u"notes"_qs, {QString()}},
        {u"/api/phone/setup"_qs, u"POST"_qs, QJsonObject{{u"name"_qs, u"ann"_qs}, {u"public"_qs, u"K"_qs}}, u"phone-setup"_qs, {u"ann"_qs, u"K"_qs}},
        {u"/api/share"_qs, u"POST"_qs, QJsonObject{{u"to"_qs, u"ben"_qs}, {u"box"_qs, u"B"_qs}, {u"name"_qs, 7}}, u"share"_qs, {u"ben"_qs, u"B"_qs, u"7"_qs}},
    };
    for (const Case &c : cases) {
        const auto choice = signingRule(c.path, c.method, c.body);
        ASSERT_EQ(choice.has_value(), c.action.has_value()) << c.path.toStdString() << " " << c.method.toStdString();
        if (choice) {
            EXPECT_EQ(choice->action, *c.action);
            EXPECT_EQ(choice->values, c.values);
        }
    }
}

TEST(JsonText, Table)
{
    // Strings stay as they are and numbers take their shortest form. true and false become "1" and
    // "0". Null, undefined, arrays and objects give an empty string.
    const QList<QPair<QJsonValue, QString>> cases = {
        {QJsonValue(u"text"_qs), u"text"_qs}, {QJsonValue(42), u"42"_qs},      {QJsonValue(-7), u"-7"_qs},
        {QJsonValue(2.5), u"2.5"_qs},         {QJsonValue(0.1), u"0.1"_qs},   {QJsonValue(true), u"1"_qs},
        {QJsonValue(false), u"0"_qs},         {QJsonValue(), QString()},     {QJsonValue(QJsonArray{1}), QString()},
        {QJsonValue(QJsonObject{}), QString()}, {QJsonValue(QJsonValue::Undefined), QString()},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(jsonText(value), text) << text.toStdString();
}

TEST(EscapeQuery, ValuesKeepTheirSeparatorsAndPlusSigns)
{
    // Space, "&", "+", "=", "#", "%" and non-ASCII are escaped, the latter as UTF-8 bytes (é
    // becomes %C3%A9). ":/?@!$'()*,;" stay as they are.
    const QList<QPair<QString, QString>> cases = {
        {u"fish & chips"_qs, u"fish%20%26%20chips"_qs},
        {u"a+b=c"_qs, u"a%2Bb%3Dc"_qs},
        {u"3e:91/x?y@z!$'()*,;"_qs, u"3e:91/x?y@z!$'()*,;"_qs},
        {u"caf\u00e9 #1%"_qs, u"caf%C3%A9%20%231%25"_qs},
    };
    for (const auto &[value, escaped] : cases) {
        EXPECT_EQ(escapeQuery(value), escaped) << value.toStdString();
        // What a reader splitting the query at "&" and "=" and percent-decoding gets back.
        const QUrlQuery query(u"v="_qs + escapeQuery(value) + u"&w=1"_qs);
        EXPECT_EQ(query.queryItemValue(u"v"_qs, QUrl::FullyDecoded), value) << value.toStdString();
    }
}

} // namespace
