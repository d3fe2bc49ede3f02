// SPDX-License-Identifier: MIT
// The app's first frame with a large copy against the same with a small one
// (largecopy.h): a fresh process of this benchmark starts as the app does
// (Qt, the desktop file store, the home with its start check, the screens)
// and says when its window has drawn its first frame (offscreen); the time
// is taken from starting the process. Small and large alternate; the ratio
// is of medians. Beside it, stricter, the same start repeated inside one
// warm process (nothing left to load but the home and the engine), and the
// start check alone (Vault::isSetUp).
//
// Goal: first_frame_ratio (fresh processes) <= 1.1.

#include "measures.h"
#include "copy/vault.h"
#include "home/phonehome.h"
#include "largecopy.h"
#include "memorypreferences.h"
#include "platform/filesecurestore.h"
#include "screens/phonehomeforeign.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

const QString passcode = u"correct horse 1234"_qs;

/** A store folder holding the copy's sealed record. */
bool sealInto(const QString &folder, const Pocket &pocket)
{
    FileSecureStore store(folder);
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    return vault.sealVault(passcode, pocket).ok();
}

/** Milliseconds from opening the store to the window's first frame; negative when no frame came. */
double firstFrameMs(const QString &folder, const std::function<void()> &onDrawn = {})
{
    QElapsedTimer clock;
    clock.start();
    FileSecureStore store(folder);
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    PhoneHomeForeign::preset(&home);
    QQmlApplicationEngine engine;
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &loop, [&](QObject *root) {
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
                if (!drawn && onDrawn)
                    onDrawn();
                drawn = true;
                loop.quit();
            });
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    engine.load(QUrl(u"qrc:/OrbinPhone/Main.qml"_qs));
    if (!drawn)
        loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return drawn && home.locked() ? ms : -1;
}

double startCheckMs(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    FileSecureStore store(folder);
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    const bool setUp = vault.isSetUp();
    return setUp ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

/** Milliseconds from starting a fresh process on the folder until it says it drew; negative when it drew none. */
double freshStartMs(const QString &folder)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {u"--start-once"_qs, folder});
    while (child.state() != QProcess::NotRunning && !child.canReadLine())
        child.waitForReadyRead(30000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const bool drawn = child.readLine().trimmed() == "drawn";
    child.waitForFinished(30000);
    return drawn && child.exitCode() == 0 ? ms : -1;
}

/** The child: one start, saying "drawn" the moment the first frame is out. */
int startOnce(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_qs);
    const double ms = firstFrameMs(QString::fromLocal8Bit(argv[2]), [] {
        std::printf("drawn\n");
        std::fflush(stdout);
    });
    return ms >= 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--start-once") == 0)
        return startOnce(argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_qs);

    QTemporaryDir small;
    QTemporaryDir large;
    if (!sealInto(small.path(), smallCopy()) || !sealInto(large.path(), largeCopy())) {
        std::printf("could not seal the copies\n");
        return 1;
    }
    // One start of each first, so that neither pays for loading the screens' code.
    (void)firstFrameMs(small.path());
    (void)firstFrameMs(large.path());

    std::vector<double> smallStarts, largeStarts;
    for (int i = 0; i < 9; ++i) {
        smallStarts.push_back(freshStartMs(small.path()));
        largeStarts.push_back(freshStartMs(large.path()));
    }
    std::vector<double> smallFrames, largeFrames, smallChecks, largeChecks;
    for (int i = 0; i < 9; ++i) {
        smallFrames.push_back(firstFrameMs(small.path()));
        largeFrames.push_back(firstFrameMs(large.path()));
        smallChecks.push_back(startCheckMs(small.path()));
        largeChecks.push_back(startCheckMs(large.path()));
    }
    auto anyFailed = [](const std::vector<double> &values) { return std::ranges::any_of(values, [](double ms) { return ms < 0; }); };
    const bool failed = anyFailed(smallFrames) || anyFailed(largeFrames) || anyFailed(smallStarts) || anyFailed(largeStarts);
    if (failed) {
        std::printf("a start drew no frame or did not find the copy\n");
        return 1;
    }
    std::printf("first frame of a fresh process, median of 9: small copy %.1f ms, large copy %.1f ms, first_frame_ratio %.3f (goal <= 1.1)\n",
                median(smallStarts), median(largeStarts), median(largeStarts) / median(smallStarts));
    std::printf("first frame in a warm process, median of 9: small copy %.1f ms, large copy %.1f ms, ratio %.3f\n", median(smallFrames),
                median(largeFrames), median(largeFrames) / median(smallFrames));
    std::printf("start check alone (isSetUp): small %.2f ms, large %.2f ms\n", median(smallChecks), median(largeChecks));
    return 0;
}
