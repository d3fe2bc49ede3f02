// SPDX-License-Identifier: MIT
// A place page's first frame on a large or hostile copy against the same
// page on a copy of 10 rows, measured in the same run: each iteration opens
// the page once on each copy (offscreen, a fresh engine each time, the
// screens' code already loaded), from loading the page's window to its first
// frame; medians reported.
//
// BM_PeoplePageOf50000Members: the People page, which shows every member,
//   of a copy with 50,000 members against one with 10.
// BM_MessagesPageWithA5MBMessage: the Messages page of a copy of 10
//   messages whose newest is 5 MB of text against the same 10 short ones.
//
//   small_ms  the page on the 10-row copy
//   large_ms  the page on the large or hostile copy
//   ratio     large_ms / small_ms. Goal: at most 1.5 for both.

#include "measures.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "screenservices.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

const QString pageWindow = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    Material.theme: Material.Dark
    Material.accent: Theme.paletteGold
    color: Theme.paletteNight
    StackView {
        anchors.fill: parent
        initialItem: RoomPage { place: "%1" }
    }
}
)");

Pocket tenRows()
{
    Pocket pocket;
    pocket.mac = u"3e:91:07:c4:5b:d2"_qs;
    pocket.name = u"kitchenpad"_qs;
    for (int i = 0; i < 10; ++i) {
        pocket.members.append({.name = u"Member %1"_qs.arg(i), .active = i % 2 == 0});
        pocket.messages.append({.from = u"Ann"_qs, .to = u"kitchenpad"_qs, .text = u"#%1 dinner keys tonight bins garden"_qs.arg(i),
                                .time = u"2024-11-%1 08:30"_qs.arg(10 + i)});
    }
    return pocket;
}

Pocket fiftyThousandMembers()
{
    Pocket pocket = tenRows();
    pocket.members.clear();
    pocket.members.reserve(50'000);
    for (int i = 0; i < 50'000; ++i)
        pocket.members.append({.name = u"Member %1"_qs.arg(i), .active = i % 2 == 0});
    return pocket;
}

Pocket fiveMegabyteMessage()
{
    Pocket pocket = tenRows();
    const QString words = u"dinner keys tonight bins garden shopping train later school bread call weekend "_qs;
    pocket.messages.first().text = words.repeated(5'000'000 / words.size() + 1).left(5'000'000);
    return pocket;
}

/** Milliseconds from loading a window holding the place's page to its first frame; negative when none came. */
double firstFrameMs(const QString &place)
{
    QQmlApplicationEngine engine;
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &loop, [&](QObject *root) {
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
                drawn = true;
                loop.quit();
            });
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    engine.loadData(pageWindow.arg(place).toUtf8(), QUrl(u"qrc:/OrbinPhone/BenchPage.qml"_qs));
    if (!drawn)
        loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return drawn ? ms : -1;
}

void comparePages(benchmark::State &state, const QString &place, const Pocket &large)
{
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    ScreenServices services(vault);
    const Pocket small = tenRows();
    // Once each first, so that neither pays for compiling the screens.
    services.home.setPocket(small);
    (void)firstFrameMs(place);
    services.home.setPocket(large);
    (void)firstFrameMs(place);

    std::vector<double> smallMs, largeMs;
    for (auto _ : state) {
        services.home.setPocket(small);
        const double smallFrame = firstFrameMs(place);
        services.home.setPocket(large);
        const double largeFrame = firstFrameMs(place);
        if (smallFrame < 0 || largeFrame < 0) {
            state.SkipWithError("a page drew no frame");
            return;
        }
        smallMs.push_back(smallFrame);
        largeMs.push_back(largeFrame);
        state.SetIterationTime(largeFrame / 1000);
    }
    state.counters["small_ms"] = median(smallMs);
    state.counters["large_ms"] = median(largeMs);
    state.counters["ratio"] = median(largeMs) / median(smallMs);
}

void BM_PeoplePageOf50000Members(benchmark::State &state)
{
    comparePages(state, u"People"_qs, fiftyThousandMembers());
}
BENCHMARK(BM_PeoplePageOf50000Members)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MessagesPageWithA5MBMessage(benchmark::State &state)
{
    comparePages(state, u"Messages"_qs, fiveMegabyteMessage());
}
BENCHMARK(BM_MessagesPageWithA5MBMessage)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_qs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goals: BM_PeoplePageOf50000Members ratio <= 1.5; BM_MessagesPageWithA5MBMessage ratio <= 1.5\n");
    return 0;
}
