// SPDX-License-Identifier: MIT
// Passes over the outbox against the reference household computer: notes,
// messages and files sealed to members, remembered keys, overlapping passes
// and what the user keeps while a pass runs.
#include "householdcomputer.h"
#include "householdphone.h"
#include "keys/personbox.h"
#include "outbox/keeponphone.h"
#include "outbox/keptmeanwhile.h"
#include "outbox/outboxgate.h"
#include "outbox/personkeys.h"
#include "outbox/sendoutbox.h"
#include "platform/base64.h"
#include "platform/openssl.h"
#include "sync/carry.h"
#include "sync/refreshcycle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// The phone's MAC address: SetUp registers the phone under it, notesFromPhone filters the
// computer's stored notes by it, and the person-key test expects it verbatim in the query string.
const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");
// These are the signature fields a signed body carries; a test strips them from a body's keys so
// that only the payload fields are compared.
const QStringList signatureKeys = {u"nonce"_qs, u"public"_qs, u"sig"_qs};

// Builds an outbox note with an id from newItemId; a note has no "to", only its text.
OutItem note(const QString &text)
{
    return {.id = newItemId(), .kind = outKind::note, .text = text};
}

OutItem message(const QString &to, const QString &text)
{
    return {.id = newItemId(), .kind = outKind::message, .to = to, .text = text};
}

// Some tests pass an empty name; AFileIsSealedToTheMemberAlone shows the computer then records the
// share as note.txt.
OutItem file(const QString &to, const QString &text, const QString &name)
{
    return {.id = newItemId(), .kind = outKind::file, .to = to, .text = text, .name = name};
}

// The ids keep the items' order, so comparing two id lists checks both which items remain and in
// what order.
QStringList ids(const QList<OutItem> &items)
{
    QStringList out;
    for (const OutItem &item : items)
        out.append(item.id);
    return out;
}

// Compares every field, including both trust flags, so a test can check that a failed item comes
// back unchanged or differs only in keyChanged.
bool sameItem(const OutItem &a, const OutItem &b)
{
    return a.id == b.id && a.kind == b.kind && a.to == b.to && a.text == b.text && a.name == b.name && a.trustNewKey == b.trustNewKey
           && a.keyChanged == b.keyChanged;
}

/** A pass through the gate, then the refresh, as the screens run them. */
QCoro::Task<Pocket> passAndRefresh(QNetworkAccessManager &network, OutboxGate &gate, Pocket pocket)
{
    // The pocket the gate hands back is passed straight to refreshCopy, so the result holds the
    // computer's rows as they are after the sends.
    Pocket passed = co_await gate.sendPending(network, std::move(pocket));
    co_return co_await refreshCopy(network, std::move(passed));
}

/** A P-384 public key in DER SubjectPublicKeyInfo form, as base64. */
QString p384Key()
{
    // This key is valid but on the wrong curve; the malformed-answer test uses it as a person-key
    // reply.
    ossl::PKey key(EVP_EC_gen("P-384"));
    unsigned char *der = nullptr;
    // With *der null, i2d_PUBKEY allocates the buffer itself; the bytes are copied into a
    // QByteArray before OPENSSL_free releases it.
    const int size = i2d_PUBKEY(key.get(), &der);
    const QString text = encodeBase64(QByteArray(reinterpret_cast<const char *>(der), size));
    OPENSSL_free(der);
    return text;
}

