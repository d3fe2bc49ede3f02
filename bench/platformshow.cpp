// SPDX-License-Identifier: MIT
// One window showing a page of the computer's platform, for the memory
// benchmark (platform_memory.sh):
//   bench_platform_show site DOOR PATH   the app's window with PlatformSite
//   bench_platform_show bare URL         a bare WebEngineView, nothing else
// Prints "loaded" once the page has finished loading, holds it on screen for
// a few seconds so the renderer settles, and quits.
#include "screens/webenginesetup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

constexpr int holdMs = 4000;
constexpr int giveUpMs = 60000;

QByteArray siteWindow(const QString &door, const QString &path)
{
    return uR"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone
ApplicationWindow {
    width: 390; height: 844; visible: true
    color: Theme.paletteNight
    Material.theme: Material.Dark
    Material.accent: Theme.paletteGold
    PlatformSite { anchors.fill: parent; door: "%1"; path: "%2" }
})"_qs.arg(door, path)
        .toUtf8();
}

QByteArray bareWindow(const QString &url)
{
    return uR"(
import QtQuick
import QtWebEngine
Window {
    width: 390; height: 844; visible: true
    WebEngineView { objectName: "platformView"; anchors.fill: parent; url: "%1" }
})"_qs.arg(url)
        .toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    prepareWebEngine();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool site = arguments.value(1) == u"site" && arguments.size() == 4;
    const bool bare = arguments.value(1) == u"bare" && arguments.size() == 3;
    if (!site && !bare) {
        std::fprintf(stderr, "usage: %s site DOOR PATH | bare URL\n", qPrintable(arguments.value(0)));
        return 2;
    }
    QQuickStyle::setStyle(u"Material"_qs);
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_qs);
    engine.loadData(site ? siteWindow(arguments[2], arguments[3]) : bareWindow(arguments[2]), QUrl(u"qrc:/bench/platformshow.qml"_qs));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *view = engine.rootObjects().first()->findChild<QQuickItem *>(u"platformView"_qs);
    if (!view)
        return 1;

    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const bool done = !view->property("loading").toBool() && view->property("loadProgress").toInt() == 100
                          && !view->property("url").toUrl().isEmpty();
        if (done) {
            poll.stop();
            std::printf("loaded %s\n", qPrintable(view->property("url").toUrl().toString()));
            std::fflush(stdout);
            QTimer::singleShot(holdMs, &app, &QCoreApplication::quit);
        } else if (waited.elapsed() > giveUpMs) {
            std::fprintf(stderr, "the page did not load\n");
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    return app.exec();
}
