// SPDX-License-Identifier: MIT
// The reference household computer: it admits a phone, refuses what that phone
// did not sign, reads what the phone sealed to a member, and keeps serving
// after a request it cannot read.
#include "eventually.h"
#include "fakes.h"
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "keys/devicekeyforms.h"
#include "keys/personbox.h"
#include "keys/requestsignature.h"
#include "link/callcomputer.h"
#include "platform/base64.h"
#include "platform/p256.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

struct RawAnswer {
    int status = 0;
    QJsonObject object;
};

/** The same signature with s replaced by n − s: still valid ECDSA, but not in the low form. */
QString highS(const QString &signature)
{
    // The signature is r followed by s, 32 bytes each, so bytes 32 to 63 hold s; decoding is
    // assumed to succeed.
    QByteArray bytes = *decodeBase64(signature);
    // The subtraction n − s runs big-endian from the last byte up, carrying a borrow of 0 or 1
    // into the next byte to the left.
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        // For example, an order byte 0x10 minus an s byte 0x20 gives −16 with no borrow in: the
        // borrow becomes 1 and the stored byte is 240.
        const int difference = int(p256::groupOrder[std::size_t(i)]) - int(std::uint8_t(bytes[32 + i])) - borrow;
        borrow = difference < 0 ? 1 : 0;
        bytes[32 + i] = char(difference + (borrow ? 256 : 0));
    }
    // The r half is untouched, so only the choice between s and n − s differs from the input.
    return encodeBase64(bytes);
}

/** One base64 letter of the signature changed, so it still decodes to 64 bytes. */
QString tampered(QString signature)
{
    // Flipping between A and B keeps a valid base64 letter, so the text still decodes to 64 bytes;
    // index 10 lies within the first 60 bits, that is inside r.
    signature[10] = signature[10] == u'A' ? u'B' : u'A';
    return signature;
}

// Each test gets its own computer, started in SetUp, and the device key slot is emptied before and
// after so no key carries over between tests.
class Household : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slot is cleared before the computer starts, so a key left by an earlier test is not
        // used.
        deviceKeySlot().write(std::nullopt);
        ASSERT_COMPUTER_STARTED(computer);
    }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    /** Admits the phone under a name through the phone's own signed calls. */
    void admit(const QString &name = u"kitchenpad"_qs)
    {
        // A fresh key is made on every call, so calling admit twice registers a second key for the
        // same mac.
        key = makeDeviceKey().value();
        Pocket pocket;
        pocket.devicePrivate = key.devicePrivate;
        pocket.devicePublic = key.devicePublic;
        installDeviceKey(pocket);
        // The join comes first because a setup for a mac that never joined is refused with 403
        // (see the cases in RefusesWhatThePhoneDidNotSign).
        ASSERT_TRUE(call({.path = u"/api/join"_qs, .method = u"POST"_qs, .body = QJsonObject{{u"mac"_qs, mac}}}).ok());
        auto admitted = call({.path = u"/api/phone/setup"_qs,
                              .method = u"POST"_qs,
                              .body = QJsonObject{{u"mac"_qs, mac}, {u"name"_qs, name}, {u"public"_qs, key.devicePublic}}});
        ASSERT_TRUE(admitted.ok()) << admitted.error().description().toStdString();
        ASSERT_EQ(admitted->value(u"admitted"), u"yes"_qs);
    }

    // Fills in the computer's door and, when the request names none, the fixture's mac, then
    // blocks on the coroutine with QCoro::waitFor.
    Result<QJsonObject> call(ComputerRequest request)
    {
        request.door = computer.door();
        if (request.mac.isEmpty())
            request.mac = mac;
        return QCoro::waitFor(callComputer(network, std::move(request)));
    }

    /** A request exactly as written, for what the phone's own code would never send. */
    RawAnswer raw(const QByteArray &method, const QString &target, const QString &cookieMac, const QByteArray &body = {})
    {
        // The whole target, path and query, is appended to the door exactly as given.
        QNetworkRequest request(QUrl(computer.door() + target));
        // HTTP/2 is turned off, so the request goes out as plain HTTP/1.1.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // An empty cookieMac sends no Cookie header at all, which the "no cookie" case relies on.
        if (!cookieMac.isEmpty())
            request.setRawHeader("Cookie", "ngmac=" + cookieMac.toUtf8());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // sendCustomRequest takes the method verbatim, so GET and POST both go through here.
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local event loop runs until the reply finishes, which makes this call synchronous.
        loop.exec();
        // deleteLater only takes effect once control is back in an event loop, so the reply can
        // still be read on the next line.
        reply->deleteLater();
        // A body that is not a JSON object parses to an empty object, so object stays empty for
        // non-JSON answers.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    }

    /** A note body signed by the given key texts for the given mac. */
    QJsonObject signedNote(const QString &text, const DeviceKeyTexts &by, const QString &forMac = mac, const Clock &clock = systemClock())
    {
        // The pocket holds only the key texts; usableDeviceKey builds the signing key from them
        // and is dereferenced without a check.
        Pocket pocket;
        pocket.devicePrivate = by.devicePrivate;
        pocket.devicePublic = by.devicePublic;
        // The action is "notes" and the text is the only signed value; the clock sets the nonce's
        // seconds, which lets a test backdate it.
        const auto signature = signRequest(u"notes"_qs, forMac, {text}, *usableDeviceKey(pocket), systemRandom(), clock);
        // The body carries the signed text together with the nonce, signature and public key, so
        // changing any of them afterwards breaks the signature.
        return {{u"mac"_qs, forMac}, {u"text"_qs, text}, {u"nonce"_qs, signature->nonce}, {u"sig"_qs, signature->signature},
                {u"public"_qs, signature->publicKey}};
    }

    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

    // Started in SetUp; each TEST_F therefore works against a running computer.
    HouseholdComputer computer;
    QNetworkAccessManager network;
    // Holds the key from the latest admit, and signedNote signs with it by default.
    DeviceKeyTexts key;
};

