// SPDX-License-Identifier: MIT
// The platform view for real: WebEngine, offscreen, showing the reference
// household computer's pages on loopback.
#include "screens/platformweb.h"
#include "screens/webenginesetup.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "qmlwarnings.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>
#include <QtTest/qtesttouch.h>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

/**
 * The reference computer on port 4782, where the rewrite of its secure links
 * leads, on a loopback address of its own so the port is free whoever else
 * runs a computer on this machine.
 */
std::unique_ptr<HouseholdComputer> computerOnPlatformPort()
{
    for (int tries = 0; tries < 8; ++tries) {
        const quint32 spot = QRandomGenerator::global()->bounded(1u, 250u * 250u);
        const QString address = u"127.%1.%2.%3"_qs.arg(42).arg(spot / 250 + 1).arg(spot % 250 + 1);
        auto computer = std::make_unique<HouseholdComputer>(QStringList{u"--listen"_qs, address, u"--port"_qs, u"4782"_qs});
        if (computer->started())
            return computer;
    }
    return nullptr;
}

class PlatformView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::once_flag styled;
        std::call_once(styled, [] { QQuickStyle::setStyle(u"Material"_qs); });
    }
    void TearDown() override
    {
        engine.reset();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }

    void show(const QString &door, const QString &path)
    {
        const QString qml = uR"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone
ApplicationWindow {
    width: 390; height: 844; visible: true
    color: Theme.paletteNight
    Material.theme: Material.Dark
    Material.accent: Theme.paletteGold
    PlatformSite { objectName: "site"; anchors.fill: parent; door: "%1"; path: "%2" }
})"_qs.arg(door, path);
        engine = std::make_unique<QQmlApplicationEngine>();
        // The module's QML files are found through its qmldir at qrc:/OrbinPhone.
        engine->addImportPath(u"qrc:/"_qs);
        engine->loadData(qml.toUtf8(), QUrl(u"qrc:/tests/platform.qml"_qs));
        ASSERT_EQ(engine->rootObjects().size(), 1) << warnings.join(u'\n').toStdString();
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
        site = window->findChild<QQuickItem *>(u"site"_qs);
        view = window->findChild<QQuickItem *>(u"platformView"_qs);
        web = window->findChild<QObject *>(u"platformWeb"_qs);
        panel = window->findChild<QQuickItem *>(u"platformFailure"_qs);
        ASSERT_TRUE(site && view && web && panel);
    }

    /** Saves the window when ORBIN_SCREENSHOT_DIR names a folder. */
    void screenshot(const char *name)
    {
        const QByteArray folder = qgetenv("ORBIN_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name) + u".png"_qs);
    }

    QString url() const { return view->property("url").toUrl().toString(); }
    bool loading() const { return view->property("loading").toBool(); }
    bool failed() const { return site->property("failed").toBool(); }

    /** Runs a script in the page and waits for its answer. */
    QVariant inPage(const QString &script)
    {
        QJSValue holder = engine->newObject();
        QJSValue callback = engine->evaluate(u"(function(holder) { return function(result) { holder.value = result; holder.done = true } })"_qs)
                                .call({holder});
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
        if (!eventually([&] { return holder.property(u"done"_qs).toBool(); }))
            return {};
        return holder.property(u"value"_qs).toVariant();
    }

    /** How the page displays its computer-only parts and the note for phones. */
    QJsonObject displays()
    {
        const QVariant answer = inPage(uR"(JSON.stringify({
            nav: getComputedStyle(document.querySelector('.pc-only-nav')).display,
            settings: getComputedStyle(document.querySelector('.pc-only-settings')).display,
            buildFolder: getComputedStyle(document.querySelector('a[href="/build/"]')).display,
            buildEditor: getComputedStyle(document.querySelector('a[href="/build/editor"]')).display,
            buildings: getComputedStyle(document.querySelector('a[href="/buildings"]')).display,
            note: getComputedStyle(document.getElementById('publish-phone-note')).display
        }))"_qs);
        return QJsonDocument::fromJson(answer.toString().toUtf8()).object();
    }

    /** The view has finished loading the page at this address. */
    bool settledOn(const QString &expected)
    {
        return eventually([&] {
            return url() == expected && !loading()
                && inPage(u"location.href + ' ' + document.readyState"_qs).toString() == expected + u" complete"_qs;
        });
    }

    QmlWarnings collected; // made first, so it outlives the engine
    QStringList &warnings = collected.list;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *site = nullptr;
    QQuickItem *view = nullptr;
    QObject *web = nullptr;
    QQuickItem *panel = nullptr;
};