// Each test gets its own computer, network manager and gate, so the gate's memory of sent ids
// starts empty.
class OutboxPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        phone = registeredPhone(network, computer.door(), mac, u"Eve"_qs);
        ASSERT_FALSE(phone.devicePublic.isEmpty()) << "the computer did not register the phone";
        // The log length is recorded after registration, so requests() and posted() see only what
        // the phone did afterwards.
        admission = computer.log().size();
    }
    // Clears the device key slot so that a later test does not start with a key this test left
    // there.
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    // Blocks with QCoro::waitFor until the gate's pass completes.
    Pocket pass(Pocket pocket) { return QCoro::waitFor(gate.sendPending(network, std::move(pocket))); }

    // Starts from the registered phone and replaces only the outbox, so the door, mac and device
    // keys stay those from registration.
    Pocket withOutbox(QList<OutItem> items) const
    {
        Pocket pocket = phone;
        pocket.outbox = std::move(items);
        return pocket;
    }

    /** The requests since the phone was admitted, as "METHOD path". */
    QStringList requests()
    {
        QStringList out;
        const QJsonArray log = computer.log();
        // Starting at admission skips the registration requests; each entry becomes e.g. "GET
        // /api/person-key".
        for (qsizetype i = admission; i < log.size(); ++i)
            out.append(log[i][u"method"].toString() + u' ' + log[i][u"path"].toString());
        return out;
    }

    /** The bodies the phone posted to a path since it was admitted. */
    QList<QJsonObject> posted(const QString &path)
    {
        QList<QJsonObject> out;
        const QJsonArray log = computer.log();
        // A body that does not parse as a JSON object yields an empty object, so it still counts
        // toward the list's size.
        for (qsizetype i = admission; i < log.size(); ++i)
            if (log[i][u"path"] == path)
                out.append(QJsonDocument::fromJson(log[i][u"body"].toString().toUtf8()).object());
        return out;
    }

    /** How many times the computer took in each note text from this phone. */
    QMap<QString, int> notesFromPhone()
    {
        // The count is kept per text, so a note sent twice shows up as 2 rather than hiding behind
        // a set.
        QMap<QString, int> out;
        for (const QJsonValue &stored : computer.notes())
            if (stored[u"mac"] == mac)
                ++out[stored[u"text"].toString()];
        return out;
    }

    QString annsKey()
    {
        const auto key = QCoro::waitFor(fetchPersonKey(network, computer.door(), mac, u"Ann"_qs));
        // A failed fetch gives an empty string, which compares unequal to any real key.
        return key ? key.value() : QString();
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    OutboxGate gate;
    Pocket phone;
    qsizetype admission = 0;
};

// Items go in the order a, b, c: the failed key lookup for Zed, the note's post, then the second
// failed lookup, with no send or share in between.
TEST_F(OutboxPass, FailuresStayInOrderAndTheSentAreRemembered)
{
    // Nobody called Zed: the message and the file fail at the key; the note goes.
    const OutItem a = message(u"Zed"_qs, u"hello"_qs), b = note(u"Bins go out tonight"_qs), c = file(u"Zed"_qs, u"list"_qs, {});
    const Pocket result = pass(withOutbox({a, b, c}));

    ASSERT_EQ(ids(result.outbox), ids({a, c}));
    EXPECT_TRUE(sameItem(result.outbox[0], a) && sameItem(result.outbox[1], c)) << "failed items stay unchanged";
    // Only the note's id is recorded as sent; the failed items are not.
    EXPECT_EQ(gate.sent(), QSet<QString>{b.id});
    EXPECT_EQ(notesFromPhone(), (QMap<QString, int>{{b.text, 1}}));
    EXPECT_EQ(requests(), (QStringList{u"GET /api/person-key"_qs, u"POST /api/notes"_qs, u"GET /api/person-key"_qs}));
    // No key is remembered for a name the computer has no key for.
    EXPECT_TRUE(result.personKeys.isEmpty());

    // The note's body is exactly "mac" and "text", signed as the computer wants it.
    const QList<QJsonObject> notes = posted(u"/api/notes"_qs);
    ASSERT_EQ(notes.size(), 1);
    // QJsonObject::keys returns the keys sorted, so this list is alphabetical and not the order of
    // posting.
    EXPECT_EQ(notes[0].keys(), (QStringList{u"mac"_qs, u"nonce"_qs, u"public"_qs, u"sig"_qs, u"text"_qs}));
    EXPECT_EQ(notes[0][u"mac"], mac);
    EXPECT_EQ(notes[0][u"text"], b.text);
}

