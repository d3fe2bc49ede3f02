// SPDX-License-Identifier: MIT
// The composer and the waiting items: what each page lets the user write,
// keeping with the computer off and on, accepting a changed key, and what the
// user does while a send runs, against the reference household computer.
#include "copy/pocketform.h"
#include "copy/vault.h"
#include "home/phonehome.h"
#include "link/findcomputer.h"
#include "outbox/keeponphone.h"
#include "outbox/outboxgate.h"
#include "outbox/personkeys.h"
#include "screens/closeguard.h"
#include "screens/opencopy.h"
#include "screens/pagecomposer.h"
#include "screens/roompagemodel.h"
#include "screens/sendandrefresh.h"
#include "screens/tabscreen.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include <QJsonObject>
#include <QWindow>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString passcode = QStringLiteral("a long passcode");

/** A place page as QML makes it: the page's model over the tabs, and its composer. */
struct Page {
    Page(OpenCopy &copy, TabScreen &tabs, const QString &place)
    {
        model.setCopy(&copy);
        model.setTabs(&tabs);
        model.setPlace(place);
        composer.setPage(&model);
        composer.setCopy(&copy);
    }
    RoomPageModel model;
    PageComposer composer;
};

class Composer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        bo = computer.addMember(QStringLiteral("bo"));
        ASSERT_FALSE(bo.isEmpty());
        Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("ann"));
        ASSERT_FALSE(phone.devicePublic.isEmpty());
        const auto found = QCoro::waitFor(probeComputer(network, computer.door(), QString()));
        ASSERT_TRUE(found.has_value());
        phone.sealPublic = found->publicKey;
        home.onOpen(phone, passcode);
        admissionRequests = apiRequests();
    }

    void TearDown() override
    {
        // Nothing may still be on the network when the computer and the network manager go.
        EXPECT_TRUE(eventually([&] { return !gate.passRunning(); }));
        home.sealQueue().waitUntilSettled();
    }

    std::unique_ptr<Page> open(const QString &place) { return std::make_unique<Page>(openCopy, tabs, place); }

    const Pocket &copy() const { return *home.pocket(); }

    /** The open copy with nothing written on the phone yet. */
    Pocket emptyOutbox() const
    {
        Pocket pocket = copy();
        pocket.outbox.clear();
        pocket.notes.clear();
        pocket.messages.clear();
        return pocket;
    }

    /** A message for bo that an earlier pass stopped at bo's changed key. */
    static OutItem flaggedFor(const QString &to)
    {
        OutItem item{.id = newItemId(), .kind = outKind::message, .to = to, .text = u"before the change"_qs};
        item.keyChanged = true;
        return item;
    }

    /** Requests the phone made to this method and path, by the computer's log. */
    qsizetype requests(const char *method, const char *path)
    {
        qsizetype count = 0;
        for (const auto &entry : computer.log()) {
            const QJsonObject request = entry.toObject();
            count += request.value(u"method").toString() == QLatin1String(method) && request.value(u"path").toString() == QLatin1String(path);
        }
        return count;
    }

    qsizetype apiRequests()
    {
        qsizetype count = 0;
        for (const auto &entry : computer.log())
            count += entry.toObject().value(u"path").toString().startsWith(u"/api/");
        return count;
    }

    template<typename Rows>
    static qsizetype countText(const Rows &rows, const QString &text)
    {
        return std::count_if(rows.cbegin(), rows.cend(), [&](const auto &row) { return row.text == text; });
    }

    static qsizetype countJson(const QJsonArray &rows, const QString &text)
    {
        return std::count_if(rows.cbegin(), rows.cend(), [&](const auto &row) { return row.toObject().value(u"text").toString() == text; });
    }

    /** Waits until every send the composers started has saved. */
    static bool settled(std::initializer_list<const Page *> pages)
    {
        return eventually([&] {
            return std::all_of(pages.begin(), pages.end(), [](const Page *page) { return page->composer.sendsInFlight() == 0; });
        });
    }

    HouseholdComputer computer;
    qsizetype admissionRequests = 0;
    QString bo; // the member's key on the computer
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