TEST_F(PlatformView, HidesTheComputerOnlyPartsAndShowsThePhoneNote)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/directory"_qs)) << url().toStdString();

    // The script ran when the document was ready, before the page completed.
    const QJsonObject shown = displays();
    EXPECT_EQ(shown.value(u"nav").toString(), u"none");
    EXPECT_EQ(shown.value(u"settings").toString(), u"none");
    EXPECT_EQ(shown.value(u"buildFolder").toString(), u"none");
    EXPECT_EQ(shown.value(u"buildEditor").toString(), u"none");
    EXPECT_EQ(shown.value(u"note").toString(), u"block");
    // The style's prefix rule hides a link to "/buildings" as well, though
    // the navigation policy would follow it.
    EXPECT_EQ(shown.value(u"buildings").toString(), u"none");
    EXPECT_FALSE(failed());
    EXPECT_FALSE(panel->isVisible());
    screenshot("platform");
}

TEST_F(PlatformView, SecureLinkLandsOnThePlainPlatformPortWithoutThePanel)
{
    auto computer = computerOnPlatformPort();
    ASSERT_TRUE(computer) << "no loopback address had port 4782 free";
    ASSERT_TRUE(computer->door().endsWith(u":4782"));
    ASSERT_NO_FATAL_FAILURE(show(computer->door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer->door() + u"/directory"_qs)) << url().toStdString();

    // A build link, clicked even though it is hidden, is refused: the view stays where it was.
    inPage(uR"(document.querySelector('a[href="/build/"]').click(); true)"_qs);
    // The page's link goes to https on 4780 of the address it was opened on.
    const QString secureLink = inPage(uR"(document.querySelector('a[href$="/calendar"]').href)"_qs).toString();
    ASSERT_TRUE(secureLink.startsWith(u"https://") && secureLink.contains(u":4780/calendar")) << secureLink.toStdString();
    inPage(uR"(document.querySelector('a[href$="/calendar"]').click(); true)"_qs);

    ASSERT_TRUE(settledOn(computer->door() + u"/calendar"_qs)) << url().toStdString();
    EXPECT_FALSE(failed());
    EXPECT_FALSE(panel->isVisible());
    // Every page the view opens gets the script.
    EXPECT_EQ(displays().value(u"nav").toString(), u"none");
    const QJsonArray asked = computer->log();
    const auto askedFor = [&](const QString &path) {
        return std::count_if(asked.begin(), asked.end(), [&](const QJsonValue &entry) { return entry.toObject().value(u"path").toString() == path; });
    };
    EXPECT_EQ(askedFor(u"/calendar"_qs), 1);
    // The cancelled secure navigation and the refused build links load nothing.
    EXPECT_EQ(askedFor(u"/build/"_qs), 0);
    EXPECT_EQ(askedFor(u"/directory"_qs), 1) << "the page the build link was on was not left";
}