TEST_F(Household, RefusesWhatThePhoneDidNotSign)
{
    // The phone must be registered first, so every refusal below comes from the request itself and
    // not from an unknown phone.
    admit();
    const DeviceKeyTexts stranger = makeDeviceKey().value();
    // 600 seconds before now gives a nonce ten minutes old while everything else about the request
    // is valid.
    const FixedClock tenMinutesAgo(QDateTime::currentSecsSinceEpoch() - 600);
    // good is the valid baseline; most cases change exactly one thing in it.
    const QJsonObject good = signedNote(u"Bought milk"_qs, key);
    const QString otherMac = u"aa:bb:cc:dd:ee:ff"_qs;

    struct Case {
        const char *what;
        QByteArray method;
        QString target;
        QString cookie;
        QJsonObject body;
    };
    // Takes the body by value and overwrites one key, so good itself never changes between cases.
    auto with = [](QJsonObject body, const char16_t *key, const QJsonValue &value) {
        body.insert(QStringView(key), value);
        return body;
    };
    QJsonObject unsignedNote{{u"mac"_qs, mac}, {u"text"_qs, u"Bought milk"_qs}};
    // Each case must get 403 with a non-empty error text.
    const QList<Case> cases = {
        {"unsigned", "POST", u"/api/notes"_qs, mac, unsignedNote},
        {"tampered signature", "POST", u"/api/notes"_qs, mac, with(good, u"sig", tampered(good[u"sig"].toString()))},
        {"text changed after signing", "POST", u"/api/notes"_qs, mac, with(good, u"text", u"Bought wine"_qs)},
        {"high S", "POST", u"/api/notes"_qs, mac, with(good, u"sig", highS(good[u"sig"].toString()))},
        {"a key the phone never registered", "POST", u"/api/notes"_qs, mac, signedNote(u"Bought milk"_qs, stranger)},
        {"a nonce ten minutes old", "POST", u"/api/notes"_qs, mac, signedNote(u"Bought milk"_qs, key, mac, tenMinutesAgo)},
        {"no cookie", "POST", u"/api/notes"_qs, QString(), good},
        {"a phone that never registered", "POST", u"/api/notes"_qs, otherMac, signedNote(u"Bought milk"_qs, stranger, otherMac)},
        {"a registration without a join", "POST", u"/api/phone/setup"_qs, otherMac,
         QJsonObject{{u"mac"_qs, otherMac}, {u"name"_qs, u"intruder"_qs}, {u"public"_qs, stranger.devicePublic}}},
        {"an unsigned person key", "GET", u"/api/person-key?name=Ann&mac="_qs + mac, mac, {}},
        {"an unsigned shares list", "GET", u"/api/shares?mac="_qs + mac, mac, {}},
        {"the carry of a phone that never registered", "GET", u"/api/phone/carry?mac="_qs + otherMac, otherMac, {}},
    };
    for (const Case &c : cases) {
        // Bodyless cases (the GETs) go out with no body and no Content-Type.
        const RawAnswer answer = raw(c.method, c.target, c.cookie, c.body.isEmpty() ? QByteArray() : json(c.body));
        EXPECT_EQ(answer.status, 403) << c.what;
        EXPECT_FALSE(answer.object[u"error"].toString().isEmpty()) << c.what;
    }
    // Two notes existed before any request, so a count of 2 means none of the refused notes was
    // stored.
    EXPECT_TRUE(computer.notes().toVariantList().size() == 2) << "only the household's own notes";
    // Only the admitted mac is a phone, so the registration without a join stored nothing.
    EXPECT_EQ(computer.phones().keys(), QStringList{mac});

    // The untouched request goes through once; the same bytes again are a replay.
    EXPECT_EQ(raw("POST", u"/api/notes"_qs, mac, json(good)).status, 200);
    // The identical bytes carry the same nonce, and a nonce is accepted once, so this second send
    // is refused.
    const RawAnswer replay = raw("POST", u"/api/notes"_qs, mac, json(good));
    EXPECT_EQ(replay.status, 403);
    EXPECT_FALSE(replay.object[u"error"].toString().isEmpty());
    // Exactly one note was added, the single accepted send.
    ASSERT_EQ(computer.notes().size(), 3);
    // The note records the phone's registered name, not anything from the request body.
    EXPECT_EQ(computer.notes().last()[u"name"], u"kitchenpad"_qs);
}