TEST(ComposerTexts, OutcomeOfASend)
{
    const OutItem waiting{.id = u"1"_qs, .kind = u"note"_qs, .text = u"x"_qs};
    OutItem flagged{.id = u"2"_qs, .kind = u"message"_qs, .to = u"bo"_qs, .text = u"y"_qs};
    flagged.keyChanged = true;
    EXPECT_EQ(sendOutcome({}), u"Sent.");
    EXPECT_EQ(sendOutcome({waiting, waiting}), u"2 still waiting on this phone.");
    EXPECT_EQ(sendOutcome({flagged}), u"That device's key changed. Accept it only if you expected that.");
    EXPECT_EQ(sendOutcome({waiting, waiting, flagged}), u"That device's key changed. Accept it only if you expected that.");
}

struct RefusedCase {
    QString place;
    QString to;
    QString text;
};

TEST_F(Composer, ARefusedKeepDoesNothingAtAll)
{
    const RefusedCase cases[] = {
        {u"Notes"_qs, QString(), u"  \n "_qs},
        {u"Messages"_qs, QString(), u"hello"_qs},
        {u"Messages"_qs, u" + "_qs, u"hello"_qs},
        {u"Messages"_qs, u"bo"_qs, u"\n"_qs},
        {u"Files"_qs, QString(), u"the plan"_qs},
        // Keeping belongs to the three composer pages only.
        {u"People"_qs, u"bo"_qs, u"hello"_qs},
    };
    for (const bool online : {false, true}) {
        home.setOnline(online);
        for (const RefusedCase &c : cases) {
            SCOPED_TRACE((c.place + u' ' + c.to + u'|' + c.text + (online ? u" online"_qs : u" offline"_qs)).toStdString());
            const auto page = open(c.place);
            page->model.setBanner(u"an earlier notice"_qs);
            page->composer.setTo(c.to);
            page->composer.setText(c.text);
            const QJsonObject before = encodePocket(copy());
            const int revision = tabs.revision();

            page->composer.keep();
            EXPECT_EQ(encodePocket(copy()), before);
            EXPECT_EQ(tabs.revision(), revision);
            EXPECT_EQ(page->model.banner(), u"an earlier notice");
            EXPECT_EQ(page->composer.to(), c.to);
            EXPECT_EQ(page->composer.text(), c.text);
            EXPECT_EQ(page->composer.fileName(), u"note.txt");
            EXPECT_EQ(page->composer.sendsInFlight(), 0);
        }
    }
    EXPECT_EQ(apiRequests(), admissionRequests);
}

struct KeptCase {
    QString place;
    QString to;
    QString fileName;
    QString kind;
    QString waitingLine; // on the Files page
};

TEST_F(Composer, KeepingOfflineSavesClearsTheTextAndSays)
{
    const KeptCase cases[] = {
        {u"Notes"_qs, QString(), u"note.txt"_qs, u"note"_qs, QString()},
        {u"Messages"_qs, u"+bo "_qs, u"note.txt"_qs, u"message"_qs, QString()},
        {u"Files"_qs, u"bo"_qs, u"note.txt"_qs, u"file"_qs, u"\u2068note.txt\u2069 is waiting on this phone."_qs},
        // A cleared File name keeps the file as note.txt all the same.
        {u"Files"_qs, u"bo"_qs, QString(), u"file"_qs, u"\u2068note.txt\u2069 is waiting on this phone."_qs},
        {u"Files"_qs, u"bo"_qs, u" plan.txt "_qs, u"file"_qs, u"\u2068 plan.txt \u2069 is waiting on this phone."_qs},
    };
    for (const KeptCase &c : cases) {
        SCOPED_TRACE((c.place + u' ' + c.fileName).toStdString());
        openCopy.save(emptyOutbox());
        const auto page = open(c.place);
        page->composer.setTo(c.to);
        page->composer.setFileName(c.fileName);
        page->composer.setText(u"  milk and eggs\n"_qs);
        const int revision = tabs.revision();

        page->composer.keep();
        EXPECT_EQ(tabs.revision(), revision + 1);
        EXPECT_EQ(page->model.banner(), u"Kept on this phone.");
        EXPECT_TRUE(page->composer.text().isEmpty());
        EXPECT_EQ(page->composer.to(), c.to);
        EXPECT_EQ(page->composer.fileName(), c.fileName);
        EXPECT_EQ(page->composer.sendsInFlight(), 0);
        ASSERT_EQ(copy().outbox.size(), 1);
        EXPECT_EQ(copy().outbox.first().kind, c.kind);
        EXPECT_EQ(copy().outbox.first().text, u"milk and eggs");
        if (c.kind == u"note") {
            EXPECT_EQ(copy().notes.first().text, u"milk and eggs");
            EXPECT_EQ(copy().notes.first().time, u"on this phone");
            EXPECT_EQ(page->model.rows().first().line, u"milk and eggs");
        }
        if (c.kind == u"message")
            EXPECT_EQ(copy().messages.first().to, u"bo");
        EXPECT_EQ(page->model.waitingFiles(), c.waitingLine.isEmpty() ? QStringList() : QStringList{c.waitingLine});
        EXPECT_EQ(page->model.emptyText().isEmpty(), true);
    }
    EXPECT_EQ(apiRequests(), admissionRequests);
    // The last keep is in the sealed copy too.
    home.sealQueue().waitUntilSettled();
    const auto sealed = vault.openVault(passcode);
    ASSERT_TRUE(sealed.ok());
    ASSERT_EQ(sealed->outbox.size(), 1);
    EXPECT_EQ(sealed->outbox.first().id, copy().outbox.first().id);
}