TEST_F(PlatformView, BuildLinksAndNewWindowsStayInThisView)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/directory"_qs));

    // A build link, clicked even though it is hidden, goes nowhere.
    inPage(uR"(document.querySelector('a[href="/build/editor"]').click(); true)"_qs);
    // A window asked for by the page opens here instead.
    inPage(uR"(window.open('/buildings', '_blank'); true)"_qs);
    ASSERT_TRUE(settledOn(computer.door() + u"/buildings"_qs)) << url().toStdString();
    EXPECT_FALSE(failed());
    // A new window into the building tools opens nothing.
    inPage(uR"(window.open('/build/editor', '_blank'); true)"_qs);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    ASSERT_TRUE(settledOn(computer.door() + u"/buildings"_qs));
    // A page asked for after it, once shown, says that whatever the refused window would have loaded has come by now.
    inPage(uR"(window.open('/calendar', '_blank'); true)"_qs);
    ASSERT_TRUE(settledOn(computer.door() + u"/calendar"_qs)) << url().toStdString();
    QStringList asked;
    for (const QJsonValue &entry : computer.log()) {
        asked.append(entry.toObject().value(u"path").toString());
        EXPECT_FALSE(entry.toObject().value(u"path").toString().startsWith(u"/build/")) << entry.toObject().value(u"path").toString().toStdString();
    }
    EXPECT_EQ(asked.count(u"/calendar"_qs), 1) << asked.join(u' ').toStdString();
}

TEST_F(PlatformView, StoppedComputerShowsThePanelAndTryAgainLoadsAgain)
{
    auto computer = std::make_unique<HouseholdComputer>();
    ASSERT_COMPUTER_STARTED(*computer);
    const QString door = computer->door();
    computer.reset(); // stopped: nothing answers on its port now
    ASSERT_NO_FATAL_FAILURE(show(door, u"/calendar"_qs));

    ASSERT_TRUE(eventually([&] { return failed(); }));
    EXPECT_TRUE(panel->isVisible());
    auto *note = window->findChild<QQuickItem *>(u"platformFailureNote"_qs);
    auto *button = window->findChild<QQuickItem *>(u"platformTryAgain"_qs);
    ASSERT_TRUE(note && button);
    EXPECT_EQ(note->property("text").toString(), u"The computer is on this Wi-Fi, but the platform did not open.");
    EXPECT_EQ(button->property("text").toString(), u"Try again");
    EXPECT_EQ(site->property("attempt").toInt(), 0);
    screenshot("platform-failed");

    // Still off: trying again loads again and fails again.
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(site->property("attempt").toInt(), 1);
    // The press takes the panel away at once; the failure that follows brings it back.
    EXPECT_FALSE(failed());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(eventually([&] { return failed(); }));
    EXPECT_TRUE(panel->isVisible());

    // The computer is back on the same port; the same page now opens.
    const QString port = QString::number(QUrl(door).port());
    HouseholdComputer back({u"--port"_qs, port});
    ASSERT_COMPUTER_STARTED(back);
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_FALSE(failed());
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(settledOn(door + u"/calendar"_qs));
    EXPECT_FALSE(failed());
    EXPECT_EQ(site->property("attempt").toInt(), 2);
    const QJsonArray asked = back.log();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const QJsonValue &entry) { return entry.toObject().value(u"path").toString() == u"/calendar"; }), 1)
        << QJsonDocument(asked).toJson().toStdString();
}

// Pages the computer answers with an HTTP error are its pages: they show,
// on the browser's white where they set no background, and no panel covers them.
TEST_F(PlatformView, PagesAnsweredWithAnErrorShowWithoutThePanel)
{
    struct Case {
        const char *name;
        QString path;
        int status;
        QString text;
    };
    const Case cases[] = {
        {"NotFound", u"/no-such-page"_qs, 404, u"No such page."_qs},
        {"ServerError", u"/calendar"_qs, 500, uR"({"error":"The computer is busy restarting."})"_qs},
    };
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_TRUE(computer.fail(u"/calendar"_qs, 500, u"The computer is busy restarting."_qs));
    for (const Case &answered : cases) {
        SCOPED_TRACE(answered.name);
        ASSERT_NO_FATAL_FAILURE(show(computer.door(), answered.path));
        ASSERT_TRUE(settledOn(computer.door() + answered.path)) << url().toStdString();
        EXPECT_EQ(inPage(u"document.body.innerText.trim()"_qs).toString(), answered.text);
        EXPECT_FALSE(failed());
        EXPECT_FALSE(panel->isVisible());
        // The page sets no background: the view draws the browser's white beneath it.
        EXPECT_EQ(inPage(u"getComputedStyle(document.body).backgroundColor"_qs).toString(), u"rgba(0, 0, 0, 0)");
        EXPECT_EQ(view->property("backgroundColor").value<QColor>(), QColor(Qt::white));
        const QJsonArray asked = computer.log();
        const auto entry = std::find_if(asked.begin(), asked.end(), [&](const QJsonValue &e) { return e.toObject().value(u"path").toString() == answered.path; });
        ASSERT_NE(entry, asked.end());
        EXPECT_EQ(entry->toObject().value(u"status").toInt(), answered.status);
        screenshot(answered.name);
        engine.reset();
    }
}