TEST_F(Household, ANewKeyReplacesTheOldOne)
{
    admit();
    const DeviceKeyTexts old = key;
    // Joining and setting up again for the same mac with a new key replaces the stored public key.
    admit(); // a fresh key, registered for the same mac
    EXPECT_EQ(computer.phones()[mac][u"public"], key.devicePublic);
    // Once replaced, the old key's signature is refused even though it was valid before.
    EXPECT_EQ(raw("POST", u"/api/notes"_qs, mac, json(signedNote(u"old key"_qs, old))).status, 403);
    EXPECT_EQ(raw("POST", u"/api/notes"_qs, mac, json(signedNote(u"new key"_qs, key))).status, 200);
}

// After each unreadable body the computer still answers: the signed call at the end checks that it
// keeps serving.
TEST_F(Household, AnswersWhatItCannotReadWith400AndGoesOn)
{
    admit();
    struct Case {
        const char *what;
        QString path;
        QByteArray body;
    };
    // Each body fails at a different stage: JSON parsing, top-level type, a missing field, a field
    // of the wrong type, or a missing mac.
    const QList<Case> cases = {
        {"broken JSON", u"/api/ask"_qs, "{\"question\": \"dinner?\""},
        {"a list instead of an object", u"/api/join"_qs, "[]"},
        {"no question", u"/api/ask"_qs, R"({"history":[]})"},
        {"history not a list", u"/api/ask"_qs, R"({"question":"dinner?","history":"none"})"},
        {"no mac to join with", u"/api/join"_qs, "{}"},
    };
    for (const Case &c : cases) {
        // The cookie carries a registered mac, so a 400 here is about the body and not about the
        // phone.
        const RawAnswer answer = raw("POST", c.path, mac, c.body);
        EXPECT_EQ(answer.status, 400) << c.what;
        EXPECT_FALSE(answer.object[u"error"].toString().isEmpty()) << c.what;
    }

    // A correctly signed note without its text is missing a key, not a signature.
    auto note = call({.path = u"/api/notes"_qs, .method = u"POST"_qs, .body = QJsonObject{{u"mac"_qs, mac}}});
    // This note is correctly signed but has no text, so the failure must name the missing key
    // rather than the signature.
    ASSERT_FALSE(note.ok());
    EXPECT_EQ(note.error().description(), u"A note needs its \"text\"."_qs);

    // A signed GET after all the bad requests shows the computer is still running.
    auto radio = call({.path = u"/api/radio/status"_qs});
    ASSERT_TRUE(radio.ok()) << radio.error().description().toStdString();
    EXPECT_FALSE(radio->value(u"station").toString().isEmpty());
}