TEST_F(OutboxPass, ItemsLeaveWithoutARequestTable)
{
    const OutItem sentBefore = note(u"sent by an earlier pass"_qs);
    // This first pass sends the note so the gate remembers its id; admission is then moved past it
    // so each case below must make no request at all.
    ASSERT_TRUE(pass(withOutbox({sentBefore})).outbox.isEmpty());
    admission = computer.log().size();

    // With the door cleared, the gate still drops sentBefore by its remembered id and keeps only
    // the new note.
    Pocket noDoor = withOutbox({sentBefore, note(u"waits for a door"_qs)});
    noDoor.door.clear();
    struct Case {
        const char *what;
        Pocket pocket;
        QStringList left;
    };
    const QList<Case> cases = {
        {"an empty outbox", withOutbox({}), {}},
        {"a kind nothing sends", withOutbox({{.id = newItemId(), .kind = u"poem"_qs, .text = u"roses"_qs}}), {}},
        {"an id an earlier pass sent, from an older copy", withOutbox({sentBefore}), {}},
        {"an empty door: only the ids already sent leave", noDoor, {noDoor.outbox[1].id}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ids(pass(c.pocket).outbox), c.left) << c.what;
        EXPECT_EQ(requests(), QStringList()) << c.what;
    }
    // Without the gate, a pass over a copy without a door hands it back untouched.
    const Pocket untouched = QCoro::waitFor(sendOutbox(network, noDoor));
    EXPECT_EQ(ids(untouched.outbox), ids(noDoor.outbox));
    // Across every pass above, the computer stored that note text once.
    EXPECT_EQ(notesFromPhone().value(sentBefore.text), 1);
}

TEST_F(OutboxPass, FirstMessageRemembersTheKeyAndTheMemberOpensIt)
{
    // keepOnPhone turns the "+ANN " prefix into the item's "to"; the body posted below shows it
    // arriving as "ANN".
    const Pocket kept = *keepOnPhone(phone, placeName::messages, u"+ANN "_qs, u"Dinner at seven?"_qs, {});
    const Pocket result = pass(kept);
    EXPECT_TRUE(result.outbox.isEmpty());
    // The key is remembered under the lowercase name, while the send used "ANN".
    EXPECT_EQ(result.personKeys, (PersonKeys{{u"ann"_qs, annsKey()}}));

    // The member opens the box with her private key; the copy opens with this phone's.
    const QJsonArray sends = computer.sends();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_TRUE(sends[0][u"opened"].toBool());
    EXPECT_EQ(sends[0][u"openedText"], u"Dinner at seven?"_qs);
    // The copy is sealed to the phone's own public key, so the private key from registration opens
    // it.
    const auto raw = decodeBase64(phone.devicePrivate);
    const auto copy = openSealed(bytesOf(*raw), sends[0][u"copy"].toString());
    ASSERT_TRUE(copy.ok()) << copy.error().description().toStdString();
    EXPECT_EQ(copy.value(), u"Dinner at seven?"_qs);

    // "to" goes as stored, capitals and all; the key was asked for under that name, signed.
    const QList<QJsonObject> bodies = posted(u"/api/send"_qs);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies[0][u"to"], u"ANN"_qs);
    EXPECT_EQ(bodies[0].keys(), (QStringList{u"box"_qs, u"copy"_qs, u"mac"_qs, u"nonce"_qs, u"public"_qs, u"sig"_qs, u"to"_qs}));
    // The first logged request after admission is the key lookup, and its target carries name, mac
    // and nonce in that order.
    const QString target = computer.log()[admission][u"target"].toString();
    EXPECT_TRUE(target.startsWith(u"/api/person-key?name=ANN&mac=3e:91:07:c4:5b:d2&nonce="_qs)) << target.toStdString();
}

TEST_F(OutboxPass, NamesHoldingQuerySeparatorsGetTheirKeyAndTheirMessage)
{
    // The names hold &, = and +, which must survive the query string; the check on the decoded
    // name shows the computer read each name whole.
    const QStringList names = {u"R&D"_qs, u"Fish & Chips=1+1"_qs};
    QList<OutItem> items;
    for (const QString &name : names) {
        const QString key = computer.addMember(name);
        ASSERT_FALSE(key.isEmpty()) << name.toStdString();
        // The computer checks the signature over the name it decoded, and answers that member's key.
        const auto fetched = QCoro::waitFor(fetchPersonKey(network, computer.door(), mac, name));
        ASSERT_TRUE(fetched.ok()) << name.toStdString() << ": " << fetched.error().description().toStdString();
        EXPECT_EQ(fetched.value(), key) << name.toStdString();
        EXPECT_EQ(computer.log().last()[u"query"][u"name"].toString(), name);
        items.append(message(name, u"For "_qs + name));
    }

    const Pocket result = pass(withOutbox(items));
    EXPECT_TRUE(result.outbox.isEmpty());
    const QJsonArray sends = computer.sends();
    ASSERT_EQ(sends.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(sends[i][u"to"], names[i]);
        EXPECT_EQ(sends[i][u"openedText"], u"For "_qs + names[i]) << "sealed to the right member's key";
    }
}

