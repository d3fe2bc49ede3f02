// SPDX-License-Identifier: MIT
// The home and unlock screens, rendered offscreen and driven through their view models.
#include "copy/secureitems.h"
#include "copy/vault.h"
#include "home/devicekey.h"
#include "home/phonehome.h"
#include "keys/devicekeyforms.h"
#include "screens/phonehomeforeign.h"

#include "eventually.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "qmlwindow.h"
#include "screenservices.h"

#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

// Each test starts from an empty in-memory store and preferences behind a real Vault, optionally
// seals a copy into them, then calls showHome; home and window stay null until showHome has run,
// so every test must call it before using them.
class HomeScreens : public ::testing::Test
{
protected:
    // Services are settled only when a test created them, and then the QML engine is reset. Any
    // warning QML logged during the whole test fails it here, after the test body has passed.
    void TearDown() override
    {
        if (services)
            services->settle();
        ui.engine.reset();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    // Seals a pocket with a freshly made device key pair under the given passcode. A later
    // showHome then opens on the unlock screen instead of setup, which is the difference
    // FirstRunShowsTheSetupScreenInTheDarkWindow relies on when it skips this step.
    void sealCopy(const QString &passcode)
    {
        Pocket pocket;
        pocket.mac = QStringLiteral("3e:91:07:c4:5b:d2");
        pocket.name = QStringLiteral("ann");
        const DeviceKeyTexts key = makeDeviceKey().value();
        pocket.devicePrivate = key.devicePrivate;
        pocket.devicePublic = key.devicePublic;
        ASSERT_TRUE(vault.sealVault(passcode, pocket).ok());
    }

    // home points into services, so it is valid only while services lives; window is taken from ui
    // after a successful load.
    void showHome()
    {
        services = std::make_unique<ScreenServices>(vault);
        home = &services->home;
        ASSERT_TRUE(ui.load());
        window = ui.window;
    }

    // T defaults to QObject so view models such as unlockModel, which need not be items, can be
    // looked up without a cast.
    template<typename T = QObject>
    T *find(const char *name)
    {
        return ui.find<T>(name);
    }

    void screenshot(const char *name) { ui.screenshot(QString::fromLatin1(name)); }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    std::unique_ptr<ScreenServices> services;
    PhoneHome *home = nullptr;
    QmlWindow ui;
    QQuickWindow *window = nullptr;
};

TEST_F(HomeScreens, FirstRunShowsTheSetupScreenInTheDarkWindow)
{
    showHome();
    EXPECT_NE(find("setupPage"), nullptr);
    EXPECT_EQ(find("unlockPage"), nullptr);
    EXPECT_EQ(window->color(), QColor::fromRgbF(0.03f, 0.07f, 0.06f));
    screenshot("first-run");
}

TEST_F(HomeScreens, WrongPasscodeKeepsTheTextAndShowsTheNote)
{
    sealCopy(QStringLiteral("right one"));
    showHome();
    auto *model = find("unlockModel");
    auto *button = find<QQuickItem>("unlockButton");
    auto *field = find<QQuickItem>("passField");
    auto *note = find<QQuickItem>("unlockNote");
    ASSERT_TRUE(model && button && field && note);
    EXPECT_EQ(note->property("text").toString(), u"The copy on this phone opens with the computer off.");
    EXPECT_EQ(button->property("text").toString(), u"Unlock");

    // The first wrong attempt serves as a baseline: it measures how many vault reads one full
    // opening costs.
    model->setProperty("pass", QStringLiteral("wrong one"));
    // What one opening reads from the store, to tell one opening from two below.
    int readsBefore = store.readsOf(account::vault);
    QMetaObject::invokeMethod(model, "unlock");
    ASSERT_TRUE(eventually([&] { return !model->property("busy").toBool(); }));
    // The model can stop being busy before its worker thread has finished reading, so the pool is
    // drained before counting.
    QThreadPool::globalInstance()->waitForDone();
    const int readsOfOneOpening = store.readsOf(account::vault) - readsBefore;
    ASSERT_GT(readsOfOneOpening, 0);

    readsBefore = store.readsOf(account::vault);
    QMetaObject::invokeMethod(model, "unlock");
    // Checked right after the call, before any event processing, so the busy label and disabled
    // button must be set synchronously by unlock.
    EXPECT_EQ(button->property("text").toString(), u"Opening…");
    EXPECT_FALSE(button->isEnabled());
    screenshot("unlock-opening");
    // A second press while the copy opens changes nothing.
    QMetaObject::invokeMethod(model, "unlock");

    ASSERT_TRUE(eventually([&] { return !model->property("busy").toBool(); }));
    // A second opening might still be running on its worker.
    QThreadPool::globalInstance()->waitForDone();
    // Equal to one opening's reads, not twice that, proves the third unlock call was ignored while
    // the second was still busy.
    EXPECT_EQ(store.readsOf(account::vault) - readsBefore, readsOfOneOpening) << "the second press started no second opening";
    EXPECT_EQ(note->property("text").toString(), u"That passcode does not open this phone.");
    // The typed passcode survives the failure, so the user can correct it instead of retyping.
    EXPECT_EQ(field->property("text").toString(), u"wrong one");
    EXPECT_EQ(button->property("text").toString(), u"Unlock");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(home->screen(), PhoneHome::Screen::Unlock);
    screenshot("unlock-wrong");
}

TEST_F(HomeScreens, RightPasscodeOpensTheCopyAndHoldsItsKey)
{
    sealCopy(QStringLiteral("right one"));
    // Emptying the device key slot first means the read at the end can only succeed if unlocking
    // wrote the key.
    deviceKeySlot().write(std::nullopt);
    showHome();
    auto *model = find("unlockModel");
    ASSERT_NE(model, nullptr);
    model->setProperty("pass", QStringLiteral("right one"));
    QMetaObject::invokeMethod(model, "unlock");

    // Opening finishes asynchronously, so the screen change and the tabs page are polled for
    // rather than checked at once.
    ASSERT_TRUE(eventually([&] { return home->screen() == PhoneHome::Screen::Tabs; }));
    ASSERT_TRUE(eventually([&] { return find("tabsPage") != nullptr; }));
    EXPECT_EQ(home->passcode(), u"right one");
    EXPECT_FALSE(home->online());
    ASSERT_TRUE(deviceKeySlot().read().has_value());
    EXPECT_EQ(deviceKeySlot().read()->publicB64, home->pocket()->devicePublic);
    screenshot("open-copy");
}

TEST_F(HomeScreens, UnlockedThroughItsFieldAndButton)
{
    sealCopy(QStringLiteral("right one"));
    deviceKeySlot().write(std::nullopt);
    showHome();
    auto *model = find("unlockModel");
    ASSERT_NE(model, nullptr);
    QQuickItem *button = ui.named(QStringLiteral("Unlock"));
    ASSERT_NE(button, nullptr);

    // A wrong passcode, typed key by key and sent with the button, as a screen reader user would.
    ASSERT_TRUE(ui.type(QStringLiteral("Passcode"), QStringLiteral("wrong one")));
    EXPECT_EQ(model->property("pass").toString(), u"wrong one");
    // Return in the field starts nothing.
    const int readsBefore = store.readsOf(account::vault);
    // Return is sent to the window while the passcode field holds text; unchanged reads and a
    // false busy show it started no opening.
    QTest::keyClick(window, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->property("busy").toBool());
    EXPECT_EQ(store.readsOf(account::vault), readsBefore);

    ASSERT_TRUE(QmlWindow::press(button));
    EXPECT_EQ(button->property("text").toString(), u"Opening…");
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(eventually([&] { return ui.named(QStringLiteral("That passcode does not open this phone.")) != nullptr; }));
    QQuickItem *field = ui.named(QStringLiteral("Passcode"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), u"wrong one");
    EXPECT_EQ(button->property("text").toString(), u"Unlock");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(home->screen(), PhoneHome::Screen::Unlock);

    // The right one, in the same window.
    ASSERT_TRUE(ui.clear(QStringLiteral("Passcode")));
    ASSERT_TRUE(ui.type(QStringLiteral("Passcode"), QStringLiteral("right one")));
    EXPECT_EQ(model->property("pass").toString(), u"right one");
    ASSERT_TRUE(QmlWindow::press(button));
    ASSERT_TRUE(eventually([&] { return find("tabsPage") != nullptr; }));
    EXPECT_EQ(home->screen(), PhoneHome::Screen::Tabs);
    EXPECT_EQ(home->passcode(), u"right one");
    // The name comes from the pocket sealed in sealCopy, confirming the opened copy is that one.
    EXPECT_EQ(home->pocket()->name, u"ann");
    EXPECT_FALSE(home->online());
    ASSERT_TRUE(deviceKeySlot().read().has_value());
    EXPECT_EQ(deviceKeySlot().read()->publicB64, home->pocket()->devicePublic);
}

} // namespace
