// SPDX-License-Identifier: MIT
// The composition root: builds the platform adapters and the home, hands
// them to the screens and loads the window.
#include "copy/vault.h"
#include "home/phonehome.h"
#include "platform/filesecurestore.h"
#include "platform/legacypreferences.h"
#include "screens/homeview.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orbin"));
    QCoreApplication::setApplicationName(QStringLiteral("OrbinPhone"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    FileSecureStore store(FileSecureStore::defaultFolder());
    SettingsPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    HomeView homeView(home);
    HomeView::preset(&homeView);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/OrbinPhone/Main.qml")));
    return app.exec();
}