TEST_F(OutboxPass, AFileIsSealedToTheMemberAlone)
{
    // The first file has an empty name and the second has a name with spaces; the computer records
    // "note.txt" for the first and keeps the second name unchanged.
    const Pocket result = pass(withOutbox({file(u"Ann"_qs, u"eggs, flour"_qs, {}), file(u"ann"_qs, u"milk"_qs, u" my list "_qs)}));
    EXPECT_TRUE(result.outbox.isEmpty());
    const QJsonArray shares = computer.shares();
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0][u"name"], u"note.txt"_qs);
    EXPECT_EQ(shares[0][u"openedText"], u"eggs, flour"_qs);
    EXPECT_EQ(shares[1][u"name"], u" my list "_qs);
    EXPECT_EQ(shares[1][u"openedText"], u"milk"_qs);
    // Unlike a message body, a share body carries no copy sealed to the phone.
    for (const QJsonObject &body : posted(u"/api/share"_qs))
        EXPECT_FALSE(body.contains(u"copy"));
}

TEST_F(OutboxPass, AChangedKeyStopsTheSendUntilTrusted)
{
    const QString oldKey = annsKey();
    const QString newKey = computer.changeMemberKey(u"Ann"_qs);
    ASSERT_FALSE(newKey.isEmpty());
    ASSERT_NE(newKey, oldKey);
    Pocket pocket = withOutbox({message(u"Ann"_qs, u"are you there?"_qs), message(u"Ben"_qs, u"hi Ben"_qs)});
    // Ann's old key is remembered, so the computer's changed key no longer matches it.
    pocket.personKeys = {{u"ann"_qs, oldKey}};

    // Without trust: nothing sealed or sent to Ann, her old key kept, the item flagged.
    const Pocket stopped = pass(pocket);
    ASSERT_EQ(stopped.outbox.size(), 1);
    OutItem expected = pocket.outbox[0];
    expected.keyChanged = true;
    EXPECT_TRUE(sameItem(stopped.outbox[0], expected));
    EXPECT_EQ(stopped.personKeys.value(u"ann"_qs), oldKey);
    ASSERT_EQ(computer.sends().size(), 1);
    EXPECT_EQ(computer.sends()[0][u"to"], u"Ben"_qs);

    // Another pass without acceptance stops again.
    EXPECT_TRUE(pass(stopped).outbox.first().keyChanged);

    // With trust the new key replaces the old one and the message goes.
    Pocket trusted = stopped;
    // The only change is trustNewKey; the pass then replaces the remembered key and sends.
    trusted.outbox[0].trustNewKey = true;
    const Pocket sent = pass(trusted);
    EXPECT_TRUE(sent.outbox.isEmpty());
    EXPECT_EQ(sent.personKeys.value(u"ann"_qs), newKey);
    ASSERT_EQ(computer.sends().size(), 2);
    EXPECT_EQ(computer.sends()[1][u"openedText"], u"are you there?"_qs);

    // Accepting forgets the key, so the next send remembers whatever the computer gives then.
    const QString newest = computer.changeMemberKey(u"Ann"_qs);
    Pocket again = sent;
    again.outbox = {message(u"Ann"_qs, u"one more"_qs)};
    const Pocket flagged = pass(again);
    ASSERT_TRUE(flagged.outbox.first().keyChanged);
    const Pocket accepted = pass(acceptNewKey(flagged));
    EXPECT_TRUE(accepted.outbox.isEmpty());
    EXPECT_EQ(accepted.personKeys.value(u"ann"_qs), newest);
}

TEST_F(OutboxPass, AFailedSendAfterTheKeyCheckKeepsTheKey)
{
    // The send answers 500 only after the key lookup succeeded, so the fetched key is remembered
    // while the item stays and no id is marked sent.
    ASSERT_TRUE(computer.fail(u"/api/send"_qs, 500, u"The disk is full."_qs));
    const OutItem item = message(u"Ann"_qs, u"hi"_qs);
    const Pocket result = pass(withOutbox({item}));
    ASSERT_EQ(result.outbox.size(), 1);
    EXPECT_TRUE(sameItem(result.outbox[0], item));
    EXPECT_EQ(result.personKeys, (PersonKeys{{u"ann"_qs, annsKey()}}));
    EXPECT_TRUE(gate.sent().isEmpty());
}