struct SendCase {
    const char *name;
    QString failing;        // a path the computer refuses
    bool otherKeyForBo;     // the phone remembers a key for bo that is not bo's
    QList<OutItem> waiting; // already in the outbox
    QString place;
    QString to;
    QString banner;
    qsizetype left;
};

TEST_F(Composer, KeepingOnlineSendsAndSaysWhatBecameOfIt)
{
    const QString cy = computer.addMember(QStringLiteral("cy"));
    ASSERT_FALSE(cy.isEmpty());
    const OutItem note{.id = newItemId(), .kind = outKind::note, .text = u"an older note"_qs};
    const OutItem message{.id = newItemId(), .kind = outKind::message, .to = u"bo"_qs, .text = u"an older message"_qs};
    const SendCase cases[] = {
        {"all sent", QString(), false, {note}, u"Notes"_qs, QString(), u"Sent."_qs, 0},
        {"two left", u"/api/send"_qs, false, {message}, u"Messages"_qs, u"bo"_qs, u"2 still waiting on this phone."_qs, 2},
        {"one left", u"/api/share"_qs, false, {note}, u"Files"_qs, u"bo"_qs, u"1 still waiting on this phone."_qs, 1},
        {"a changed key, whatever the count", u"/api/notes"_qs, true, {note, note}, u"Messages"_qs, u"bo"_qs,
         u"That device's key changed. Accept it only if you expected that."_qs, 3},
    };
    home.setOnline(true);
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(computer.reset());
        if (!c.failing.isEmpty())
            ASSERT_TRUE(computer.fail(c.failing, 500, u"Not now."_qs));
        Pocket start = emptyOutbox();
        start.personKeys.clear();
        if (c.otherKeyForBo)
            start.personKeys.insert(personKeyName(u"bo"_qs), cy);
        // Each case's items are new to the gate.
        for (OutItem item : c.waiting) {
            item.id = newItemId();
            start.outbox.append(item);
        }
        openCopy.save(start);
        const auto page = open(c.place);
        const auto people = open(u"People"_qs);
        EXPECT_FALSE(people->composer.keyChanged());
        page->composer.setTo(c.to);
        page->composer.setText(u"the bins go out tonight"_qs);

        page->composer.keep();
        EXPECT_TRUE(page->composer.text().isEmpty());
        EXPECT_TRUE(page->model.banner().isEmpty()); // the send speaks when it ends
        ASSERT_TRUE(settled({page.get()}));
        EXPECT_EQ(page->model.banner(), c.banner);
        EXPECT_EQ(copy().outbox.size(), c.left);
        // The Accept button shows on every page while an item is flagged, and only then.
        EXPECT_EQ(people->composer.keyChanged(), c.otherKeyForBo);
        EXPECT_EQ(page->composer.keyChanged(), c.otherKeyForBo);
    }
}

