// SPDX-License-Identifier: MIT
// Place pages rendered offscreen from the real QML: any QML warning fails the test.
#include "eventually.h"
#include "householdwifi.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "outbox/outboxgate.h"
#include "pagecopies.h"
#include "qmlwindow.h"
#include "screens/phonehomeforeign.h"
#include "screens/roompagemodel.h"
#include "screenservices.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>


Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

/** The texts of every item a person can see, in tree order. */
void visibleTexts(const QQuickItem *item, QStringList &texts)
{
    if (!item->isVisible())
        return;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        texts.append(text.toString());
    for (const QQuickItem *child : item->childItems())
        visibleTexts(child, texts);
}

/** Every visible item that shows a text is read out by a screen reader under a name; a text field by its placeholder. */
void expectAccessibleNames(QQuickItem *item)
{
    if (!item->isVisible())
        return;
    const bool field = item->property("placeholderText").isValid();
    const QString shown = field ? item->property("placeholderText").toString() : item->property("text").toString();
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item);
    if (!shown.isEmpty()) {
        ASSERT_NE(readOut, nullptr) << shown.toStdString();
        EXPECT_EQ(readOut->text(QAccessible::Name), shown);
    }
    // A field's placeholder and cursor, and a button's label, are parts of it, read out with it.
    if (field || (readOut && readOut->role() == QAccessible::Button))
        return;
    for (QQuickItem *child : item->childItems())
        expectAccessibleNames(child);
}

class PageRender : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ui.engine.reset();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    void show(const QString &place)
    {
        ASSERT_TRUE(ui.loadPage(place));
        window = ui.window;
        ASSERT_NE(window, nullptr);
        page = window->findChild<QQuickItem *>(QStringLiteral("roomPage"));
        ASSERT_NE(page, nullptr);
        // Let the layouts settle so sizes and visibility are final.
        QCoreApplication::processEvents();
        screenshot(place);
    }

    QQuickItem *item(const char *name) const { return QmlWindow::findIn<QQuickItem>(page, QString::fromLatin1(name)); }

    /** The texts a person sees scrolling the page from top to bottom; the page is back at its top after. */
    QStringList texts() const
    {
        QStringList found;
        auto *list = item("pageList");
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        for (int screen = 0; screen < 1000; ++screen) {
            QCoreApplication::processEvents();
            visibleTexts(page, found);
            if (list->property("atYEnd").toBool())
                break;
            list->setProperty("contentY", list->property("contentY").toReal() + list->height() / 2);
        }
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QCoreApplication::processEvents();
        return found;
    }

    /** The rows made for the page's list so far. */
    qsizetype madeRows() const
    {
        const QList<QQuickItem *> items = item("pageList")->property("contentItem").value<QQuickItem *>()->childItems();
        return std::count_if(items.begin(), items.end(), [](const QQuickItem *i) { return i->property("line").isValid(); });
    }

    void screenshot(const QString &name)
    {
        const QByteArray folder = qgetenv("ORBIN_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(folder) + QStringLiteral("/page-") + name + QStringLiteral(".png"));
    }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    // The pages reach the tabs for their actions; nothing here starts one.
    ScreenServices services{vault};
    PhoneHome &home = services.home;
    QmlWindow ui;
    QQuickWindow *window = nullptr;
    QQuickItem *page = nullptr;
};

/** A text each page shows on the full copy, and the empty text it shows on the empty one. */
struct RenderCase {
    QString place;
    QString fullText;
    QString emptyText;
};

const RenderCase renderCases[] = {
    {u"Messages"_qs, u"\u2068ann\u2069  \u2192  \u2068bo\u2069"_qs, u"No messages in this copy yet."_qs},
    {u"Notes"_qs, u"+\u2068word\u2069"_qs, u"No notes in this copy yet."_qs},
    {u"People"_qs, u"+\u2068member 45\u2069"_qs, u"No people in this copy yet."_qs},
    {u"Directory"_qs, u"You  question 9"_qs, u"Nothing in this directory yet."_qs},
    {u"News"_qs, u"deck 41"_qs, u"Stories arrive when the computer is on. They stay on this phone."_qs},
    {u"Pages"_qs, u"page 80"_qs, u"Pages arrive with the directory copy."_qs},
    {u"Games"_qs, u"about game 90"_qs, u"Games arrive when the computer is on."_qs},
    {u"Maps"_qs, u"place 30"_qs, u"No places in this copy yet."_qs},
    {u"Movies"_qs, u"film 45"_qs, u"No films in this copy yet."_qs},
    {u"Radio"_qs, u"Orbin FM"_qs, u"No station in this copy yet."_qs},
    {u"Calendar"_qs, u"day 45"_qs, u"No events in this copy yet."_qs},
    {u"Files"_qs, u"\u2068plan.txt\u2069 is waiting on this phone."_qs, u"No files in this copy yet."_qs},
};

/** Every page on a full and on an empty copy, with the computer on and off: its text for the copy, every shown text named. */
TEST_F(PageRender, EveryPageDraws)
{
    for (const bool online : {false, true}) {
        for (const bool full : {true, false}) {
            home.setPocket(full ? fullCopy() : emptyCopy());
            home.setOnline(online);
            for (const RenderCase &c : renderCases) {
                SCOPED_TRACE((c.place + (full ? u" full"_qs : u" empty"_qs) + (online ? u" online"_qs : u" offline"_qs)).toStdString());
                show(c.place);
                const QStringList shown = texts();
                EXPECT_TRUE(shown.contains(c.place)) << shown.join(u'|').toStdString();
                EXPECT_EQ(shown.contains(c.fullText), full) << shown.join(u'|').toStdString();
                EXPECT_EQ(shown.contains(c.emptyText), !full) << shown.join(u'|').toStdString();
                // Radio has no list, so no empty section: its station line says it all.
                EXPECT_EQ(item("emptySection")->isVisible(), !full && c.place != u"Radio"_qs);
                expectAccessibleNames(page);
            }
        }
    }
}