TEST_F(OutboxPass, AMessageGoesWithoutCopyWhenItsOwnSealFails)
{
    Pocket pocket = withOutbox({message(u"Ann"_qs, u"no copy"_qs)});
    // The phone's own public key cannot be used, so sealing the copy fails; the message still
    // goes, only without a copy field.
    pocket.devicePublic = u"not a key"_qs;
    EXPECT_TRUE(pass(pocket).outbox.isEmpty());
    const QList<QJsonObject> bodies = posted(u"/api/send"_qs);
    ASSERT_EQ(bodies.size(), 1);
    QStringList keys = bodies[0].keys();
    for (const QString &key : signatureKeys)
        keys.removeOne(key);
    EXPECT_EQ(keys, (QStringList{u"box"_qs, u"mac"_qs, u"to"_qs}));
    EXPECT_EQ(computer.sends()[0][u"openedText"], u"no copy"_qs);
}

TEST_F(OutboxPass, AKeyAnswerThatIsNoUsableKeyLeavesTheItemWaiting)
{
    // Changes the lowest bit of the last byte of Ann's DER-encoded key; the case below labels this
    // "a point off the curve".
    QByteArray offCurve = *decodeBase64(annsKey());
    offCurve[offCurve.size() - 1] = char(offCurve.back() ^ 0x01);
    const QList<std::pair<const char *, QByteArray>> answers = {
        {"a number", R"({"public":7})"},
        {"no key at all", R"({"ok":"yes"})"},
        {"an empty key", R"({"public":""})"},
        {"not base64", R"({"public":"not a key!"})"},
        {"base64 that is no DER key", R"({"public":"aGVsbG8gd29ybGQ="})"},
        {"a point off the curve", QJsonDocument(QJsonObject{{u"public"_qs, encodeBase64(offCurve)}}).toJson()},
        {"a key of another curve", QJsonDocument(QJsonObject{{u"public"_qs, p384Key()}}).toJson()},
        {"a huge key text", QJsonDocument(QJsonObject{{u"public"_qs, QString(4 << 20, u'A')}}).toJson()},
        {"not JSON", "public key: AAAA"},
    };
    // For each bad answer, both the message and the file stay unchanged, and the remembered key
    // for cleo is neither dropped nor joined by a new one.
    for (const auto &[what, answer] : answers) {
        ASSERT_TRUE(computer.malformed(u"/api/person-key"_qs, answer)) << what;
        Pocket pocket = withOutbox({message(u"Ann"_qs, u"hi"_qs), file(u"Ben"_qs, u"list"_qs, {})});
        pocket.personKeys = {{u"cleo"_qs, u"CLEO"_qs}};
        const Pocket result = pass(pocket);
        ASSERT_EQ(result.outbox.size(), 2) << what;
        EXPECT_TRUE(sameItem(result.outbox[0], pocket.outbox[0]) && sameItem(result.outbox[1], pocket.outbox[1])) << what;
        EXPECT_EQ(result.personKeys, pocket.personKeys) << what;
        // Resetting the computer between cases gives each malformed answer a fresh start.
        ASSERT_TRUE(computer.reset());
    }
    EXPECT_TRUE(computer.sends().isEmpty());
    EXPECT_TRUE(computer.shares().isEmpty());
    EXPECT_FALSE(requests().contains(u"POST /api/send"_qs));
}

TEST_F(OutboxPass, AMegabyteTextSealsAndSends)
{
    QString text;
    // The loop stops once the UTF-16 length reaches 1 << 20 = 1,048,576; each line's ü, ß and ü
    // take two bytes each in UTF-8, so after trimmed drops the last newline the UTF-8 size still
    // exceeds 1 << 20.
    for (int line = 0; text.size() < (1 << 20); ++line)
        text += u"Grüße aus der Küche, line %1.\n"_qs.arg(line);
    text = text.trimmed();
    ASSERT_GT(text.toUtf8().size(), 1 << 20);
    const Pocket result = pass(withOutbox({message(u"Ann"_qs, text)}));
    EXPECT_TRUE(result.outbox.isEmpty());
    const QJsonArray sends = computer.sends();
    ASSERT_EQ(sends.size(), 1);
    // A plain comparison keeps a failure from printing both megabyte texts.
    EXPECT_TRUE(sends[0][u"openedText"] == text) << "the member's text differs";
}

