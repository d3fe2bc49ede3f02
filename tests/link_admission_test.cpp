// SPDX-License-Identifier: MIT
// Admitting the phone: the checks of what was typed, and the whole flow
// against the reference household computer.
#include "copy/secureitems.h"
#include "copy/vault.h"
#include "fakes.h"
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "link/admission.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// One passcode fills both passcode fields of each form, and later opens the sealed vault, so the
// cases match unless one field is changed on purpose.
const QString passcode = QStringLiteral("correct horse 9");
// Exactly six words pass the word check; the "five words" case drops the last one to make it fail.
const QStringList sixWords = {u"amber"_qs, u"kettle"_qs, u"meadow"_qs, u"violin"_qs, u"harbor"_qs, u"tulip"_qs};

// The expected names show how phoneName keeps only lowercase ASCII letters, digits and hyphens,
// and caps the result at 32 characters. For example, "hall-way_1!" becomes "hall-way1", and 40
// 'a's become 32. A name of only accented capitals comes out empty.
TEST(PhoneName, Table)
{
    struct Case {
        QString typed;
        QString name;
    };
    const QList<Case> cases = {
        {u"Kitchen Pad 2"_qs, u"kitchenpad2"_qs},
        {u"\u00C9\u00C0\u00DC"_qs, QString()},
        {u"hall-way_1!"_qs, u"hall-way1"_qs},
        {QString(40, u'a'), QString(32, u'a')},
        {u"Caf\u00e9 T\u00fcr"_qs, u"caftr"_qs},
    };
    // The typed text is streamed after a failed expectation, so a failure shows which case broke.
    for (const Case &c : cases)
        EXPECT_EQ(phoneName(c.typed), c.name) << c.typed.toStdString();
}

// The expected notes show the order of checks: name, then passcode length, then passcodes
// differing, then confirmation, word count and computer key. Only the first problem found is
// reported, so a short name hides a short passcode.
TEST(AdmitForm, ChecksInOrderAndReportsOnlyTheFirst)
{
    // Every field of this form passes; each case below breaks one thing on a copy of it.
    const AdmitForm good{.door = u"http://127.0.0.1:4782"_qs, .words = sixWords, .sealPublic = u"AAAA"_qs, .confirmed = true,
                         .name = u"Kitchen"_qs, .pass = passcode, .again = passcode};
    struct Case {
        const char *what;
        std::function<void(AdmitForm &)> change;
        // An empty optional means the form is acceptable and admitFormProblem returns no note.
        std::optional<QString> note;
    };
    const QList<Case> cases = {
        {"all good", [](AdmitForm &) {}, std::nullopt},
        {"name of accented capitals", [](AdmitForm &f) { f.name = u"\u00C9\u00C0"_qs; }, admissionText::nameTooShort},
        {"short name and short passcode", [](AdmitForm &f) { f.name = u"K"_qs; f.pass = f.again = u"short"_qs; }, admissionText::nameTooShort},
        {"seven characters", [](AdmitForm &f) { f.pass = f.again = u"1234567"_qs; }, admissionText::passcodeTooShort},
        {"eight characters", [](AdmitForm &f) { f.pass = f.again = u"12345678"_qs; }, std::nullopt},
        // Counted as the user sees them: a thumb with its skin tone is one character, not two or four units.
        {"seven emoji with skin tones", [](AdmitForm &f) { f.pass = f.again = QString(u"\U0001F44D\U0001F3FD"_qs).repeated(7); },
         admissionText::passcodeTooShort},
        {"eight emoji with skin tones", [](AdmitForm &f) { f.pass = f.again = QString(u"\U0001F44D\U0001F3FD"_qs).repeated(8); }, std::nullopt},
        {"seven letters with combining accents", [](AdmitForm &f) { f.pass = f.again = u"e\u0301"_qs.repeated(7); },
         admissionText::passcodeTooShort},
        {"trailing space", [](AdmitForm &f) { f.again = passcode + u' '; }, admissionText::passcodesDiffer},
        {"differ and unconfirmed", [](AdmitForm &f) { f.again = u"other passcode"_qs; f.confirmed = false; }, admissionText::passcodesDiffer},
        {"unconfirmed", [](AdmitForm &f) { f.confirmed = false; }, admissionText::matchWords},
        {"five words", [](AdmitForm &f) { f.words.removeLast(); }, admissionText::matchWords},
        {"no computer key", [](AdmitForm &f) { f.sealPublic.clear(); }, admissionText::matchWords},
    };
    // Each case starts again from the good form, so earlier changes don't carry over.
    for (const Case &c : cases) {
        AdmitForm form = good;
        c.change(form);
        EXPECT_EQ(admitFormProblem(form), c.note) << c.what;
    }
}

