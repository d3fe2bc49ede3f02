// SPDX-License-Identifier: MIT
// The tabs' online state: the watcher on a virtual clock, the user's look, and
// what the user keeps meanwhile, against the reference household computer.
#include "copy/vault.h"
#include "home/phonehome.h"
#include "link/findcomputer.h"
#include "outbox/keeponphone.h"
#include "outbox/outboxgate.h"
#include "screens/pagerows.h"
#include "screens/tabscreen.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

enum class Computer { On, Off, Silent };

class Tabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"));
        ASSERT_FALSE(phone.devicePublic.isEmpty());
        const auto found = QCoro::waitFor(probeComputer(network, computer.door(), QString()));
        ASSERT_TRUE(found.has_value());
        phone.sealPublic = found->publicKey;
        home.onOpen(phone, QStringLiteral("a long passcode"));
    }

    void TearDown() override
    {
        // Nothing may still be on the network when the computer and the network manager go.
        tabs.stop();
        EXPECT_TRUE(eventually([&] { return tabs.idle(); }));
        home.sealQueue().waitUntilSettled();
    }

    void set(Computer state)
    {
        ASSERT_TRUE(computer.reset());
        wifi.computer = state == Computer::Off ? QString() : computer.door();
        if (state == Computer::Silent)
            ASSERT_TRUE(computer.silent());
    }

    /** Starts the watcher and waits for its first turn, which runs at once, to end. */
    void startWatcher()
    {
        tabs.start();
        ASSERT_TRUE(eventually([&] { return sleeper.sleeping(); }));
    }

    /** Ends the watcher's sleep and waits for the next turn to end. */
    void nextTurn()
    {
        const qsizetype ended = sleeper.slept.size();
        sleeper.wake();
        ASSERT_TRUE(eventually([&] { return sleeper.slept.size() > ended && sleeper.sleeping(); }));
    }

    qsizetype carries() { return carriesOn(computer); }

    static qsizetype carriesOn(HouseholdComputer &at)
    {
        qsizetype count = 0;
        for (const auto &request : at.log())
            count += request.toObject().value(u"path").toString() == u"/api/phone/carry";
        return count;
    }

    void keepNote(const QString &text)
    {
        auto kept = keepOnPhone(*home.pocket(), QStringLiteral("Notes"), QString(), text, QString());
        ASSERT_TRUE(kept.has_value());
        openCopy.save(std::move(*kept));
    }

    qsizetype notesOnComputer(const QString &text) { return notesOn(computer, text); }

    static qsizetype notesOn(HouseholdComputer &at, const QString &text)
    {
        qsizetype count = 0;
        for (const auto &note : at.notes())
            count += note.toObject().value(u"text").toString() == text;
        return count;
    }

    /** The computer's own key, kept so that the same computer can be started again elsewhere. */
    QString sealKeyFile() const { return keys.filePath(QStringLiteral("household.key")); }

    QTemporaryDir keys;
    HouseholdComputer computer{{QStringLiteral("--seal-key"), sealKeyFile()}};
    QNetworkAccessManager network;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    PhoneHome home{vault};
    HouseholdWifi wifi{network};
    VirtualClock clock;
    SteppedSleeper sleeper{clock};
    OutboxGate gate;
    OpenCopy openCopy{home, network, gate};
    TabScreen tabs{{.copy = openCopy, .discovery = wifi.discovery(), .clock = clock, .sleeper = sleeper}};
};

TEST(TabTexts, StatusRows)
{
    EXPECT_EQ(tabText::platformStatus(0), u"Platform on this phone");
    EXPECT_EQ(tabText::platformStatus(2), u"Platform on this phone · 2 still waiting");
    EXPECT_EQ(tabText::offStatus(0), u"Computer off · copy on this phone");
    EXPECT_EQ(tabText::offStatus(2), u"Computer off · 2 waiting");
}

TEST_F(Tabs, TheWatcherFollowsTheComputer)
{
    struct Step {
        Computer computer;
        /** A note kept before the turn; empty for none. */
        QString keep;
        bool online;
        QString status;
        bool refreshes;
        std::chrono::milliseconds sleepsAfter;
    };
    const QString platform = QStringLiteral("Platform on this phone");
    const QString off = QStringLiteral("Computer off · copy on this phone");
    const Step steps[] = {
        {Computer::Off, {}, false, off, false, 20s},    // Opening → Offline
        // Offline stays, status unchanged: the note now waiting would show in a status written anew.
        {Computer::Off, QStringLiteral("bread"), false, off, false, 20s},
        {Computer::On, {}, true, platform, true, 12s},  // Offline → Online after the refresh, the note sent
        {Computer::On, {}, true, platform, false, 12s}, // the same computer within a minute: nothing done
        {Computer::Silent, {}, false, off, false, 20s}, // Online → Offline
        {Computer::On, {}, true, platform, true, 12s},
        {Computer::Off, {}, false, off, false, 20s},
    };
    EXPECT_EQ(tabs.status(), u"Opening the copy on this phone");

    bool started = false;
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index++);
        set(step.computer);
        if (!step.keep.isEmpty())
            keepNote(step.keep);
        const qsizetype before = carries();
        if (!started) {
            startWatcher();
            started = true;
        } else {
            nextTurn();
        }
        EXPECT_EQ(tabs.online(), step.online);
        EXPECT_EQ(tabs.status(), step.status);
        EXPECT_EQ(carries() - before, step.refreshes ? 1 : 0);
        EXPECT_EQ(sleeper.slept.last(), step.sleepsAfter);
    }
    EXPECT_EQ(notesOnComputer(QStringLiteral("bread")), 1);
}

