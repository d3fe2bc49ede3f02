// SPDX-License-Identifier: MIT
// The whole window from first run to the open copy, driven as a screen reader
// user would, against the reference household computer.
#include "link/findcomputer.h"
#include "outbox/keeponphone.h"

#include "appwindowfixture.h"
#include "eventually.h"
#include "fetchprobe.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "loopbackhttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

class AppWindow : public AppWindowFixture
{
protected:
    void type(const QString &field, const QString &text) { ASSERT_TRUE(ui.type(field, text)) << field.toStdString(); }

    /**
     * The platform's view on screen, found anew at each call: while the
     * computer does not answer the tab shows the list in its place and makes
     * a new view when it answers again, and a view let go of may linger,
     * hidden, until it is deleted. A view held across a wait may be gone.
     */
    QQuickItem *shownPlatformView() const
    {
        for (QQuickItem *item : ui.window->findChildren<QQuickItem *>(QStringLiteral("platformView")))
            if (item->isVisible())
                return item;
        return nullptr;
    }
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
    ASSERT_TRUE(eventually([&] { return shownPlatformView() != nullptr; }));
    const QString page = computer.door() + QStringLiteral("/directory");
    // Settled once the page itself says it is complete at that address.
    ASSERT_TRUE(eventually([&] {
        QQuickItem *view = shownPlatformView();
        return view && !view->property("loading").toBool()
            && ui.inPage(view, QStringLiteral("location.href + ' ' + document.readyState")).toString() == page + QStringLiteral(" complete");
    }));
    const QString displays = ui.inPage(shownPlatformView(), QStringLiteral("['.pc-only-nav', '.pc-only-settings', 'a[href=\"/build/\"]', '#publish-phone-note']"
                                                            ".map(s => getComputedStyle(document.querySelector(s)).display).join(' ')"))
                                 .toString();
    EXPECT_EQ(displays, u"none none none block");
    EXPECT_FALSE(ui.find<QQuickItem>("platformFailure")->isVisible());
    ui.screenshot(QStringLiteral("tabs-platform"));