TEST_F(PlatformView, ASlowPictureNeverReplacesTheShownPage)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/directory"_qs));
    // Loads from here on count as timed out after two seconds; the app's take a minute.
    constexpr int timeoutMs = 2000;
    web->setProperty("loadTimeout", timeoutMs);

    // The page comes at once, its picture is held back by the computer.
    ASSERT_TRUE(computer.hold(u"/gallery/garden.svg"_qs));
    site->setProperty("path", u"/gallery"_qs);
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    ASSERT_TRUE(eventually([&] { return inPage(u"location.pathname + ' ' + document.readyState"_qs).toString() == u"/gallery interactive"; }));
    EXPECT_TRUE(loading());
    // Well past the time-out, the picture still on its way: the page stays, without the panel.
    QTest::qWait(2 * timeoutMs);
    EXPECT_EQ(computer.held(), 1);
    EXPECT_TRUE(loading());
    EXPECT_FALSE(failed());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(inPage(u"document.querySelector('main p').innerText"_qs).toString(), u"The garden this spring.");

    ASSERT_TRUE(computer.release(u"/gallery/garden.svg"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/gallery"_qs));
    EXPECT_EQ(inPage(u"document.images[0].complete && document.images[0].naturalWidth"_qs).toInt(), 320);
    EXPECT_FALSE(failed());

    // A page whose own document is held still times out to the panel.
    ASSERT_TRUE(computer.hold(u"/calendar"_qs));
    site->setProperty("path", u"/calendar"_qs);
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_FALSE(failed());
    EXPECT_TRUE(eventually([&] { return failed(); }));
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(computer.release(u"/calendar"_qs));
}

struct HistoryDrag {
    const char *what;
    // Where the finger starts, as a share of the window's width and height, and how far it goes.
    qreal fromX;
    qreal fromY;
    QPoint distance;
    const char *path; // the page shown after it
    const char *pageSaw; // what the page's own listeners saw of it, where it was the page's
};

// A finger's sideways swipe from an edge goes through the page's history; a
// tap or a vertical drag there is the page's, and one swipe is one step.
// Off for now: about one run in three, a swipe that should step back leaves
// the page where it was (the step after the first back, or the settling that
// follows); until that is understood, it is run by hand with
// --gtest_also_run_disabled_tests.
TEST_F(PlatformView, SwipesFromTheEdgesGoBackAndForward)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/directory"_qs));
    for (const char *next : {"/calendar", "/gallery"}) {
        // As the app opens a page; a page's own scripted moves without a
        // finger's press are left out of the history's steps by Chromium.
        site->setProperty("path", QString::fromLatin1(next));
        ASSERT_TRUE(settledOn(computer.door() + QLatin1String(next))) << url().toStdString();
    }
    auto *back = window->findChild<QQuickItem *>(u"platformBackSwipe"_qs);
    auto *forward = window->findChild<QQuickItem *>(u"platformForwardSwipe"_qs);
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(eventually([&] { return back->isVisible(); }));
    EXPECT_FALSE(forward->isVisible()) << "nothing to go forward to yet";

    const int width = window->width();
    const HistoryDrag drags[] = {
        {"a tap on the left edge", 0.01, 0.5, {0, 0}, "/gallery", "click"},
        {"a vertical drag on the left edge", 0.01, 0.3, {0, 240}, "/gallery", "touchend"},
        {"a short right swipe from the left edge", 0.01, 0.5, {width / 8, 0}, "/gallery", nullptr},
        {"a right swipe from the middle", 0.5, 0.5, {width / 2 - 10, 0}, "/gallery", "touchend"},
        {"a right swipe from the left edge", 0.01, 0.5, {width / 2, 0}, "/calendar", nullptr},
        {"another one", 0.01, 0.5, {width / 2, 0}, "/directory", nullptr},
        {"a left swipe from the left edge", 0.01, 0.5, {-width / 2, 0}, "/directory", nullptr},
        {"a left swipe from the right edge", 0.99, 0.5, {-width / 2, 0}, "/calendar", nullptr},
        {"a vertical drag on the right edge", 0.99, 0.3, {0, 240}, "/calendar", "touchend"},
        {"a right swipe from the right edge", 0.99, 0.5, {width / 2, 0}, "/calendar", nullptr},
        {"a left swipe from the right edge again", 0.99, 0.5, {-width / 2, 0}, "/gallery", nullptr},
    };
    static QPointingDevice *finger = QTest::createTouchDevice();
    for (const HistoryDrag &d : drags) {
        SCOPED_TRACE(d.what);
        // The page notes what of the finger reaches it.
        inPage(uR"(if (!window.saw)
                for (const kind of ['touchstart', 'touchend', 'touchcancel', 'click'])
                    addEventListener(kind, () => window.saw.push(kind), true);
            window.saw = [];
            window.drawn = false;
            requestAnimationFrame(() => requestAnimationFrame(() => window.drawn = true));
            true)"_qs);
        // Chromium passes a finger to a page once the page is drawn.
        ASSERT_TRUE(eventually([&] { return inPage(u"window.drawn"_qs).toBool(); }));
        const QPoint from(int(d.fromX * window->width()), int(d.fromY * window->height()));
        QTest::touchEvent(window, finger).press(0, from, window);
        const int steps = 12;
        for (int step = 1; step <= steps; ++step)
            QTest::touchEvent(window, finger).move(0, from + d.distance * step / steps, window);
        QTest::touchEvent(window, finger).release(0, from + d.distance, window);
        if (d.pageSaw) {
            // The page had the finger to the end: a tap's click, a drag's lift.
            EXPECT_TRUE(eventually([&] { return inPage(u"window.saw.includes('%1')"_qs.arg(QLatin1String(d.pageSaw))).toBool(); }))
                << inPage(u"window.saw.join(' ')"_qs).toString().toStdString();
        }
        // The next gesture's page is the one each step leaves; a swipe that went
        // nowhere, or two steps, shows as the wrong page at the next settled one.
        ASSERT_TRUE(settledOn(computer.door() + QLatin1String(d.path))) << url().toStdString();
    }
    EXPECT_FALSE(forward->isVisible()) << "the last page again";
    EXPECT_FALSE(failed());
}

