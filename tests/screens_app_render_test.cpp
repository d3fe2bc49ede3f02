// SPDX-License-Identifier: MIT
// The whole window from first run to the open copy, driven as a screen reader
// user would, against the reference household computer.
#include "copy/vault.h"
#include "link/findcomputer.h"
#include "outbox/keeponphone.h"

#include "eventually.h"
#include "fetchprobe.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "loopbackhttp.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "qmlwindow.h"
#include "screenservices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

class AppWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(computer.started()); }
    void TearDown() override
    {
        if (services)
            services->settle();
        ui.engine.reset();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    /** Waits for an item read out under this name; null when none came. */
    QQuickItem *waitFor(const QString &name, int limitMs = 20000)
    {
        eventually([&] { return ui.named(name) != nullptr; }, limitMs);
        return ui.named(name);
    }

    void type(const QString &field, const QString &text) { ASSERT_TRUE(ui.type(field, text)) << field.toStdString(); }

    HouseholdComputer computer;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    std::unique_ptr<ScreenServices> services;
    QmlWindow ui;
};

TEST_F(AppWindow, SetupFromTheWordsToTheTabsOnline)
{
    services = std::make_unique<ScreenServices>(vault);
    services->wifi.computer = computer.door();
    ASSERT_TRUE(ui.load());
    QQuickItem *matchButton = waitFor(QStringLiteral("These words match"));
    ASSERT_NE(matchButton, nullptr);
    const auto found = QCoro::waitFor(probeComputer(services->network, computer.door(), QString()));
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(ui.named(found->words.join(QStringLiteral("  "))), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Read the six words on the computer. Join only if they are the same.")), nullptr);
    ui.screenshot(QStringLiteral("setup-words"));

    ASSERT_TRUE(QmlWindow::press(matchButton));
    ASSERT_NE(waitFor(QStringLiteral("Name on this orbin")), nullptr);
    type(QStringLiteral("Name on this orbin"), QStringLiteral("Kitchen Pad"));
    type(QStringLiteral("Passcode"), QStringLiteral("a long passcode"));
    type(QStringLiteral("Passcode again"), QStringLiteral("a long passcode"));
    EXPECT_EQ(services->setup.name(), u"Kitchen Pad");
    ui.screenshot(QStringLiteral("setup-form"));

    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Set up this phone"))));
    ASSERT_TRUE(eventually([&] { return ui.find("tabsPage") != nullptr; }));
    EXPECT_TRUE(services->home.online());
    EXPECT_NE(waitFor(QStringLiteral("Orbin")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Saved copy")), nullptr);

    // The platform, with what belongs to the computer alone hidden.
    auto *view = ui.find<QQuickItem>("platformView");
    ASSERT_NE(view, nullptr);
    const QString page = computer.door() + QStringLiteral("/directory");
    // Settled once the page itself says it is complete at that address.
    ASSERT_TRUE(eventually([&] {
        return !view->property("loading").toBool()
            && ui.inPage(view, QStringLiteral("location.href + ' ' + document.readyState")).toString() == page + QStringLiteral(" complete");
    }));
    const QString displays = ui.inPage(view, QStringLiteral("['.pc-only-nav', '.pc-only-settings', 'a[href=\"/build/\"]', '#publish-phone-note']"
                                                            ".map(s => getComputedStyle(document.querySelector(s)).display).join(' ')"))
                                 .toString();
    EXPECT_EQ(displays, u"none none none block");
    EXPECT_FALSE(ui.find<QQuickItem>("platformFailure")->isVisible());
    ui.screenshot(QStringLiteral("tabs-platform"));
}

TEST_F(AppWindow, ThePlaceListOfflineAndAPlace)
{
    QNetworkAccessManager network;
    Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("+ann"));
    auto kept = keepOnPhone(phone, QStringLiteral("Notes"), QString(), QStringLiteral("milk and eggs"), QString());
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(vault.sealVault(QStringLiteral("a long passcode"), *kept).ok());
    // Unlocked with the computer away: the list, offline.
    services = std::make_unique<ScreenServices>(vault);
    services->home.onOpen(*kept, QStringLiteral("a long passcode"));
    ASSERT_TRUE(ui.load());
    ASSERT_NE(waitFor(QStringLiteral("Computer off · 1 waiting")), nullptr);
    EXPECT_FALSE(services->home.online());
    EXPECT_NE(ui.named(QStringLiteral("+\u2068ann\u2069")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("1 waiting for the computer")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Copy")), nullptr);
    EXPECT_EQ(ui.named(QStringLiteral("Platform")), nullptr);
    ui.screenshot(QStringLiteral("place-list-offline"));

    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Files"))));
    ASSERT_NE(waitFor(QStringLiteral("No files in this copy yet.")), nullptr);
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Back"))));
    ASSERT_NE(waitFor(QStringLiteral("Look for the computer")), nullptr);

    // The user's look finds the computer: online, the note goes out, the platform shows.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Look for the computer"))));
    ASSERT_NE(waitFor(QStringLiteral("Saved copy")), nullptr);
    ASSERT_TRUE(eventually([&] { return !services->tabs.busy(); }));
    EXPECT_TRUE(services->home.online());
    EXPECT_TRUE(services->home.pocket()->outbox.isEmpty());
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Saved copy"))));
    ASSERT_NE(waitFor(QStringLiteral("Platform on this phone")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Platform")), nullptr);

    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Notes"))));
    EXPECT_NE(waitFor(QStringLiteral("milk and eggs")), nullptr);
}

/** A finger's tap does what a screen reader's press does: one control of each kind, clicked with the mouse. */
TEST_F(AppWindow, EveryKindOfControlAnswersATap)
{
    QNetworkAccessManager network;
    const Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("ann"));
    ASSERT_TRUE(vault.sealVault(QStringLiteral("a long passcode"), phone).ok());
    services = std::make_unique<ScreenServices>(vault);
    services->home.onOpen(phone, QStringLiteral("a long passcode"));
    ASSERT_TRUE(ui.load());
    ASSERT_NE(waitFor(QStringLiteral("Computer off · copy on this phone")), nullptr);

    // A place of the list, then the page's way back.
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Files"))));
    ASSERT_NE(waitFor(QStringLiteral("No files in this copy yet.")), nullptr);
    // A stack takes no taps while a page slides in or away.
    ASSERT_TRUE(eventually([&] { return !ui.find("homeStack")->property("busy").toBool(); }));
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Back"))));
    ASSERT_NE(waitFor(QStringLiteral("Look for the computer")), nullptr);
    ASSERT_TRUE(eventually([&] { return !ui.find("homeStack")->property("busy").toBool(); }));

    // A tab, and back to the first.
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Notes"))));
    EXPECT_EQ(services->tabs.section(), 2);
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Copy"))));
    EXPECT_EQ(services->tabs.section(), 0);

    // A form button: the look finds the computer and the platform shows.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Look for the computer"))));
    ASSERT_NE(waitFor(QStringLiteral("Saved copy")), nullptr);
    ASSERT_TRUE(eventually([&] { return !services->tabs.busy(); }));

    // The navigation bar's button, both ways.
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Saved copy"))));
    ASSERT_NE(waitFor(QStringLiteral("Platform")), nullptr);
    EXPECT_TRUE(services->tabs.showingCopy());
    ASSERT_TRUE(ui.click(ui.named(QStringLiteral("Platform"))));
    ASSERT_NE(waitFor(QStringLiteral("Saved copy")), nullptr);
    EXPECT_FALSE(services->tabs.showingCopy());
}

/** The computer's six words and its refusal, holding markup, are shown as the text they are and fetch nothing. */
TEST_F(AppWindow, TheComputersWordsAndRefusalAreShownAsText)
{
    LoopbackHttp listener;
    const auto markup = [&](const char *what) { return u"<b>x</b><img src=\""_qs + listener.door() + u'/' + QLatin1String(what) + u".png\">"_qs; };
    // A computer on this Wi-Fi whose first word is markup.
    LoopbackHttp seal;
    const QJsonArray words{markup("word"), u"oak"_qs, u"fig"_qs, u"elm"_qs, u"yew"_qs, u"ash"_qs};
    seal.reply.body = QJsonDocument(QJsonObject{{u"words"_qs, words}, {u"public"_qs, u"AAAA"_qs}}).toJson(QJsonDocument::Compact);
    services = std::make_unique<ScreenServices>(vault);
    services->wifi.computer = seal.door();
    ASSERT_TRUE(ui.load());
    QQuickItem *shownWords = waitFor(markup("word") + u"  oak  fig  elm  yew  ash"_qs);
    ASSERT_NE(shownWords, nullptr);
    EXPECT_EQ(shownWords->property("textFormat").toInt(), int(Qt::PlainText));

    // The real computer refuses the join, giving markup as its reason; the note shows it.
    ASSERT_TRUE(computer.fail(u"/api/join"_qs, 403, markup("refusal")));
    services->wifi.computer = computer.door();
    ASSERT_TRUE(QmlWindow::press(ui.named(u"Look again"_qs)));
    ASSERT_TRUE(eventually([&] { return services->setup.door() == computer.door(); }));
    ASSERT_TRUE(QmlWindow::press(waitFor(u"These words match"_qs)));
    ASSERT_NE(waitFor(u"Name on this orbin"_qs), nullptr);
    type(u"Name on this orbin"_qs, u"pad"_qs);
    type(u"Passcode"_qs, u"a long passcode"_qs);
    type(u"Passcode again"_qs, u"a long passcode"_qs);
    ASSERT_TRUE(QmlWindow::press(ui.named(u"Set up this phone"_qs)));
    QQuickItem *note = waitFor(markup("refusal"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->property("textFormat").toInt(), int(Qt::PlainText));

    EXPECT_EQ(fetchedThroughProbe(*ui.engine, *ui.window, listener).join(u' ').toStdString(), "/probe.png");
    // The window goes before the two listeners it may still be talking to.
    services->settle();
    ui.engine.reset();
}

} // namespace