TEST_F(PageRender, TitlesAreLargeOnTheThreeTabsAndInlineElsewhere)
{
    home.setPocket(emptyCopy());
    for (const RenderCase &c : renderCases) {
        SCOPED_TRACE(c.place.toStdString());
        show(c.place);
        const bool large = c.place == u"Messages"_qs || c.place == u"Notes"_qs || c.place == u"Directory"_qs;
        EXPECT_EQ(item("largeTitle")->isVisible(), large);
        EXPECT_EQ(item("inlineTitle")->isVisible(), !large);
        EXPECT_EQ((large ? item("largeTitle") : item("inlineTitle"))->property("text").toString(), c.place);
    }
}

TEST_F(PageRender, DirectoryFiltersAsTheUserTypes)
{
    home.setPocket(fullCopy());
    show(u"Directory"_qs);
    auto *field = item("searchField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), u"Search the directory"_qs);
    EXPECT_TRUE(texts().contains(u"page 40"_qs));

    window->requestActivate();
    field->forceActiveFocus();
    for (const char key : QByteArray(" +KITCHEN")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(key)));
        QCoreApplication::sendEvent(window, &press);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(page->property("pageModel").value<QObject *>()->property("query").toString(), u" +KITCHEN"_qs);
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(u"Kitchen"_qs));
    EXPECT_TRUE(shown.contains(u"Garden"_qs));
    EXPECT_TRUE(shown.contains(u"Kept by the kitchen"_qs));
    EXPECT_FALSE(shown.contains(u"page 40"_qs));
    // The typed text stays in the field while the rows below it change.
    EXPECT_EQ(field->property("text").toString(), u" +KITCHEN"_qs);
}

TEST_F(PageRender, FollowsTheCopyWhileShown)
{
    home.setPocket(emptyCopy());
    show(u"Files"_qs);
    EXPECT_TRUE(texts().contains(u"No files in this copy yet."_qs));

    home.setPocket(waitingFileCopy());
    QCoreApplication::processEvents();
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(u"\u2068note.txt\u2069 is waiting on this phone."_qs));
    EXPECT_FALSE(shown.contains(u"No files in this copy yet."_qs));
}

TEST_F(PageRender, BannerIsTheFirstLineWhenSet)
{
    home.setPocket(fullCopy());
    show(u"Maps"_qs);
    EXPECT_FALSE(item("bannerSection")->isVisible());
    auto *model = qobject_cast<RoomPageModel *>(page->property("pageModel").value<QObject *>());
    ASSERT_NE(model, nullptr);
    model->setBanner(u"Nothing to open for this yet."_qs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item("bannerSection")->isVisible());
    EXPECT_TRUE(texts().contains(u"Nothing to open for this yet."_qs));
    // The layout places it on the next frame.
    EXPECT_TRUE(eventually([&] { return item("bannerSection")->y() < item("listSections")->y(); }));
}

TEST_F(PageRender, RadioSaysWhenPlayWaitsForTheComputer)
{
    home.setPocket(fullCopy());
    show(u"Radio"_qs);
    EXPECT_TRUE(texts().contains(u"Play starts when the computer is on. The station name stays here."_qs));
    home.setOnline(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(texts().contains(u"Play starts when the computer is on. The station name stays here."_qs));
}

TEST_F(PageRender, PushedPageGoesBack)
{
    home.setPocket(fullCopy());
    show(u"Notes"_qs);
    EXPECT_FALSE(item("backButton")->isVisible());
    auto *stack = window->findChild<QQuickItem *>(QStringLiteral("stack"));
    ASSERT_NE(stack, nullptr);

    QVariant pushed;
    QMetaObject::invokeMethod(window, "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, u"People"_qs));
    auto *people = pushed.value<QQuickItem *>();
    ASSERT_NE(people, nullptr);
    ASSERT_TRUE(eventually([&] { return !stack->property("busy").toBool(); }));
    EXPECT_EQ(people->property("title").toString(), u"People"_qs);
    auto *back = people->findChild<QQuickItem *>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    // The way a screen reader presses it.
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(back);
    ASSERT_NE(readOut, nullptr);
    ASSERT_NE(readOut->actionInterface(), nullptr);
    readOut->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(eventually([&] { return stack->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }));
}

TEST_F(PageRender, AListOfFiftyThousandMakesOnlyTheRowsOnScreen)
{
    Pocket pocket = emptyCopy();
    pocket.members.reserve(50'000);
    for (int i = 1; i <= 50'000; ++i)
        pocket.members.append({.name = numbered("member", i)});
    home.setPocket(pocket);
    show(u"People"_qs);
    EXPECT_NE(ui.named(u"+\u2068member 1\u2069"_qs), nullptr);
    EXPECT_GT(madeRows(), 0);
    EXPECT_LT(madeRows(), 60);

    QMetaObject::invokeMethod(item("pageList"), "positionViewAtEnd");
    // The rows that scrolled away are let go.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(ui.named(u"+\u2068member 50000\u2069"_qs), nullptr);
    EXPECT_EQ(ui.named(u"+\u2068member 1\u2069"_qs), nullptr);
    EXPECT_LT(madeRows(), 60);
}

} // namespace