TEST_F(Tabs, StatusCountsWhatWaits)
{
    keepNote(QStringLiteral("first"));
    keepNote(QStringLiteral("second"));
    set(Computer::Off);
    startWatcher();
    EXPECT_EQ(tabs.status(), u"Computer off · 2 waiting");
    EXPECT_EQ(tabs.waitingCount(), 2);

    // The computer refuses notes for now: both stay waiting after the refresh.
    set(Computer::On);
    ASSERT_TRUE(computer.fail(QStringLiteral("/api/notes"), 500));
    nextTurn();
    EXPECT_TRUE(tabs.online());
    EXPECT_EQ(tabs.status(), u"Platform on this phone · 2 still waiting");
}

TEST_F(Tabs, RefreshesAtMostOnceAMinuteWhileNothingWaits)
{
    set(Computer::On);
    startWatcher();
    for (int turn = 1; turn < 25; ++turn)
        nextTurn();
    // 25 turns 12 seconds apart span 288 seconds: a refresh at the start and one each time a minute has passed.
    EXPECT_EQ(carries(), 5);
    EXPECT_TRUE(tabs.online());
}

TEST_F(Tabs, ANoteKeptDuringAWatcherRefreshSurvivesAndGoesOutNext)
{
    set(Computer::On);
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/phone/carry")));
    tabs.start();
    // The first turn is waiting on the carry when the user keeps a note.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_EQ(carries(), 1);
    EXPECT_FALSE(sleeper.sleeping());
    EXPECT_FALSE(tabs.online()) << "the watcher sets online only once its refresh is saved";
    const int revision = tabs.revision();
    keepNote(QStringLiteral("milk and eggs"));
    ASSERT_TRUE(computer.release(QStringLiteral("/api/phone/carry")));
    ASSERT_TRUE(eventually([&] { return sleeper.sleeping(); }));
    EXPECT_EQ(tabs.revision(), revision + 1) << "only the keep saved";

    // The refreshed copy came from an older snapshot: dropped, the note kept.
    ASSERT_EQ(home.pocket()->outbox.size(), 1);
    EXPECT_EQ(home.pocket()->notes.first().text, u"milk and eggs");
    EXPECT_EQ(notesOnComputer(QStringLiteral("milk and eggs")), 0);

    ASSERT_TRUE(computer.reset());
    nextTurn();
    EXPECT_TRUE(home.pocket()->outbox.isEmpty());
    EXPECT_EQ(notesOnComputer(QStringLiteral("milk and eggs")), 1);
    EXPECT_EQ(tabs.status(), u"Platform on this phone");
    EXPECT_NE(home.pocket()->notes.first().time, u"on this phone");
}

TEST_F(Tabs, ANoteKeptDuringTheUsersLookSurvives)
{
    set(Computer::On);
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/phone/carry")));
    tabs.look();
    EXPECT_EQ(tabs.status(), u"Looking on this Wi-Fi");
    EXPECT_EQ(tabs.lookTitle(), u"Looking…");
    // The look has found the computer and waits on its refresh when the user keeps a note.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_TRUE(tabs.online());
    EXPECT_TRUE(tabs.busy());
    EXPECT_TRUE(home.pocket()->outbox.isEmpty());
    keepNote(QStringLiteral("call the plumber"));
    ASSERT_TRUE(computer.release(QStringLiteral("/api/phone/carry")));
    ASSERT_TRUE(eventually([&] { return !tabs.busy(); }));

    ASSERT_EQ(home.pocket()->outbox.size(), 1);
    EXPECT_EQ(home.pocket()->notes.first().text, u"call the plumber");
    EXPECT_EQ(tabs.status(), u"Platform on this phone · 1 still waiting");
    // The sealed copy holds the note too.
    ASSERT_TRUE(eventually([&] { return home.sealQueue().idle(); }));
    const auto sealed = vault.openVault(QStringLiteral("a long passcode"));
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->outbox.size(), 1);
}