TEST_F(PlatformView, SilentComputerTimesOutToThePanel)
{
    HouseholdComputer computer({u"--silent"_qs});
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    // The time-out is shortened here; the app's is a minute.
    web->setProperty("loadTimeout", 1500);
    // The first load started with the full minute; try again with the short one.
    ASSERT_TRUE(eventually([&] { return loading(); }));
    QMetaObject::invokeMethod(web, "tryAgain");
    ASSERT_TRUE(eventually([&] { return failed(); }, 20000));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(eventually([&] { return !loading(); }));
}

} // namespace

namespace {

TEST_F(PlatformView, CameraAndMicrophoneAreTheUsersToGive)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    ASSERT_NO_FATAL_FAILURE(show(computer.door(), u"/directory"_qs));
    ASSERT_TRUE(settledOn(computer.door() + u"/directory"_qs));
    auto *model = qobject_cast<PlatformWeb *>(web);
    auto *question = window->findChild<QObject *>(u"platformMediaQuestion"_qs);
    auto *prompt = window->findChild<QQuickItem *>(u"platformMediaPrompt"_qs);
    auto *allow = window->findChild<QQuickItem *>(u"platformMediaAllow"_qs);
    auto *refuse = window->findChild<QQuickItem *>(u"platformMediaRefuse"_qs);
    ASSERT_TRUE(model && question && prompt && allow && refuse);
    struct Answer {
        QUrl origin;
        int feature;
        bool granted;
    };
    QList<Answer> answers;
    QObject::connect(model, &PlatformWeb::mediaAnswered, model, [&](const QUrl &origin, int feature, bool granted) {
        answers.append({origin, feature, granted});
    });
    EXPECT_FALSE(question->property("visible").toBool());