TEST_F(Household, MessagesTravelSealed)
{
    admit();
    // The phone's raw scalar opens boxes sealed to its public key later in this test.
    const SecretBytes raw = SecretBytes::fromByteArray(*decodeBase64(key.devicePrivate));

    // 1. The phone seals to the member's confirmed key; the computer opens it with the member's.
    auto ann = call({.path = u"/api/person-key?name=Ann&mac="_qs + mac, .action = u"person-key"_qs, .values = {u"Ann"_qs}});
    // The confirmed public key of Ann comes back in "public".
    ASSERT_TRUE(ann.ok()) << ann.error().description().toStdString();
    const QString text = u"Back at six, I'll bring bread."_qs;
    // The box is sealed to Ann's key, and copy to the phone's own key, so the phone can later read
    // what it sent.
    const auto box = sealForPerson(ann->value(u"public").toString(), text);
    const auto copy = sealForPerson(key.devicePublic, text);
    ASSERT_TRUE(box.ok() && copy.ok());
    // The recipient is written "ann" here but is recorded as "Ann" in the check below.
    auto sent = call({.path = u"/api/send"_qs,
                      .method = u"POST"_qs,
                      .body = QJsonObject{{u"mac"_qs, mac}, {u"to"_qs, u"ann"_qs}, {u"box"_qs, *box}, {u"copy"_qs, *copy}}});
    ASSERT_TRUE(sent.ok()) << sent.error().description().toStdString();
    // sends() shows what the computer did with each send, including the text it opened with Ann's
    // key.
    const QJsonArray sends = computer.sends();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends[0][u"openedText"], text);
    // "from" is the phone's registered name, set by admit.
    EXPECT_EQ(sends[0][u"from"], u"kitchenpad"_qs);
    EXPECT_EQ(sends[0][u"to"], u"Ann"_qs);

    // 2. The carry holds boxes, never plain text the phone sealed: the phone reads its own copy.
    auto carry = call({.path = u"/api/phone/carry?mac="_qs + mac});
    // The carry lists the household messages this phone can see.
    ASSERT_TRUE(carry.ok()) << carry.error().description().toStdString();
    QStringList opened;
    QStringList plain;
    // A row with non-empty text travels in plain; any other row must open with the phone's scalar.
    for (const QJsonValue &row : carry->value(u"messages").toArray()) {
        const QJsonObject message = row.toObject();
        if (!message[u"text"].toString().isEmpty()) {
            plain.append(message[u"text"].toString());
            continue;
        }
        // raw here is the local scalar, which hides the fixture's raw method inside this test.
        auto read = openSealed(raw.span(), message[u"box"].toString());
        // If the box is for someone else, as with the phone's own sends, the copy sealed to the
        // phone is tried next.
        if (!read)
            read = openSealed(raw.span(), message[u"copy"].toString());
        ASSERT_TRUE(read.ok()) << "a sealed message the phone cannot open, from " << message[u"from_name"].toString().toStdString();
        opened.append(*read);
    }
    EXPECT_TRUE(opened.contains(text));
    EXPECT_TRUE(opened.contains(u"Dinner at seven? I'm making soup."_qs)) << "a member's message sealed to the phone's key";
    // Plain rows exist, but the phone's sealed text must never show up among them.
    EXPECT_FALSE(plain.isEmpty()) << "some household messages travel as plain text";
    EXPECT_FALSE(plain.contains(text));

    // 3. A member whose key changed no longer opens what was sealed to the old one.
    const QString renewed = computer.changeMemberKey(u"Ann"_qs);
    // The computer gives Ann a new key and returns its public text.
    ASSERT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, ann->value(u"public").toString());
    // The old public key is still a valid P-256 key, so sealing to it succeeds on the phone's
    // side.
    const auto stale = sealForPerson(ann->value(u"public").toString(), text);
    ASSERT_TRUE(stale.ok());
    // The computer accepts the send even though it cannot open the box.
    ASSERT_TRUE(call({.path = u"/api/send"_qs, .method = u"POST"_qs, .body = QJsonObject{{u"mac"_qs, mac}, {u"to"_qs, u"Ann"_qs}, {u"box"_qs, *stale}}}).ok());
    ASSERT_EQ(computer.sends().size(), 2);
    // The second send is recorded with opened false, because Ann's new key cannot open a box
    // sealed to the old one.
    EXPECT_FALSE(computer.sends()[1][u"opened"].toBool());
}

