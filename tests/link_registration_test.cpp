// SPDX-License-Identifier: MIT
// The join and the registration: what they send and how the registration answer is read.
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "keys/requestsignature.h"
#include "link/registration.h"
#include "loopbackhttp.h"
#include "platform/base64.h"
#include "platform/p256.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// The phone's mac for every request here; the join test expects it back unchanged in both the
// cookie and the body.
const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

// Each test starts and ends with an empty device key slot, so a key installed by one test never
// reaches the next.
class Registration : public ::testing::Test
{
protected:
    void SetUp() override { deviceKeySlot().write(std::nullopt); }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    // Makes a fresh device key and installs both halves through a pocket. It returns the texts so
    // a test can compare the public key that was sent and check a signature against it.
    DeviceKeyTexts installKey()
    {
        const DeviceKeyTexts texts = makeDeviceKey().value();
        Pocket pocket;
        pocket.devicePrivate = texts.devicePrivate;
        pocket.devicePublic = texts.devicePublic;
        installDeviceKey(pocket);
        return texts;
    }

    // Parses the recorded body of the request at `index` as a JSON object; index 0 is the first
    // request the loopback server saw.
    QJsonObject sentBody(qsizetype index = 0) const { return QJsonDocument::fromJson(server.requests.at(index).body).object(); }

    LoopbackHttp server;
    QNetworkAccessManager network;
};

// Every answer is read as if "kitchenpad" was the name asked for. As the table has it, an admitted
// answer that carries a non-empty string "name" (even beside "admitted":"no") gives that name.
// Otherwise the asked-for name is kept. Only the exact string "yes" in "admitted" or "ok" admits:
// true and "YES" do not. A refusal uses a non-empty string "error" as its text and falls back to
// the common sentence otherwise.
TEST(ReadRegistration, AnswerTable)
{
    struct Case {
        const char *answer;
        bool admitted;
        QString result; // the admitted name, or the refusal
    };
    const QList<Case> cases = {
        {R"({"admitted":"yes"})", true, u"kitchenpad"_qs},
        {R"({"admitted":"yes","name":"Ann's phone"})", true, u"Ann's phone"_qs},
        {R"({"admitted":"no","name":"Ann"})", true, u"Ann"_qs},
        {R"({"ok":"yes"})", true, u"kitchenpad"_qs},
        {R"({"ok":"yes","name":""})", true, u"kitchenpad"_qs},
        {R"({"ok":"yes","name":7})", true, u"kitchenpad"_qs},
        {R"({"admitted":true})", false, u"The computer did not admit this phone."_qs},
        {R"({"ok":true,"name":7})", false, u"The computer did not admit this phone."_qs},
        {R"({"admitted":"YES"})", false, u"The computer did not admit this phone."_qs},
        {R"({})", false, u"The computer did not admit this phone."_qs},
        {R"({"admitted":"no","error":"Ask the owner to accept this phone first."})", false, u"Ask the owner to accept this phone first."_qs},
        {R"({"error":""})", false, u"The computer did not admit this phone."_qs},
        {R"({"error":["no"]})", false, u"The computer did not admit this phone."_qs},
    };
    for (const Case &c : cases) {
        const auto result = readRegistration(QJsonDocument::fromJson(c.answer).object(), u"kitchenpad"_qs);
        ASSERT_EQ(result.ok(), c.admitted) << c.answer;
        if (c.admitted) {
            EXPECT_EQ(result.value(), c.result) << c.answer;
        } else {
            // A refusal read from an answer must be an isOrbin error, not a transport failure.
            EXPECT_TRUE(result.error().isOrbin());
            EXPECT_EQ(result.error().description(), c.result) << c.answer;
        }
    }
}

// A key is installed only to show it is not used: the join sends just the mac, in the body and as
// the ngmac cookie. A 200 whose body is an array still counts as joined.
TEST_F(Registration, JoinCarriesTheCookieAndNoSignatureEvenWithAKey)
{
    installKey();
    server.reply = {200, "[\"anything\"]"};
    ASSERT_TRUE(QCoro::waitFor(requestJoin(network, server.door(), mac)).ok());
    const RecordedRequest &sent = server.requests.first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/join");
    EXPECT_EQ(sent.header("Cookie"), "ngmac=" + mac.toUtf8());
    EXPECT_EQ(sentBody(), (QJsonObject{{u"mac"_qs, mac}}));
}

// A 403 whose body has an "error" string fails the join with exactly that string as the
// description.
TEST_F(Registration, JoinFailsWithTheComputersText)
{
    server.reply = {403, R"({"error":"Joining is closed."})"};
    const auto joined = QCoro::waitFor(requestJoin(network, server.door(), mac));
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error().description(), u"Joining is closed."_qs);
}

// The computer answers with "kitchen", which replaces the asked-for "kitchenpad2" as the admitted
// name.
TEST_F(Registration, SignedRegistrationCarriesTheSlotKey)
{
    const DeviceKeyTexts texts = installKey();
    server.reply = {200, R"({"admitted":"yes","name":"kitchen"})"};
    const auto name = QCoro::waitFor(registerPhone(network, server.door(), mac, u"kitchenpad2"_qs, texts.devicePublic));
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value(), u"kitchen"_qs);

    const RecordedRequest &sent = server.requests.first();
    EXPECT_EQ(sent.target, "/api/phone/setup");
    const QJsonObject body = sentBody();
    // QJsonObject keys come back sorted, so this checks that the body holds these five fields and
    // no others.
    EXPECT_EQ(body.keys(), (QStringList{u"mac"_qs, u"name"_qs, u"nonce"_qs, u"public"_qs, u"sig"_qs}));
    EXPECT_EQ(body[u"public"], texts.devicePublic);

    // The computer checks the signature over the name and the key it is registering.
    auto key = p256::publicKeyFromDer(*decodeBase64(texts.devicePublic));
    const auto signature = decodeBase64(body[u"sig"].toString());
    // The signature is the raw 64-byte r and s pair, which is copied straight into a
    // p256::Signature.
    ASSERT_TRUE(key && signature && signature->size() == 64);
    p256::Signature rs;
    std::copy(signature->begin(), signature->end(), rs.begin());
    // The signed text is built from the action "phone-setup", the nonce the request carried, the
    // mac, and then the name and public key in that order.
    const QString text = signedText(u"phone-setup"_qs, body[u"nonce"].toString(), mac, {u"kitchenpad2"_qs, texts.devicePublic});
    EXPECT_TRUE(p256::verify(key->get(), text.toUtf8(), rs));
}

// A 403 that carries a text yields that text. A 500 with an empty object yields the common "did
// not answer" sentence.
TEST_F(Registration, FailingStatusPassesTheCallsErrorOnUnchanged)
{
    struct Case {
        int status;
        QByteArray body;
        QString error;
    };
    for (const Case &c : {Case{403, R"({"error":"That key is not yours."})", u"That key is not yours."_qs},
                          Case{500, "{}", u"The computer did not answer."_qs}}) {
        server.reply = {c.status, c.body};
        const auto name = QCoro::waitFor(registerPhone(network, server.door(), mac, u"kitchenpad2"_qs, u"AAAA"_qs));
        ASSERT_FALSE(name.ok());
        EXPECT_EQ(name.error().description(), c.error);
    }
}

} // namespace
