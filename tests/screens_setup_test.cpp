// SPDX-License-Identifier: MIT
// The first-run screen's view model against the reference household computer,
// found through a Wi-Fi whose gateway is that computer on loopback.
#include "copy/vault.h"
#include "home/phonehome.h"
#include "link/findcomputer.h"
#include "screens/setupscreen.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the order here matters: the vault needs the store and
// the preferences, the home needs the vault, and the screen needs the home, the vault, the network
// and the Wi-Fi's discovery.
class Setup : public ::testing::Test
{
protected:
    // The test stops here if the reference computer's process did not start.
    void SetUp() override { ASSERT_COMPUTER_STARTED(computer); }
    // Waits for any sealing of the copy to finish before the members it writes through are
    // destroyed.
    void TearDown() override { home.sealQueue().waitUntilSettled(); }

    /** The six words the computer itself shows. */
    QStringList computerWords()
    {
        // Asks the computer directly at its door, without the Wi-Fi search, and blocks until the
        // answer comes. A failed probe gives an empty list, which the callers' size checks then
        // catch.
        const auto found = QCoro::waitFor(probeComputer(network, computer.door(), QString()));
        return found ? found->words : QStringList();
    }

    void searchAndWait()
    {
        screen.search();
        // An ASSERT here returns only from this helper, so a search that never ends still lets the
        // calling test go on.
        ASSERT_TRUE(eventually([&] { return !screen.busy(); }));
    }

    void fillForm()
    {
        // The words are confirmed first, so that the form is in the state that admitting needs.
        screen.confirmWords();
        screen.setName(QStringLiteral("Kitchen Pad"));
        screen.setPass(QStringLiteral("a long passcode"));
        screen.setAgain(QStringLiteral("a long passcode"));
    }

