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
#include "platform/endsignals.h"
#include "platform/filesecurestore.h"
#include "platform/legacypreferences.h"
#include "platform/sleeper.h"
#include "platform/storelock.h"
#include "screens/closeguard.h"
#include "screens/opencopy.h"
#include "screens/phonehomeforeign.h"
#include "screens/setupscreen.h"
#include "screens/tabscreen.h"
#include "screens/webenginesetup.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

int main(int argc, char *argv[])
{
    prepareWebEngine(); // before the application object, as WebEngine requires
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orbin"));
    QCoreApplication::setApplicationName(QStringLiteral("OrbinPhone"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Two windows on one store would each seal their own copy over the other's.
    StoreLock lock(FileSecureStore::defaultFolder());
    if (lock.heldElsewhere()) {
        const bool cameForward = lock.callHolder();
        std::fputs("OrbinHaveN is already open.\n", stderr);
        return cameForward ? 0 : 1;
    }
    // A logout's TERM ends the app as closing the window does; from here on
    // nothing kept is lost to one.
    EndSignals endSignals;

    FileSecureStore store(FileSecureStore::defaultFolder());
    SettingsPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);

    QNetworkAccessManager network;
    SystemInterfaces interfaces;
    HttpProber prober(network);
    const Discovery discovery{interfaces, prober};
    TimerSleeper sleeper;

    PhoneHomeForeign::preset(&home);
    SetupScreen setup(home, vault, network, discovery);
    SetupScreen::preset(&setup);
    // What every place page reads, saves and sends through.
    OpenCopy copy(home, network, outboxGate());
    OpenCopy::preset(&copy);
    TabScreen tabs({.copy = copy, .discovery = discovery, .clock = systemClock(), .sleeper = sleeper});
    TabScreen::preset(&tabs);

    CloseGuard closing(tabs);
    QObject::connect(&endSignals, &EndSignals::received, &closing, &CloseGuard::close);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/OrbinPhone/Main.qml")));
    QQuickWindow *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    closing.watch(window);
    if (window) {
        QObject::connect(&lock, &StoreLock::calledForward, window, [window] {
            window->show();
            window->raise();
            window->requestActivate();
        });
    }
    const int status = app.exec();
    // Already on the way out: a later signal has nothing left to close.
    QObject::disconnect(&endSignals, nullptr, &closing, nullptr);
    // No new pass starts now; what was saved is sealed, and every worker job
    // ends before the vault and its store go with this scope.
    tabs.close(false);
    home.settle();
    return status;
}