TEST_F(Composer, AcceptingOfflineClearsTheFlagsQuietly)
{
    const QString cy = computer.addMember(QStringLiteral("cy"));
    Pocket start = emptyOutbox();
    start.personKeys = {{u"bo"_qs, cy}, {u"cy"_qs, cy}};
    const OutItem flagged = flaggedFor(u"+Bo "_qs);
    const OutItem other{.id = newItemId(), .kind = outKind::message, .to = u"bo"_qs, .text = u"not flagged"_qs};
    start.outbox = {flagged, other};
    openCopy.save(start);
    const auto people = open(u"People"_qs);
    const auto messages = open(u"Messages"_qs);
    ASSERT_TRUE(people->composer.keyChanged());
    ASSERT_TRUE(messages->composer.keyChanged());
    const int revision = tabs.revision();

    people->composer.acceptKey();
    EXPECT_EQ(tabs.revision(), revision + 1);
    EXPECT_FALSE(people->composer.keyChanged());
    EXPECT_FALSE(messages->composer.keyChanged());
    EXPECT_TRUE(people->model.banner().isEmpty());
    EXPECT_EQ(people->composer.sendsInFlight(), 0);
    ASSERT_EQ(copy().outbox.size(), 2);
    EXPECT_FALSE(copy().outbox[0].keyChanged);
    EXPECT_TRUE(copy().outbox[0].trustNewKey);
    EXPECT_FALSE(copy().outbox[1].keyChanged);
    EXPECT_FALSE(copy().outbox[1].trustNewKey);
    EXPECT_FALSE(copy().personKeys.contains(u"bo"_qs));
    EXPECT_TRUE(copy().personKeys.contains(u"cy"_qs));
    EXPECT_EQ(apiRequests(), admissionRequests);
}