    // At a phone's common sizes, upright and on its side, the page is laid
    // out anew for the width it has and reads without a sideways scroll.
    for (const QSize size : {QSize(360, 720), QSize(412, 915), QSize(720, 360)}) {
        const QString name = QStringLiteral("platform-%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        ui.window->resize(size);
        ASSERT_TRUE(eventually([&] { return ui.inPage(shownPlatformView(), QStringLiteral("innerWidth")).toInt() == size.width(); }));
        EXPECT_LE(ui.inPage(shownPlatformView(), QStringLiteral("document.documentElement.scrollWidth")).toInt(), size.width());
        ui.screenshot(name);
    }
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

TEST_F(AppWindow, SetupLooksAgainFromBothStepsAndKeepsWhatWasTypedOnARefusal)
{
    const QString notFound = QStringLiteral("The computer has to be on, and on this Wi-Fi, to admit this phone.");
    const QString lookAgain = QStringLiteral("Look again");
    // Opened with the computer off the Wi-Fi: not found, one "Look again".
    services = std::make_unique<ScreenServices>(vault);
    ASSERT_TRUE(ui.load());
    ASSERT_NE(waitFor(notFound), nullptr);
    EXPECT_EQ(ui.buttons(lookAgain), 1);
    EXPECT_EQ(ui.named(QStringLiteral("These words match")), nullptr);

    // That "Look again", while a silent computer holds the search: disabled, then not found again.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(computer.silent());
    ASSERT_TRUE(QmlWindow::press(ui.named(lookAgain)));
    QQuickItem *looking = ui.named(QStringLiteral("Looking…"));
    ASSERT_NE(looking, nullptr);
    EXPECT_FALSE(looking->isEnabled());
    EXPECT_NE(ui.named(QStringLiteral("Looking for the computer on this Wi-Fi.")), nullptr);
    ASSERT_NE(waitFor(notFound), nullptr);
    EXPECT_EQ(ui.buttons(lookAgain), 1);

    // Once more with the computer answering: the words, with their own "Look again".
    ASSERT_TRUE(computer.reset());
    ASSERT_TRUE(QmlWindow::press(ui.named(lookAgain)));
    ASSERT_NE(waitFor(QStringLiteral("These words match")), nullptr);
    EXPECT_EQ(ui.named(notFound), nullptr);
    EXPECT_EQ(ui.buttons(lookAgain), 1);

    // The words' "Look again" with the computer gone: back to not found, the words gone.
    const QString words = services->setup.wordsLine();
    services->wifi.computer.clear();
    ASSERT_TRUE(QmlWindow::press(ui.named(lookAgain)));
    ASSERT_NE(waitFor(notFound), nullptr);
    EXPECT_EQ(ui.named(words), nullptr);
    EXPECT_EQ(ui.named(QStringLiteral("These words match")), nullptr);
    EXPECT_EQ(ui.buttons(lookAgain), 1);

    // Found again; name and passcodes typed; the computer refuses the phone.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(QmlWindow::press(ui.named(lookAgain)));
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("These words match"))));
    ASSERT_NE(waitFor(QStringLiteral("Name on this orbin")), nullptr);
    type(QStringLiteral("Name on this orbin"), QStringLiteral("Kitchen Pad"));
    type(QStringLiteral("Passcode"), QStringLiteral("a long passcode"));
    type(QStringLiteral("Passcode again"), QStringLiteral("a long passcode"));
    const QString refusal = QStringLiteral("This household has room for no more phones.");
    ASSERT_TRUE(computer.fail(QStringLiteral("/api/phone/setup"), 403, refusal));
    QQuickItem *admit = ui.named(QStringLiteral("Set up this phone"));
    ASSERT_TRUE(QmlWindow::press(admit));
    EXPECT_EQ(admit->property("text").toString(), u"Admitting this phone…");
    EXPECT_FALSE(admit->isEnabled());
    ASSERT_NE(waitFor(refusal), nullptr);

    // The refusal leaves what was typed in the fields, and the button usable.
    const std::pair<QString, QString> typedFields[] = {
        {QStringLiteral("Name on this orbin"), QStringLiteral("Kitchen Pad")},
        {QStringLiteral("Passcode"), QStringLiteral("a long passcode")},
        {QStringLiteral("Passcode again"), QStringLiteral("a long passcode")},
    };
    for (const auto &[field, typed] : typedFields) {
        QQuickItem *item = ui.named(field);
        ASSERT_NE(item, nullptr) << field.toStdString();
        EXPECT_EQ(item->property("text").toString(), typed) << field.toStdString();
    }
    EXPECT_EQ(services->setup.name(), u"Kitchen Pad");
    EXPECT_EQ(services->setup.again(), u"a long passcode");
    EXPECT_EQ(admit->property("text").toString(), u"Set up this phone");
    EXPECT_TRUE(admit->isEnabled());

    // Pressed again with the computer willing: admitted with what stayed typed.
    ASSERT_TRUE(computer.reset());
    ASSERT_TRUE(QmlWindow::press(admit));
    ASSERT_TRUE(eventually([&] { return ui.find("tabsPage") != nullptr; }));
    EXPECT_EQ(services->home.passcode(), u"a long passcode");
    EXPECT_TRUE(vault.openVault(QStringLiteral("a long passcode")).ok());
}