    /** Requests to this method and path, by the computer's log. */
    qsizetype requests(const char *method, const char *path)
    {
        qsizetype count = 0;
        for (const auto &entry : computer.log()) {
            const QJsonObject request = entry.toObject();
            // A request counts only when both its method and its path match; each match adds the
            // bool as 1.
            count += request.value(u"method").toString() == QLatin1String(method) && request.value(u"path").toString() == QLatin1String(path);
        }
        return count;
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    PhoneHome home{vault};
    HouseholdWifi wifi{network};
    SetupScreen screen{home, vault, network, wifi.discovery()};
};

TEST_F(Setup, SearchesWithTheComputerOffThenOn)
{
    EXPECT_EQ(screen.note(), u"Looking for the computer on this Wi-Fi.");
    // With wifi.computer empty, the search finds nothing, and the screen keeps no door.
    searchAndWait();
    EXPECT_EQ(screen.note(), u"The computer has to be on, and on this Wi-Fi, to admit this phone.");
    EXPECT_TRUE(screen.door().isEmpty());
    EXPECT_EQ(screen.lookTitle(), u"Look again");

    // Setting the Wi-Fi's computer to the reference computer's door makes the search find it.
    wifi.computer = computer.door();
    screen.search();
    // The title and the note are read right after search(), while it is still busy.
    EXPECT_EQ(screen.lookTitle(), u"Looking…");
    EXPECT_EQ(screen.note(), u"Looking for the computer on this Wi-Fi.");
    ASSERT_TRUE(eventually([&] { return !screen.busy(); }));
    EXPECT_EQ(screen.note(), u"Read the six words on the computer. Join only if they are the same.");
    EXPECT_EQ(screen.door(), computer.door());
    const QStringList words = computerWords();
    ASSERT_EQ(words.size(), 6);
    EXPECT_EQ(screen.words(), words);
    // The words line joins the six words with two spaces between them.
    EXPECT_EQ(screen.wordsLine(), words.join(QStringLiteral("  ")));
    EXPECT_FALSE(screen.confirmed());
}

TEST_F(Setup, LookingAgainAfterConfirmingGoesBackToTheWords)
{
    wifi.computer = computer.door();
    searchAndWait();
    fillForm();
    ASSERT_TRUE(screen.confirmed());

    searchAndWait();
    // A new search clears the confirmation even when it finds the same computer, but the typed
    // name and passcode stay.
    EXPECT_FALSE(screen.confirmed());
    EXPECT_EQ(screen.door(), computer.door());
    // What was typed stays across searches.
    EXPECT_EQ(screen.name(), u"Kitchen Pad");
    EXPECT_EQ(screen.pass(), u"a long passcode");

    // With the computer gone from the Wi-Fi, the search clears the door and the words too.
    wifi.computer.clear();
    searchAndWait();
    EXPECT_TRUE(screen.door().isEmpty());
    EXPECT_TRUE(screen.words().isEmpty());
    EXPECT_FALSE(screen.confirmed());
}

TEST_F(Setup, ARefusalKeepsTheScreenWithTheComputersText)
{
    wifi.computer = computer.door();
    searchAndWait();
    fillForm();
    // The computer answers the setup request with 403 and this text, which the screen must show as
    // its note.
    ASSERT_TRUE(computer.fail(QStringLiteral("/api/phone/setup"), 403, QStringLiteral("This household has room for no more phones.")));

    screen.admitPhone();
    // admitPhone sets busy and the admitting texts at once, before any answer arrives.
    EXPECT_TRUE(screen.busy());
    EXPECT_EQ(screen.admitTitle(), u"Admitting this phone…");
    EXPECT_EQ(screen.note(), u"The computer is admitting this phone.");
    ASSERT_TRUE(eventually([&] { return !screen.busy(); }));

    EXPECT_EQ(screen.note(), u"This household has room for no more phones.");
    EXPECT_EQ(screen.admitTitle(), u"Set up this phone");
    EXPECT_TRUE(screen.confirmed());
    // After the refusal the home stays on Setup and the vault is still not set up.
    EXPECT_EQ(home.screen(), PhoneHome::Screen::Setup);
    EXPECT_FALSE(vault.isSetUp());
    // What was typed stays for the next try.
    EXPECT_EQ(screen.name(), u"Kitchen Pad");
    EXPECT_EQ(screen.pass(), u"a long passcode");
    EXPECT_EQ(screen.again(), u"a long passcode");

    // The next press, the computer willing, admits the phone with it.
    ASSERT_TRUE(computer.reset());
    screen.admitPhone();
    ASSERT_TRUE(eventually([&] { return home.screen() == PhoneHome::Screen::Tabs; }));
    EXPECT_EQ(home.passcode(), u"a long passcode");
    EXPECT_EQ(computer.phones().size(), 1);
}

TEST_F(Setup, AFormProblemIsReportedWithoutAnyRequest)
{
    wifi.computer = computer.door();
    searchAndWait();
    fillForm();
    // The trailing space makes the second passcode differ from the first, so the form check fails
    // before anything is sent; the log size taken next shows no request was made.
    screen.setAgain(QStringLiteral("a long passcode "));
    const qsizetype before = computer.log().size();

    screen.admitPhone();
    ASSERT_TRUE(eventually([&] { return !screen.busy(); }));
    EXPECT_EQ(screen.note(), u"Type the same passcode twice.");
    EXPECT_EQ(computer.log().size(), before);
}

TEST_F(Setup, AdmissionHandsTheCopyToTheHomeOnline)
{
    wifi.computer = computer.door();
    searchAndWait();
    fillForm();

    // The computer keeps the join waiting, so that the presses below come while it is out.
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/join")));
    screen.admitPhone();
    screen.admitPhone(); // a second press while admitting does nothing
    // One held request shows that the join has reached the computer.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_TRUE(screen.busy());
    screen.admitPhone(); // nor does one while the computer has the join
    ASSERT_TRUE(computer.release(QStringLiteral("/api/join")));
    ASSERT_TRUE(eventually([&] { return home.screen() == PhoneHome::Screen::Tabs; }));
    // Lets any stray sealing and queued events run out before the requests are counted, so an
    // extra request would show.
    home.sealQueue().waitUntilSettled();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("POST", "/api/join"), 1);
    EXPECT_EQ(requests("POST", "/api/phone/setup"), 1);

    EXPECT_TRUE(home.online());
    EXPECT_TRUE(home.locked());
    EXPECT_EQ(home.passcode(), u"a long passcode");
    ASSERT_TRUE(home.pocket().has_value());
    // The typed name "Kitchen Pad" comes back in the copy as "kitchenpad".
    EXPECT_EQ(home.pocket()->name, u"kitchenpad");
    EXPECT_EQ(home.pocket()->door, computer.door());
    EXPECT_EQ(computer.phones().size(), 1);
    // The sealed copy opens with the passcode typed at setup.
    EXPECT_TRUE(vault.openVault(QStringLiteral("a long passcode")).ok());
    // The screen lets the passcode go once the home holds it.
    EXPECT_TRUE(screen.pass().isEmpty());
}

} // namespace