TEST_F(Composer, WhatTheUserDoesDuringASlowSendStaysAndNothingGoesOutTwice)
{
    // An earlier pass stopped a message at bo's changed key.
    const QString oldKey = bo;
    const QString newKey = computer.changeMemberKey(QStringLiteral("bo"));
    ASSERT_FALSE(newKey.isEmpty());
    Pocket start = emptyOutbox();
    start.personKeys = {{u"bo"_qs, oldKey}};
    start.outbox = {flaggedFor(u"bo"_qs)};
    openCopy.save(start);
    home.setOnline(true);
    // The computer keeps each note's answer until the test lets it go.
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/notes")));
    const auto notes = open(u"Notes"_qs);
    const auto messages = open(u"Messages"_qs);
    const auto keep = [&](const QString &text) {
        notes->composer.setText(text);
        notes->composer.keep();
    };

    // While the first send is on its way with its note, the user keeps a
    // second note and accepts bo's new key (with the computer gone for a
    // moment, so neither starts a send of its own), and a question is answered.
    keep(u"first note"_qs);
    ASSERT_TRUE(eventually([&] { return requests("POST", "/api/notes") == 1 && computer.held() == 1; }));
    EXPECT_EQ(notes->composer.sendsInFlight(), 1);
    EXPECT_EQ(countJson(computer.notes(), u"first note"_qs), 0) << "the computer has not taken it yet";
    EXPECT_EQ(copy().outbox.size(), 2);
    home.setOnline(false);
    keep(u"second note"_qs);
    messages->composer.acceptKey();
    Pocket asked = copy();
    asked.ask.append({.role = u"user"_qs, .content = u"when are the bins?"_qs});
    asked.ask.append({.role = u"assistant"_qs, .content = u"tonight"_qs});
    openCopy.save(asked);
    home.setOnline(true);
    EXPECT_EQ(notes->composer.sendsInFlight(), 1);
    EXPECT_EQ(computer.held(), 1) << "all of that happened while the first note was out";
    ASSERT_TRUE(computer.release(QStringLiteral("/api/notes")));

    ASSERT_TRUE(settled({notes.get()}));
    EXPECT_EQ(notes->model.banner(), u"2 still waiting on this phone.");
    ASSERT_EQ(copy().outbox.size(), 2);
    EXPECT_EQ(copy().outbox[0].to, u"bo");
    EXPECT_TRUE(copy().outbox[0].trustNewKey);
    EXPECT_FALSE(copy().outbox[0].keyChanged);
    EXPECT_EQ(copy().outbox[1].text, u"second note");
    EXPECT_FALSE(copy().personKeys.contains(u"bo"_qs));
    EXPECT_FALSE(messages->composer.keyChanged());
    EXPECT_EQ(countText(copy().notes, u"first note"_qs), 1);
    EXPECT_EQ(copy().notes.first().text, u"second note");
    EXPECT_EQ(copy().notes.first().time, u"on this phone");
    ASSERT_EQ(copy().ask.size(), 2);
    EXPECT_EQ(copy().ask.last().content, u"tonight");

    // Two more keeps, the second while the first one's send is still out:
    // the sends overlap, yet each item reaches the computer once.
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/notes")));
    keep(u"third note"_qs);
    ASSERT_TRUE(eventually([&] { return requests("POST", "/api/notes") == 2 && computer.held() == 1; }));
    EXPECT_EQ(notes->composer.sendsInFlight(), 1);
    keep(u"fourth note"_qs);
    EXPECT_EQ(notes->composer.sendsInFlight(), 2);
    EXPECT_EQ(computer.held(), 1);
    ASSERT_TRUE(computer.release(QStringLiteral("/api/notes")));
    ASSERT_TRUE(settled({notes.get()}));
    EXPECT_EQ(notes->model.banner(), u"Sent.");
    EXPECT_TRUE(copy().outbox.isEmpty());
    EXPECT_EQ(copy().personKeys.value(u"bo"_qs), newKey);
    for (const QString &text : {u"first note"_qs, u"second note"_qs, u"third note"_qs, u"fourth note"_qs}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(countText(copy().notes, text), 1);
        EXPECT_EQ(countJson(computer.notes(), text), 1);
    }
    for (const NoteRow &row : copy().notes)
        EXPECT_NE(row.time, u"on this phone") << row.text.toStdString();
    EXPECT_EQ(copy().ask.size(), 2);
    EXPECT_EQ(requests("POST", "/api/notes"), 4);
    EXPECT_EQ(requests("POST", "/api/send"), 1);
    const QJsonArray sends = computer.sends();
    ASSERT_EQ(sends.size(), 1);
    // Sealed to bo's new key, which the computer's bo opened.
    EXPECT_TRUE(sends.first().toObject().value(u"opened").toBool());
    EXPECT_EQ(sends.first().toObject().value(u"openedText").toString(), u"before the change");

    // And the sealed copy is the one shown.
    home.sealQueue().waitUntilSettled();
    const auto sealed = vault.openVault(passcode);
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(encodePocket(*sealed), encodePocket(copy()));
}

TEST_F(Composer, ASendOutlivesItsPage)
{
    home.setOnline(true);
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/notes")));
    auto notes = open(u"Notes"_qs);
    notes->composer.setText(u"left in a hurry"_qs);
    notes->composer.keep();
    // The page goes while the computer still has the note.
    ASSERT_TRUE(eventually([&] { return requests("POST", "/api/notes") == 1 && computer.held() == 1; }));
    EXPECT_EQ(notes->composer.sendsInFlight(), 1);
    EXPECT_EQ(tabs.sendsInFlight(), 1);
    ASSERT_EQ(copy().outbox.size(), 1);
    EXPECT_EQ(copy().notes.first().time, u"on this phone");
    notes.reset();
    ASSERT_TRUE(computer.release(QStringLiteral("/api/notes")));

    // The computer's copy of the note replaces the one marked "on this phone" once the send has saved.
    ASSERT_TRUE(eventually([&] { return countText(copy().notes, u"left in a hurry"_qs) == 1 && copy().notes.first().time != u"on this phone"; }));
    EXPECT_TRUE(copy().outbox.isEmpty());
    EXPECT_EQ(countJson(computer.notes(), u"left in a hurry"_qs), 1);
}

/** Whether the computer has answered its one request to this method and path (false while it holds it back). */
bool answered(const QJsonArray &log, const char *method, const char *path)
{
    for (const auto &entry : log) {
        const QJsonObject request = entry.toObject();
        if (request.value(u"method").toString() == QLatin1String(method) && request.value(u"path").toString() == QLatin1String(path))
            return request.value(u"status").toInt() != 0;
    }
    return false;
}