TEST_F(Tabs, TheUsersLookWinsOverAWatcherTurnInFlight)
{
    set(Computer::Off);
    startWatcher();
    set(Computer::On);
    // Only the watcher's refresh is held: the look's own goes through.
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/phone/carry"), 1));
    sleeper.wake();
    // The watcher is on the network when the user presses the button.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_EQ(carries(), 1);
    EXPECT_FALSE(sleeper.sleeping());
    EXPECT_FALSE(tabs.online());
    const int revision = tabs.revision();
    tabs.look();
    // The look ends first, its refresh saved; then the watcher's answer comes, too late to stand.
    ASSERT_TRUE(eventually([&] { return !tabs.busy(); }));
    EXPECT_EQ(carries(), 2);
    EXPECT_EQ(tabs.revision(), revision + 2);
    EXPECT_FALSE(sleeper.sleeping()) << "the watcher still waits on its refresh";
    ASSERT_TRUE(computer.release(QStringLiteral("/api/phone/carry")));
    ASSERT_TRUE(eventually([&] { return !tabs.busy() && sleeper.sleeping(); }));

    // One raise for the look, one for its save: the watcher's refresh did not stand.
    EXPECT_EQ(tabs.revision(), revision + 2);
    EXPECT_TRUE(tabs.online());
    EXPECT_EQ(tabs.status(), u"Platform on this phone");
}