class Admission : public ::testing::Test
{
protected:
    // Each test talks to a household computer that was started for it, and stops if that fails.
    void SetUp() override { ASSERT_COMPUTER_STARTED(computer); }
    // Clears the stored device key so the next test starts without one. One test checks that the
    // slot stays empty.
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    AdmitForm form() const
    {
        // "computer key" is arbitrary text; the tests only check that it comes back unchanged in
        // the pocket.
        return {.door = computer.door(), .words = sixWords, .sealPublic = u"computer key"_qs, .confirmed = true,
                .name = u"Kitchen Pad 2"_qs, .pass = passcode, .again = passcode};
    }
    // Blocks until the coroutine finishes. It calls admit without a random source, unlike the
    // tests that pass a ScriptedRandom.
    Result<Pocket> admitNow(const AdmitForm &typed) { return QCoro::waitFor(admit(network, vault, typed)); }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    MemoryStore store;
    MemoryPreferences preferences;
    // The vault writes into the fixture's store, so store.writes and failWrites observe and
    // control its writes.
    Vault vault{store, preferences};
};

// Covers the whole successful flow: identifier, registration, refresh, and a sealed copy that
// reopens with the passcode.
TEST_F(Admission, AdmitsRefreshesAndSealsTheFirstCopy)
{
    const auto admitted = admitNow(form());
    ASSERT_TRUE(admitted.ok()) << admitted.error().description().toStdString();
    const Pocket &pocket = admitted.value();

    // The identifier that admission stored under account::link is the key under which the computer
    // lists the phone.
    const QString mac = *vault.items().readSecureItem(account::link);
    EXPECT_EQ(pocket.mac, mac);
    EXPECT_EQ(pocket.door, computer.door());
    EXPECT_EQ(pocket.sealPublic, u"computer key"_qs);
    // The computer knows the phone under the name that was sent, with the key in the copy.
    const QJsonObject registered = computer.phones()[mac].toObject();
    EXPECT_EQ(registered[u"public"].toString(), pocket.devicePublic);
    EXPECT_EQ(deviceKeySlot().read()->publicB64, pocket.devicePublic);
    // Finds the setup request in the computer's log and checks that its body carries the
    // cleaned-up name, not the typed one. If there is more than one setup request, the last one
    // decides.
    bool sentName = false;
    for (const QJsonValue &request : computer.log())
        if (request[u"path"] == u"/api/phone/setup"_qs)
            sentName = request[u"body"].toString().contains(u"\"kitchenpad2\""_qs);
    EXPECT_TRUE(sentName);
    // The carry and the places came in.
    EXPECT_FALSE(pocket.members.isEmpty());
    EXPECT_FALSE(pocket.games.isEmpty());

    // Reopening with the same passcode proves the copy was sealed with it and holds the same key
    // pair and members.
    const auto reopened = vault.openVault(passcode);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(reopened->devicePublic, pocket.devicePublic);
    EXPECT_EQ(reopened->devicePrivate, pocket.devicePrivate);
    EXPECT_EQ(reopened->members.size(), pocket.members.size());
}

TEST_F(Admission, AStoredMacIsReused)
{
    // An identifier stored before admission is used as it is, instead of making a new one.
    ASSERT_TRUE(vault.items().writeSecureItem(account::link, u"0a:1b:2c:3d:4e:5f"_qs));
    const auto admitted = admitNow(form());
    ASSERT_TRUE(admitted.ok());
    EXPECT_EQ(admitted->mac, u"0a:1b:2c:3d:4e:5f"_qs);
    EXPECT_TRUE(computer.phones().contains(u"0a:1b:2c:3d:4e:5f"_qs));
}

TEST_F(Admission, AFailingCarryDoesNotStopIt)
{
    // With the carry refused, admission still succeeds. The pocket has no members but still has
    // games, and it is still sealed.
    ASSERT_TRUE(computer.fail(u"/api/phone/carry"_qs, 500, u"Busy."_qs));
    const auto admitted = admitNow(form());
    ASSERT_TRUE(admitted.ok());
    EXPECT_TRUE(admitted->members.isEmpty());
    EXPECT_FALSE(admitted->games.isEmpty());
    EXPECT_TRUE(vault.openVault(passcode).ok());
}

TEST_F(Admission, RefusalsBecomeTheNote)
{
    struct Case {
        const char *what;
        std::function<bool(HouseholdComputer &)> arrange;
        QString note;
    };
    const QList<Case> cases = {
        {"join refused", [](HouseholdComputer &c) { return c.fail(u"/api/join"_qs, 403, u"Joining is closed."_qs); }, u"Joining is closed."_qs},
        {"registration refused", [](HouseholdComputer &c) { return c.fail(u"/api/phone/setup"_qs, 403, u"Ask the owner first."_qs); },
         u"Ask the owner first."_qs},
        {"not admitted", [](HouseholdComputer &c) { return c.malformed(u"/api/phone/setup"_qs, R"({"admitted":true})"); },
         u"The computer did not admit this phone."_qs},
        {"failing status, no text", [](HouseholdComputer &c) { return c.fail(u"/api/join"_qs, 502); }, u"The computer did not answer."_qs},
    };
    for (const Case &c : cases) {
        // Clears the previous case's arranged failure so each case sees only its own.
        ASSERT_TRUE(computer.reset());
        ASSERT_TRUE(c.arrange(computer)) << c.what;
        const auto admitted = admitNow(form());
        ASSERT_FALSE(admitted.ok()) << c.what;
        EXPECT_EQ(admitted.error().description(), c.note) << c.what;
        // After any refusal the vault is left not set up.
        EXPECT_FALSE(vault.isSetUp()) << c.what;
    }
    // The mac was kept for the next press.
    EXPECT_TRUE(vault.items().readSecureItem(account::link).has_value());
}