TEST_F(Composer, WhatTheComputerTookIsSealedOutOfTheOutboxBeforeTheRefresh)
{
    home.setOnline(true);
    // The refresh after the send is held at its first request: a close, a
    // stop or a crash now must find the note out of the sealed outbox.
    ASSERT_TRUE(computer.hold(QStringLiteral("/api/phone/carry")));
    const auto notes = open(u"Notes"_qs);
    notes->composer.setText(u"sent before the refresh"_qs);
    notes->composer.keep();
    ASSERT_TRUE(eventually([&] { return requests("GET", "/api/phone/carry") == 1; }));
    EXPECT_EQ(notes->composer.sendsInFlight(), 1);
    EXPECT_EQ(tabs.sendsInFlight(), 0) << "the pass's outcome is saved";
    EXPECT_EQ(countJson(computer.notes(), u"sent before the refresh"_qs), 1);
    EXPECT_TRUE(copy().outbox.isEmpty());

    home.sealQueue().waitUntilSettled();
    const auto sealed = vault.openVault(passcode);
    ASSERT_TRUE(sealed.ok());
    EXPECT_TRUE(sealed->outbox.isEmpty());
    // The note's row is still the phone's own: the carry has not come yet.
    ASSERT_FALSE(sealed->notes.isEmpty());
    EXPECT_EQ(sealed->notes.first().text, u"sent before the refresh");
    EXPECT_EQ(sealed->notes.first().time, u"on this phone");
    EXPECT_FALSE(answered(computer.log(), "GET", "/api/phone/carry")) << "the refresh was still held";
    EXPECT_EQ(computer.held(), 1);

    ASSERT_TRUE(computer.release(QStringLiteral("/api/phone/carry")));
    ASSERT_TRUE(settled({notes.get()}));
    EXPECT_EQ(notes->model.banner(), u"Sent.");
    EXPECT_EQ(requests("POST", "/api/notes"), 1);
}

TEST_F(Composer, ClosingWaitsForTheSendInFlightWithinItsBound)
{
    struct Case {
        const char *what;
        std::chrono::milliseconds bound;
        bool sentBeforeClosing;
    };
    // The computer holds the note's answer: the window waits for it, or for the bound when that ends first.
    const Case cases[] = {{"the send ends first", std::chrono::seconds(20), true}, {"the bound ends first", std::chrono::milliseconds(200), false}};
    home.setOnline(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(computer.reset());
        ASSERT_TRUE(computer.hold(QStringLiteral("/api/notes")));
        QWindow window;
        window.show();
        CloseGuard guard(tabs, c.bound);
        guard.watch(&window);
        const auto notes = open(u"Notes"_qs);
        notes->composer.setText(QString::fromUtf8(c.what));
        // The log keeps the cases before this one.
        const qsizetype posted = requests("POST", "/api/notes");
        notes->composer.keep();
        ASSERT_TRUE(eventually([&] { return requests("POST", "/api/notes") == posted + 1 && computer.held() == 1; }));
        ASSERT_EQ(tabs.sendsInFlight(), 1);

        guard.close();
        EXPECT_TRUE(window.isVisible()) << "held open while the computer takes the note";
        EXPECT_EQ(tabs.closingNote(), u"Finishing the send to the computer before closing.");
        EXPECT_FALSE(tabs.watching());

        // The computer answers before the window closes, or only once the bound has closed it.
        if (c.sentBeforeClosing)
            ASSERT_TRUE(computer.release(QStringLiteral("/api/notes")));
        ASSERT_TRUE(eventually([&] { return !window.isVisible(); }));
        EXPECT_EQ(computer.held(), c.sentBeforeClosing ? 0 : 1);
        EXPECT_EQ(copy().outbox.isEmpty(), c.sentBeforeClosing);
        if (!c.sentBeforeClosing)
            ASSERT_TRUE(computer.release(QStringLiteral("/api/notes")));
        ASSERT_TRUE(settled({notes.get()}));
        EXPECT_EQ(countJson(computer.notes(), QString::fromUtf8(c.what)), 1);
        tabs.close(false);
    }
}

} // namespace
