// SPDX-License-Identifier: MIT
// The composition root: builds the platform adapters and the services, hands
// them to the home and the screens' view models, and loads the window.
#include "copy/vault.h"
#include "home/phonehome.h"
#include "link/discovery.h"
#include "link/findcomputer.h"
#include "link/localaddresses.h"
#include "outbox/outboxgate.h"
#include "platform/clock.h"
#include "platform/filesecurestore.h"
#include "platform/legacypreferences.h"
#include "platform/sleeper.h"
#include "screens/homeview.h"
#include "screens/setupscreen.h"
#include "screens/tabscreen.h"
#include "screens/webenginesetup.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

int main(int argc, char *argv[])
{
    prepareWebEngine(); // before the application object, as WebEngine requires
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orbin"));
    QCoreApplication::setApplicationName(QStringLiteral("OrbinPhone"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    FileSecureStore store(FileSecureStore::defaultFolder());
    SettingsPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);

    QNetworkAccessManager network;
    SystemInterfaces interfaces;
    HttpProber prober(network);
    const Discovery discovery{interfaces, prober};
    TimerSleeper sleeper;

    HomeView homeView(home);
    HomeView::preset(&homeView);
    SetupScreen setup(home, vault, network, discovery);
    SetupScreen::preset(&setup);
    TabScreen tabs({.home = home, .network = network, .discovery = discovery, .clock = systemClock(), .sleeper = sleeper, .gate = outboxGate()});
    TabScreen::preset(&tabs);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/OrbinPhone/Main.qml")));
    const int status = app.exec();
    home.sealQueue().waitUntilSettled();
    return status;
}