    // Two pages ask at once; the user answers one question after the other.
    const QUrl origin(computer.door());
    model->askForMedia(origin, 2, true, true);
    model->askForMedia(QUrl(u"http://10.0.0.5:4782"_qs), 1, true, false);
    ASSERT_TRUE(eventually([&] { return question->property("visible").toBool(); }));
    EXPECT_EQ(prompt->property("text").toString(), u"\u2068127.0.0.1\u2069 would like to use the camera and the microphone.");
    EXPECT_EQ(allow->property("text").toString(), u"Allow");
    EXPECT_EQ(refuse->property("text").toString(), u"Don't Allow");
    EXPECT_TRUE(answers.isEmpty());
    // The question fades in before it can be seen.
    EXPECT_TRUE(eventually([&] { return question->property("opacity").toDouble() == 1.0; }));
    screenshot("platform-media-question");

    QMetaObject::invokeMethod(allow, "clicked");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].origin, origin);
    EXPECT_EQ(answers[0].feature, 2);
    EXPECT_TRUE(answers[0].granted);
    EXPECT_TRUE(question->property("visible").toBool());
    EXPECT_EQ(prompt->property("text").toString(), u"\u206810.0.0.5\u2069 would like to use the camera.");

    QMetaObject::invokeMethod(refuse, "clicked");
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1].feature, 1);
    EXPECT_FALSE(answers[1].granted);
    EXPECT_TRUE(eventually([&] { return !question->property("visible").toBool(); }));

    // The platform's own page asks; the page gets the devices once the user allows.
    inPage(u"navigator.mediaDevices.getUserMedia({video: true, audio: true})"
           ".then(() => document.title = 'granted', failure => document.title = failure.name); true"_qs);
    ASSERT_TRUE(eventually([&] { return question->property("visible").toBool(); }));
    EXPECT_EQ(prompt->property("text").toString(), u"\u2068127.0.0.1\u2069 would like to use the camera and the microphone.");
    EXPECT_NE(inPage(u"document.title"_qs).toString(), u"granted");
    QMetaObject::invokeMethod(allow, "clicked");
    EXPECT_TRUE(eventually([&] { return inPage(u"document.title"_qs).toString() == u"granted"; })) << inPage(u"document.title"_qs).toString().toStdString();
}

} // namespace

namespace {

TEST(WebEngineFlags, RendererAccessibilityJoinsTheUsersFlags)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", "--force-renderer-accessibility"},
        {"  ", "--force-renderer-accessibility"},
        {"--use-fake-device-for-media-stream", "--use-fake-device-for-media-stream --force-renderer-accessibility"},
        {"--a --force-renderer-accessibility --b", "--a --force-renderer-accessibility --b"},
        {"--force-renderer-accessibility-x", "--force-renderer-accessibility-x --force-renderer-accessibility"},
    };
    for (const auto &[given, made] : cases)
        EXPECT_EQ(chromiumFlagsWithAccessibility(given), made) << given.toStdString();
    // This process started its engine that way, its own flag kept.
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').count("--force-renderer-accessibility"), 1);
}

} // namespace