TEST(HouseholdControls, AHoldKeyedToAQueryKeepsOnlyTheRequestsCarryingIt)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    QNetworkAccessManager network;
    // Each reply is owned by a unique_ptr and deleted when it goes out of scope.
    const auto ask = [&](const QString &query) {
        return std::unique_ptr<QNetworkReply>(network.get(QNetworkRequest(QUrl(computer.door() + u"/api/directory?q="_qs + query))));
    };
    // The hold matches only requests to this path whose q is exactly garden.
    ASSERT_TRUE(computer.holdWhere(u"/api/directory"_qs, {{u"q"_qs, u"garden"_qs}}));
    const auto garden = ask(u"garden"_qs);
    const auto kitchen = ask(u"kitchen"_qs);

    // The other query is answered while the held one waits.
    ASSERT_TRUE(eventually([&] { return kitchen->isFinished(); }));
    // kitchen does not match the hold, so it is answered while garden still waits.
    EXPECT_EQ(kitchen->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // held counts the requests now waiting behind a hold.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_FALSE(garden->isFinished());
    // Releasing another query lets nothing go.
    ASSERT_TRUE(computer.release(u"/api/directory"_qs, {{u"q"_qs, u"kitchen"_qs}}));
    // Releasing kitchen matches no held request, so the garden request stays held.
    EXPECT_EQ(computer.held(), 1);
    // Nor does a third garden search pass the hold.
    const auto again = ask(u"garden"_qs);
    // A second garden search joins the first, making two held requests.
    ASSERT_TRUE(eventually([&] { return computer.held() == 2; }));

    // Releasing garden lets both held requests go, and the hold itself ends.
    ASSERT_TRUE(computer.release(u"/api/directory"_qs, {{u"q"_qs, u"garden"_qs}}));
    ASSERT_TRUE(eventually([&] { return garden->isFinished() && again->isFinished(); }));
    EXPECT_EQ(garden->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(computer.held(), 0);
    // Released, the hold is over.
    const auto after = ask(u"garden"_qs);
    // The hold is gone, so a later garden search is answered at once and nothing is held.
    EXPECT_TRUE(eventually([&] { return after->isFinished(); }));
    EXPECT_EQ(computer.held(), 0);
    // A query that is not an object of texts is refused.
    EXPECT_TRUE(computer.control("POST", u"hold"_qs, {{u"path"_qs, u"/api/directory"_qs}, {u"query"_qs, 3}}).contains(u"error"_qs));
}

} // namespace