TEST_F(Admission, ARandomSourceThatFailsStopsItBeforeAnythingIsStoredOrSent)
{
    // With no stored identifier, the failing random source is hit first when the identifier is
    // made.
    ScriptedRandom broken;
    broken.fail = true;
    const auto admitted = QCoro::waitFor(admit(network, vault, form(), broken));
    ASSERT_FALSE(admitted.ok());
    EXPECT_TRUE(admitted.error().isOrbin());
    EXPECT_EQ(admitted.error().description(), u"This phone could not make its identifier."_qs);
    // Zero store writes shows the failure came before anything was written.
    EXPECT_EQ(store.writes, 0) << "no empty identifier is stored";
    EXPECT_FALSE(vault.items().readSecureItem(account::link).has_value());
    EXPECT_TRUE(computer.log().isEmpty()) << "no join goes out";
    EXPECT_FALSE(vault.isSetUp());
}

TEST_F(Admission, ARandomSourceThatFailsAtTheKeyEndsItWithTheKeysMessage)
{
    // The identifier is there from an earlier press: the device key is the first draw.
    ASSERT_TRUE(vault.items().writeSecureItem(account::link, u"0a:1b:2c:3d:4e:5f"_qs));
    // Counts the write of the pre-stored identifier so only later writes are compared.
    const int writesBefore = store.writes;
    ScriptedRandom broken;
    broken.fail = true;
    const auto admitted = QCoro::waitFor(admit(network, vault, form(), broken));
    ASSERT_FALSE(admitted.ok());
    EXPECT_TRUE(admitted.error().isOrbin());
    EXPECT_EQ(admitted.error().description(), u"This phone could not make its key."_qs);
    EXPECT_EQ(store.writes, writesBefore);
    EXPECT_TRUE(computer.log().isEmpty()) << "no join goes out";
    // The device key slot stays empty when making the key fails.
    EXPECT_FALSE(deviceKeySlot().read().has_value());
    EXPECT_FALSE(vault.isSetUp());
}

TEST_F(Admission, ASealThatFailsGivesTheLockText)
{
    ScriptedRandom broken;
    broken.fail = true;
    // Shares the fixture's store and preferences, but uses a random source that always fails.
    Vault brokenVault{store, preferences, broken};
    struct Case {
        const char *what;
        Vault &vault;
        bool refuseWrites;
    };
    const QList<Case> cases = {
        {"the store refuses the record", vault, true},
        {"the random source fails at sealing", brokenVault, false},
    };
    // An identifier from an earlier press: the seal is the first thing to need the store or the random source.
    ASSERT_TRUE(vault.items().writeSecureItem(account::link, u"0a:1b:2c:3d:4e:5f"_qs));
    for (const Case &c : cases) {
        // Writes are refused only during this one admission and are restored right after, before
        // the checks.
        store.failWrites = c.refuseWrites;
        const auto admitted = QCoro::waitFor(admit(network, c.vault, form()));
        store.failWrites = false;
        ASSERT_FALSE(admitted.ok()) << c.what;
        EXPECT_TRUE(admitted.error().isOrbin()) << c.what;
        EXPECT_EQ(admitted.error().description(), u"This phone could not lock its copy."_qs) << c.what;
        // The seal comes after registration, so the computer already holds the mac even though the
        // phone failed to lock its copy.
        EXPECT_TRUE(computer.phones().contains(u"0a:1b:2c:3d:4e:5f"_qs)) << c.what << ": the computer had admitted it";
        // Read through the fixture vault, which shares the store with the broken one.
        EXPECT_FALSE(vault.isSetUp()) << c.what;
    }
}

TEST_F(Admission, AnUnreachableComputerGivesTheTransportsDescription)
{
    // A port that was free a moment ago: nothing answers there.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe leaves that port with no
    // listener.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    AdmitForm typed = form();
    typed.door = u"http://127.0.0.1:%1"_qs.arg(closedPort);
    const auto admitted = admitNow(typed);
    ASSERT_FALSE(admitted.ok());
    // The text comes from the network layer, so only its presence is checked.
    EXPECT_FALSE(admitted.error().description().isEmpty());
    // Transport failures are not Orbin errors, which sets them apart from the phone's own failures
    // above.
    EXPECT_FALSE(admitted.error().isOrbin()) << admitted.error().description().toStdString();
}

} // namespace