TEST_F(AppWindow, ARowOpenedOnlineShowsThePlatformAtItsPath)
{
    QNetworkAccessManager network;
    const Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("+ann"));
    ASSERT_TRUE(vault.sealVault(QStringLiteral("a long passcode"), phone).ok());
    services = std::make_unique<ScreenServices>(vault);
    services->home.onOpen(phone, QStringLiteral("a long passcode"));
    ASSERT_TRUE(ui.load());
    // The user's look finds the computer and brings the directory with its pages.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Look for the computer"))));
    ASSERT_NE(waitFor(QStringLiteral("Saved copy")), nullptr);
    ASSERT_TRUE(eventually([&] { return !services->tabs.busy(); }));
    ASSERT_FALSE(services->home.pocket()->directory.isEmpty());
    const DirRow row = services->home.pocket()->directory.first();
    ASSERT_TRUE(row.href.startsWith(u'/')) << row.href.toStdString();

    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Saved copy"))));
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Pages"))));
    QQuickItem *rowButton = waitFor(row.title);
    ASSERT_NE(rowButton, nullptr);
    ASSERT_TRUE(QmlWindow::press(rowButton));

    // The platform at the row's page is what shows: no place page left over it.
    // (The view shown before "Saved copy" may linger, hidden, until it is deleted.)
    ASSERT_TRUE(eventually([&] { return shownPlatformView() != nullptr; }));
    const QString page = computer.door() + row.href;
    ASSERT_TRUE(eventually([&] {
        QQuickItem *view = shownPlatformView();
        return view && !view->property("loading").toBool()
            && ui.inPage(view, QStringLiteral("location.href + ' ' + document.readyState")).toString() == page + QStringLiteral(" complete");
    })) << (shownPlatformView() ? shownPlatformView()->property("url").toString().toStdString() : std::string("no view shown"));
    EXPECT_EQ(ui.named(QStringLiteral("Pages")), nullptr);
    EXPECT_EQ(ui.named(row.title), nullptr);
    EXPECT_EQ(ui.find<QQuickItem>("homeStack")->property("depth").toInt(), 1);
    EXPECT_NE(ui.named(QStringLiteral("Saved copy")), nullptr);
    EXPECT_EQ(ui.named(QStringLiteral("The computer is on this Wi-Fi, but the platform did not open.")), nullptr);
    EXPECT_EQ(services->tabs.section(), 0);
    EXPECT_EQ(services->tabs.platformPath(), row.href);
}

TEST_F(AppWindow, TheLookButtonAfterALookThatFindsNothing)
{
    QNetworkAccessManager network;
    const Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("ann"));
    ASSERT_TRUE(vault.sealVault(QStringLiteral("a long passcode"), phone).ok());
    services = std::make_unique<ScreenServices>(vault);
    services->home.onOpen(phone, QStringLiteral("a long passcode"));
    ASSERT_TRUE(ui.load());
    const QString off = QStringLiteral("Computer off · copy on this phone");
    ASSERT_NE(waitFor(off), nullptr);

    // A silent computer on the Wi-Fi holds the look: the button reads "Looking…" and cannot be pressed.
    services->wifi.computer = computer.door();
    ASSERT_TRUE(computer.silent());
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Look for the computer"))));
    QQuickItem *looking = waitFor(QStringLiteral("Looking…"));
    ASSERT_NE(looking, nullptr);
    EXPECT_FALSE(looking->isEnabled());
    EXPECT_NE(ui.named(QStringLiteral("Looking on this Wi-Fi")), nullptr);
    ASSERT_NE(waitFor(off), nullptr);
    QQuickItem *look = ui.named(QStringLiteral("Look for the computer"));
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->isEnabled());

    // It works again: the computer answers, the home tab shows the platform.
    ASSERT_TRUE(computer.reset());
    ASSERT_TRUE(QmlWindow::press(look));
    ASSERT_NE(waitFor(QStringLiteral("Saved copy")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Orbin")), nullptr);
    ASSERT_TRUE(eventually([&] { return !services->tabs.busy(); }));

    // From the saved copy, a look that finds nothing: offline, no way back to the platform.
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Saved copy"))));
    ASSERT_NE(waitFor(QStringLiteral("Platform")), nullptr);
    services->wifi.computer.clear();
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Look for the computer"))));
    ASSERT_NE(waitFor(off), nullptr);
    EXPECT_FALSE(services->home.online());
    EXPECT_EQ(ui.named(QStringLiteral("Platform")), nullptr);
    EXPECT_NE(ui.named(QStringLiteral("Copy")), nullptr);
    EXPECT_TRUE(ui.named(QStringLiteral("Look for the computer"))->isEnabled());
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