TEST_F(OutboxPass, OverlappingPassesSendEachItemOnce)
{
    // Slow notes keep the first pass on the network while the second starts.
    ASSERT_TRUE(computer.delay(u"/api/notes"_qs, 60));
    Pocket first = withOutbox({note(u"one"_qs), message(u"Ann"_qs, u"two"_qs), note(u"three"_qs), file(u"Ben"_qs, u"four"_qs, {})});
    Pocket second = first;
    second.outbox.append(note(u"kept later"_qs));

    // Three passes start before any finishes: the second holds one extra note, and the third
    // repeats the first pocket.
    auto firstPass = gate.sendPending(network, first);
    ASSERT_TRUE(gate.passRunning());
    auto secondPass = gate.sendPending(network, second);
    auto thirdPass = gate.sendPending(network, first);
    EXPECT_TRUE(QCoro::waitFor(firstPass).outbox.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(secondPass).outbox.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(thirdPass).outbox.isEmpty());

    // Each note arrives exactly once, including the one only the second pass held.
    EXPECT_EQ(notesFromPhone(), (QMap<QString, int>{{u"one"_qs, 1}, {u"three"_qs, 1}, {u"kept later"_qs, 1}}));
    EXPECT_EQ(computer.sends().size(), 1);
    EXPECT_EQ(computer.shares().size(), 1);
    // Five distinct ids were sent: the four shared items plus "kept later".
    EXPECT_EQ(gate.sent().size(), 5);
    EXPECT_FALSE(gate.passRunning());
}

TEST_F(OutboxPass, ANoteKeptDuringAPassSurvivesIntoTheSavedCopy)
{
    // The delay keeps the pass running while the user keeps more items.
    ASSERT_TRUE(computer.delay(u"/api/notes"_qs, 150));
    const Pocket handed = *keepOnPhone(phone, placeName::notes, {}, u"Bins go out tonight"_qs, {});
    auto running = passAndRefresh(network, gate, handed);
    ASSERT_TRUE(gate.passRunning());

    // While the pass is on the network the user keeps a note and a message.
    Pocket current = *keepOnPhone(handed, placeName::notes, {}, u"Milk"_qs, {});
    current = *keepOnPhone(current, placeName::messages, u"Ann"_qs, u"Home at six"_qs, {});
    const Pocket result = QCoro::waitFor(running);
    ASSERT_TRUE(result.outbox.isEmpty());

    // Merges from the handed copy, the pass's result and the copy the user edited meanwhile; only
    // the items kept during the pass remain to send.
    const Pocket saved = mergeKeptMeanwhile(handed, result, current);
    ASSERT_EQ(saved.outbox.size(), 2);
    EXPECT_TRUE(sameItem(saved.outbox[0], current.outbox[1]));
    EXPECT_TRUE(sameItem(saved.outbox[1], current.outbox[2]));
    ASSERT_FALSE(saved.notes.isEmpty());
    EXPECT_EQ(saved.notes[0].text, u"Milk"_qs);
    // Rows kept during the pass carry pendingMark until the computer returns them.
    EXPECT_EQ(saved.notes[0].time, pendingMark);
    ASSERT_FALSE(saved.messages.isEmpty());
    EXPECT_EQ(saved.messages[0].text, u"Home at six"_qs);
    EXPECT_EQ(saved.messages[0].time, pendingMark);
    int bins = 0;
    for (const NoteRow &row : saved.notes)
        if (row.text == u"Bins go out tonight")
            bins += row.time != pendingMark ? 1 : 100;
    EXPECT_EQ(bins, 1) << "the sent note is the computer's row, once";

    // The next pass sends only what was kept meanwhile.
    EXPECT_TRUE(pass(saved).outbox.isEmpty());
    EXPECT_EQ(notesFromPhone(), (QMap<QString, int>{{u"Bins go out tonight"_qs, 1}, {u"Milk"_qs, 1}}));
    ASSERT_EQ(computer.sends().size(), 1);
    EXPECT_EQ(computer.sends()[0][u"openedText"], u"Home at six"_qs);
}

} // namespace
