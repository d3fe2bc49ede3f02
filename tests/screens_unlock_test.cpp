// SPDX-License-Identifier: MIT
// The home and unlock screens, rendered offscreen and driven through their view models.
#include "copy/secureitems.h"
#include "copy/vault.h"
#include "home/devicekey.h"
#include "home/phonehome.h"
#include "keys/devicekeyforms.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "screens/homeview.h"
#include "screenservices.h"
#include "webenginenotices.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <mutex>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

QStringList *g_qmlWarnings = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && g_qmlWarnings && !isWebEngineStartNotice(message))
        g_qmlWarnings->append(message);
}

/** Runs the event loop until the condition holds or the limit passes. */
template<typename Condition>
bool eventually(Condition condition, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class HomeScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The style can be chosen only once, before the first load.
        static std::once_flag styled;
        std::call_once(styled, [] { QQuickStyle::setStyle(QStringLiteral("Material")); });
        g_qmlWarnings = &warnings;
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void TearDown() override
    {
        if (services)
            services->settle();
        engine.reset();
        qInstallMessageHandler(previousHandler);
        g_qmlWarnings = nullptr;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }

    void sealCopy(const QString &passcode)
    {
        Pocket pocket;
        pocket.mac = QStringLiteral("3e:91:07:c4:5b:d2");
        pocket.name = QStringLiteral("ann");
        const DeviceKeyTexts key = makeDeviceKey();
        pocket.devicePrivate = key.devicePrivate;
        pocket.devicePublic = key.devicePublic;
        ASSERT_TRUE(vault.sealVault(passcode, pocket).ok());
    }

    void showHome()
    {
        services = std::make_unique<ScreenServices>(vault);
        home = &services->home;
        view = &services->homeView;
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->load(QUrl(QStringLiteral("qrc:/OrbinPhone/Main.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
    }

    template<typename T = QObject>
    T *find(const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    void screenshot(const char *name)
    {
        const QByteArray folder = qgetenv("ORBIN_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    std::unique_ptr<ScreenServices> services;
    PhoneHome *home = nullptr;
    HomeView *view = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QStringList warnings;
    QtMessageHandler previousHandler = nullptr;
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

    model->setProperty("pass", QStringLiteral("wrong one"));
    // What one opening reads from the store, to tell one opening from two below.
    int readsBefore = store.readsOf(account::vault);
    QMetaObject::invokeMethod(model, "unlock");
    ASSERT_TRUE(eventually([&] { return !model->property("busy").toBool(); }));
    QThreadPool::globalInstance()->waitForDone();
    const int readsOfOneOpening = store.readsOf(account::vault) - readsBefore;
    ASSERT_GT(readsOfOneOpening, 0);

    readsBefore = store.readsOf(account::vault);
    QMetaObject::invokeMethod(model, "unlock");
    EXPECT_EQ(button->property("text").toString(), u"Opening…");
    EXPECT_FALSE(button->isEnabled());
    screenshot("unlock-opening");
    // A second press while the copy opens changes nothing.
    QMetaObject::invokeMethod(model, "unlock");

    ASSERT_TRUE(eventually([&] { return !model->property("busy").toBool(); }));
    // A second opening might still be running on its worker.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(store.readsOf(account::vault) - readsBefore, readsOfOneOpening) << "the second press started no second opening";
    EXPECT_EQ(note->property("text").toString(), u"That passcode does not open this phone.");
    EXPECT_EQ(field->property("text").toString(), u"wrong one");
    EXPECT_EQ(button->property("text").toString(), u"Unlock");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(view->screen(), HomeView::Unlock);
    screenshot("unlock-wrong");
}

TEST_F(HomeScreens, RightPasscodeOpensTheCopyAndHoldsItsKey)
{
    sealCopy(QStringLiteral("right one"));
    deviceKeySlot().write(std::nullopt);
    showHome();
    auto *model = find("unlockModel");
    ASSERT_NE(model, nullptr);
    model->setProperty("pass", QStringLiteral("right one"));
    QMetaObject::invokeMethod(model, "unlock");

    ASSERT_TRUE(eventually([&] { return view->screen() == HomeView::Tabs; }));
    ASSERT_TRUE(eventually([&] { return find("tabsPage") != nullptr; }));
    EXPECT_EQ(home->passcode(), u"right one");
    EXPECT_FALSE(home->online());
    ASSERT_TRUE(deviceKeySlot().read().has_value());
    EXPECT_EQ(deviceKeySlot().read()->publicB64, home->pocket()->devicePublic);
    screenshot("open-copy");
}

} // namespace
