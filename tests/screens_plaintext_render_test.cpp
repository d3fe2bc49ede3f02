// SPDX-License-Identifier: MIT
// Text from members, the computer and the web is drawn as text: markup in any
// field a place page shows stays literal, and an image it names is never
// fetched. Rendered offscreen from the real QML; any QML warning fails.
#include "eventually.h"
#include "fetchprobe.h"
#include "loopbackhttp.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "pagecopies.h"
#include "qmlwindow.h"
#include "screens/phonehomeforeign.h"
#include "screens/roompagemodel.h"
#include "screenservices.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

/** A name set beside other text, as the pages isolate it. */
QString iso(const QString &name)
{
    return u'\u2068' + name + u'\u2069';
}

/** One field of the copy holding markup, the page that shows it, and the line it must show. */
struct HostileCase {
    const char *field;
    QString place;
    std::function<void(Pocket &, const QString &)> put;
    std::function<QString(const QString &)> shown;
    /** Tapped first: the News page shows its story. */
    bool readStory = false;
    /** Set as the page's banner instead of in the copy (the computer's error text). */
    bool banner = false;
};

const auto same = [](const QString &text) { return text; };
const auto plus = [](const QString &text) { return u'+' + iso(text); };

const HostileCase hostileCases[] = {
    {"message sender", u"Messages"_qs, [](Pocket &p, const QString &h) { p.messages = {{.from = h, .to = u"bo"_qs, .text = u"hi"_qs}}; },
     [](const QString &h) { return iso(h) + u"  \u2192  "_qs + iso(u"bo"_qs); }},
    {"message recipient", u"Messages"_qs, [](Pocket &p, const QString &h) { p.messages = {{.from = u"ann"_qs, .to = h, .text = u"hi"_qs}}; },
     [](const QString &h) { return iso(u"ann"_qs) + u"  \u2192  "_qs + iso(h); }},
    // A sender whose name turns the rest of its line around stays inside its own isolate.
    {"message sender turning the line", u"Messages"_qs,
     [](Pocket &p, const QString &) { p.messages = {{.from = u"\u202Eann"_qs, .to = u"bo"_qs, .text = u"hi"_qs}}; },
     [](const QString &) { return iso(u"\u202Eann"_qs) + u"  \u2192  "_qs + iso(u"bo"_qs); }},
    {"message text", u"Messages"_qs, [](Pocket &p, const QString &h) { p.messages = {{.from = u"ann"_qs, .to = u"bo"_qs, .text = h}}; }, same},
    {"message time", u"Messages"_qs,
     [](Pocket &p, const QString &h) { p.messages = {{.from = u"ann"_qs, .to = u"bo"_qs, .text = u"hi"_qs, .time = h}}; }, same},
    {"note author", u"Notes"_qs, [](Pocket &p, const QString &h) { p.notes = {{.name = h, .text = u"hi"_qs}}; }, plus},
    {"note text", u"Notes"_qs, [](Pocket &p, const QString &h) { p.notes = {{.name = u"ann"_qs, .text = h}}; }, same},
    {"member", u"People"_qs, [](Pocket &p, const QString &h) { p.members = {{.name = h}}; }, plus},
    {"directory title", u"Directory"_qs, [](Pocket &p, const QString &h) { p.directory = {{.title = h}}; }, same},
    {"directory about", u"Directory"_qs, [](Pocket &p, const QString &h) { p.directory = {{.title = u"t"_qs, .about = h}}; }, same},
    {"Ask answer", u"Directory"_qs, [](Pocket &p, const QString &h) { p.ask = {{.role = u"assistant"_qs, .content = h}}; },
     [](const QString &h) { return u"Ask  "_qs + h; }},
    {"story title in the list", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = h}}; }, same},
    {"story deck in the list", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = u"t"_qs, .deck = h}}; }, same},
    {"story title", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = h, .body = u"b"_qs}}; }, same, true},
    {"story deck", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = u"t"_qs, .deck = h, .body = u"b"_qs}}; }, same, true},
    {"story source", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = u"t"_qs, .body = u"b"_qs, .source = h}}; }, same, true},
    {"story body", u"News"_qs, [](Pocket &p, const QString &h) { p.news = {{.title = u"t"_qs, .body = h}}; }, same, true},
    {"page title", u"Pages"_qs, [](Pocket &p, const QString &h) { p.directory = {{.title = h}}; }, same},
    {"game about", u"Games"_qs, [](Pocket &p, const QString &h) { p.games = {{.title = u"t"_qs, .about = h}}; }, same},
    {"place title", u"Maps"_qs, [](Pocket &p, const QString &h) { p.mapHits = {{.title = h}}; }, same},
    {"film title", u"Movies"_qs, [](Pocket &p, const QString &h) { p.movies = {{.title = h, .name = u"f"_qs}}; }, same},
    {"event about", u"Calendar"_qs, [](Pocket &p, const QString &h) { p.events = {{.title = u"t"_qs, .about = h}}; }, same},
    {"shared file title", u"Files"_qs, [](Pocket &p, const QString &h) { p.shares = {{.title = h}}; }, same},
    {"waiting file name", u"Files"_qs,
     [](Pocket &p, const QString &h) { p.outbox = {{.id = u"1"_qs, .kind = u"file"_qs, .to = u"bo"_qs, .text = u"x"_qs, .name = h}}; },
     [](const QString &h) { return iso(h) + u" is waiting on this phone."_qs; }},
    {"radio station", u"Radio"_qs, [](Pocket &p, const QString &h) { p.radio = h; }, same},
    {"banner", u"Maps"_qs, [](Pocket &, const QString &) {}, same, false, true},
};