TEST_F(Tabs, TheWatcherEndsWhenTheTabsLeave)
{
    set(Computer::Off);
    startWatcher();
    ASSERT_TRUE(tabs.watching());
    ASSERT_FALSE(tabs.idle());
    tabs.stop();
    const qsizetype probes = wifi.probes;
    const qsizetype sleeps = sleeper.slept.size();
    ASSERT_TRUE(eventually([&] { return !sleeper.sleeping(); }));
    EXPECT_FALSE(tabs.watching());
    // The watcher's loop has returned, not only been let go of.
    EXPECT_TRUE(eventually([&] { return tabs.idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(wifi.probes, probes);
    EXPECT_EQ(sleeper.slept.size(), sleeps);

    // Stopped while a turn is on the network: the turn ends with its answer, which changes nothing, and no sleep follows.
    set(Computer::On);
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/phone/carry")));
    tabs.start();
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    ASSERT_TRUE(tabs.watching());
    const int revision = tabs.revision();
    tabs.stop();
    EXPECT_FALSE(tabs.watching());
    EXPECT_FALSE(tabs.idle()) << "the turn still waits on the computer";
    ASSERT_TRUE(computer.release(QStringLiteral("/api/phone/carry")));
    EXPECT_TRUE(eventually([&] { return tabs.idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sleeper.slept.size(), sleeps);
    EXPECT_FALSE(sleeper.sleeping());
    EXPECT_EQ(tabs.revision(), revision);
    EXPECT_FALSE(tabs.online());
}

TEST_F(Tabs, OpeningAPlatformPageNeedsTheComputer)
{
    tabs.onOpen(QStringLiteral("games/chess"));
    EXPECT_EQ(tabs.platformPath(), u"/directory");

    home.setOnline(true);
    tabs.setSection(2);
    tabs.showSavedCopy();
    tabs.onOpen(QStringLiteral("games/chess"));
    EXPECT_EQ(tabs.platformPath(), u"/games/chess");
    EXPECT_EQ(tabs.section(), 0);
    EXPECT_FALSE(tabs.showingCopy());
    EXPECT_EQ(tabs.homeTabTitle(), u"Orbin");
    EXPECT_TRUE(tabs.platformShown());

    tabs.showSavedCopy();
    EXPECT_EQ(tabs.homeTabTitle(), u"Copy");
    EXPECT_FALSE(tabs.platformShown());
    tabs.showPlatform();
    EXPECT_EQ(tabs.platformPath(), u"/directory");
    EXPECT_TRUE(tabs.platformShown());
    tabs.onOpen(QString());
    EXPECT_EQ(tabs.platformPath(), u"/directory");
}

TEST_F(Tabs, TheListTitleTakesTheNameWithOnePlus)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("+ann"), QStringLiteral("+\u2068ann\u2069")},
        {QStringLiteral("a+n+n"), QStringLiteral("+\u2068ann\u2069")},
        {QString(), QStringLiteral("OrbinHaveN")},
        // Not empty: the plus alone, as a note's name of plus signs reads.
        {QStringLiteral("++"), QStringLiteral("+\u2068\u2069")},
    };
    for (const auto &[name, title] : cases) {
        Pocket pocket = *home.pocket();
        pocket.name = name;
        openCopy.save(pocket);
        EXPECT_EQ(tabs.listTitle(), title) << name.toStdString();
        // The title follows the rows' rule for a name, where the name is not empty.
        if (!name.isEmpty())
            EXPECT_EQ(tabs.listTitle(), noteHeading({.name = name})) << name.toStdString();
    }
}

TEST_F(Tabs, TheWatcherFollowsTheComputerToANewAddress)
{
    set(Computer::On);
    startWatcher();
    ASSERT_TRUE(tabs.online());
    ASSERT_EQ(home.pocket()->door, computer.door());
    const QString oldDoor = computer.door();

    // The same computer (its key, its words, the phone it admitted) now
    // answers at another address of the Wi-Fi; the old address stays on the
    // machine, so a request still sent there would show in its log.
    HouseholdComputer moved{{QStringLiteral("--seal-key"), sealKeyFile(), QStringLiteral("--listen"), QStringLiteral("127.0.0.2")}};
    ASSERT_COMPUTER_STARTED(moved);
    ASSERT_NE(moved.door(), oldDoor);
    ASSERT_TRUE(admitPhoneAt(network, moved.door(), *home.pocket()).ok());
    wifi.computer = moved.door();
    const qsizetype oldRequests = computer.log().size();
    wifi.probed.clear();

    // Within the minute: only the new address makes this refresh due.
    nextTurn();
    ASSERT_GE(wifi.probed.size(), 2);
    EXPECT_EQ(wifi.probed.first(), oldDoor) << "the remembered door is asked first";
    EXPECT_TRUE(wifi.probed.contains(HouseholdWifi::gateway)) << "then the search";
    EXPECT_EQ(home.pocket()->door, moved.door());
    EXPECT_TRUE(tabs.online());
    EXPECT_EQ(tabs.status(), u"Platform on this phone");
    EXPECT_EQ(carriesOn(moved), 1);
    // The sealed copy remembers the new door too.
    home.sealQueue().waitUntilSettled();
    const auto sealed = vault.openVault(QStringLiteral("a long passcode"));
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->door, moved.door());

    // From now on the new door is asked first, and answers: no search.
    keepNote(QStringLiteral("fetch the parcel"));
    wifi.probed.clear();
    nextTurn();
    EXPECT_EQ(wifi.probed, QStringList{moved.door()});
    EXPECT_EQ(notesOn(moved, QStringLiteral("fetch the parcel")), 1);
    EXPECT_TRUE(home.pocket()->outbox.isEmpty());
    EXPECT_EQ(computer.log().size(), oldRequests) << "nothing went to the old address after the move";
}

TEST_F(Tabs, AUserLookThatFindsNothingGoesBackToTheList)
{
    struct Case {
        Computer away;
        int waiting;
        QString status;
    };
    const Case cases[] = {
        {Computer::Off, 0, QStringLiteral("Computer off · copy on this phone")},
        {Computer::Silent, 2, QStringLiteral("Computer off · 2 waiting")},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(index++);
        // Online, with the platform on the home tab.
        set(Computer::On);
        tabs.look();
        ASSERT_TRUE(eventually([&] { return !tabs.busy(); }));
        ASSERT_TRUE(tabs.platformShown());
        ASSERT_EQ(tabs.homeTabTitle(), u"Orbin");
        for (int i = 0; i < c.waiting; ++i)
            keepNote(QStringLiteral("note %1").arg(i));

        set(c.away);
        tabs.look();
        const int revision = tabs.revision();
        if (c.away == Computer::Silent) {
            // The silent computer holds the search: a second press while it runs starts nothing.
            EXPECT_TRUE(tabs.busy());
            EXPECT_EQ(tabs.lookTitle(), u"Looking…");
            EXPECT_EQ(tabs.status(), u"Looking on this Wi-Fi");
            tabs.look();
            EXPECT_EQ(tabs.revision(), revision);
        }
        ASSERT_TRUE(eventually([&] { return !tabs.busy(); }));
        EXPECT_FALSE(tabs.online());
        EXPECT_EQ(tabs.status(), c.status);
        EXPECT_FALSE(tabs.platformShown());
        EXPECT_EQ(tabs.homeTabTitle(), u"Copy");
        EXPECT_EQ(tabs.lookTitle(), u"Look for the computer");
        EXPECT_EQ(tabs.waitingCount(), c.waiting);

        // The button works again: the next look finds the computer and sends what waits.
        set(Computer::On);
        tabs.look();
        EXPECT_TRUE(tabs.busy());
        EXPECT_EQ(tabs.revision(), revision + 1);
        ASSERT_TRUE(eventually([&] { return !tabs.busy(); }));
        EXPECT_TRUE(tabs.online());
        EXPECT_TRUE(tabs.platformShown());
        EXPECT_EQ(tabs.status(), u"Platform on this phone");
        EXPECT_TRUE(home.pocket()->outbox.isEmpty());
    }
}

} // namespace