/** The visible text items showing exactly this text. */
void showing(QQuickItem *item, const QString &text, QList<QQuickItem *> &found)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        showing(child, text, found);
}

class PlainTextRender : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ui.engine.reset();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    /** Lets the window draw once more, so that its layouts have placed what just changed. */
    void nextFrame()
    {
        bool drawn = false;
        const auto connection = QObject::connect(ui.window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        ui.window->update();
        EXPECT_TRUE(eventually([&] { return drawn; }));
        QObject::disconnect(connection);
    }

    /** Markup naming an image on the listener; the path says which field asked for it. */
    QString hostile(const char *field) const
    {
        return u"<b>x</b><img src=\""_qs + listener.door() + u'/' + QString::fromLatin1(field).replace(u' ', u'-') + u".png\">"_qs;
    }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    ScreenServices services{vault};
    LoopbackHttp listener;
    QmlWindow ui;
};

TEST_F(PlainTextRender, MarkupInEveryShownFieldStaysLiteralAndFetchesNothing)
{
    services.home.setPocket(emptyCopy());
    // One engine for every page, so that a fetch any of them started is still under way at the end.
    ASSERT_TRUE(ui.loadPage(u"Messages"_qs));
    QQuickItem *stack = ui.find<QQuickItem>("stack");
    ASSERT_NE(stack, nullptr);

    for (const HostileCase &c : hostileCases) {
        SCOPED_TRACE(c.field);
        const QString text = hostile(c.field);
        Pocket pocket = emptyCopy();
        c.put(pocket, text);
        services.home.setPocket(pocket);
        QVariant pushed;
        QMetaObject::invokeMethod(ui.window, "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, c.place));
        auto *page = pushed.value<QQuickItem *>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(eventually([&] { return !stack->property("busy").toBool(); }));
        auto *model = qobject_cast<RoomPageModel *>(page->property("pageModel").value<QObject *>());
        ASSERT_NE(model, nullptr);
        if (c.readStory) {
            ASSERT_TRUE(QmlWindow::press(ui.named(pocket.news.first().title)));
            ASSERT_TRUE(model->storyShown());
        }
        if (c.banner)
            model->setBanner(text);
        nextFrame();

        QList<QQuickItem *> found;
        showing(page, c.shown(text), found);
        ASSERT_FALSE(found.isEmpty()) << c.shown(text).toStdString();
        for (QQuickItem *item : found) {
            EXPECT_EQ(item->property("textFormat").toInt(), int(Qt::PlainText));
            // What is drawn is the text itself: the markup's characters take their room on the line.
            EXPECT_GT(item->property("contentWidth").toReal(), item->property("font").value<QFont>().pixelSize() * 4.0);
        }
    }

    // Nothing asked the listener for anything but the test's own probe.
    EXPECT_EQ(fetchedThroughProbe(*ui.engine, *ui.window, listener).join(u' ').toStdString(), "/probe.png");
}

} // namespace
