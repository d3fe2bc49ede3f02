// SPDX-License-Identifier: MIT
// Place pages with their actions, rendered offscreen from the real QML and
// used the way a screen reader uses them, against the reference household
// computer. Any QML warning fails the test.
#include "actionpage.h"
#include "outbox/ask.h"
#include "screens/pageactions.h"
#include "qmlwindow.h"

#include <QMediaPlayer>

#include <functional>
#include <optional>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

/** The household's films as a refresh reads them, and its station. */
Pocket householdCopy()
{
    Pocket pocket = fullCopy();
    pocket.movies = {{.title = u"Harbour Lights"_qs, .name = u"harbour-lights"_qs}, {.title = u"Night Train"_qs, .name = u"night train"_qs}};
    pocket.radio = u"Evening mix"_qs;
    return pocket;
}

QtMessageHandler g_windowHandler = nullptr;

/**
 * This machine has no sound server: the media backend reports each audio
 * sink that refuses it before it settles on one that plays. Those reports
 * are about the machine, not the page; everything else reaches the window's
 * collector.
 */
void withoutSoundServerReports(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QByteArrayView(context.category).startsWith("qt.multimedia") || message.startsWith(u"PulseAudioService:"))
        return;
    if (g_windowHandler)
        g_windowHandler(type, context, message);
}

class ActionRender : public ActionPage
{
protected:
    void SetUp() override
    {
        ActionPage::SetUp();
        g_windowHandler = qInstallMessageHandler(withoutSoundServerReports);
    }
    void TearDown() override
    {
        qml.engine.reset();
        qInstallMessageHandler(g_windowHandler);
        g_windowHandler = nullptr;
        EXPECT_TRUE(qml.warnings.isEmpty()) << qml.warnings.join(u'\n').toStdString();
        ActionPage::TearDown();
    }

    /** Opens the copy and shows a fresh page of the place on it. */
    void show(const QString &place, Pocket pocket, bool online)
    {
        pocket.door = computer.door();
        services.home.onOpen(std::move(pocket), u"a long passcode"_qs);
        services.home.setOnline(online);
        ASSERT_TRUE(qml.loadPage(place));
        model = qml.find<RoomPageModel>("roomPageModel");
        ASSERT_NE(model, nullptr);
        settle();
    }

    /** Lets bindings and layouts follow the last change. */
    void settle() { QCoreApplication::processEvents(); }

    bool press(const QString &name)
    {
        const bool pressed = QmlWindow::press(qml.named(name));
        settle();
        return pressed;
    }

    bool shows(const QString &name) { return qml.named(name) != nullptr; }

    QmlWindow qml;
    RoomPageModel *model = nullptr;
};

TEST_F(ActionRender, MapsKindsSearchAndOpenThePlaces)
{
    show(u"Maps"_qs, fullCopy(), true);
    EXPECT_TRUE(shows(u"Search places"_qs));
    for (const QString &label : {u"Restaurants"_qs, u"Gas"_qs, u"Grocery"_qs, u"Coffee"_qs, u"Pharmacy"_qs, u"Hospital"_qs, u"Park"_qs})
        EXPECT_TRUE(shows(label)) << label.toStdString();
    EXPECT_TRUE(shows(u"place 1"_qs));

    ASSERT_TRUE(press(u"Park"_qs));
    ASSERT_TRUE(eventually([&] { return shows(u"Riverside Park"_qs); }));
    EXPECT_FALSE(shows(u"place 1"_qs));
    qml.screenshot(u"page-maps-found"_qs);

    ASSERT_TRUE(press(u"Riverside Park"_qs));
    EXPECT_EQ(services.tabs.platformPath(), u"/maps?q=Riverside%20Park"_qs);
    EXPECT_EQ(services.tabs.section(), 0);
}

TEST_F(ActionRender, MapsOfflineSaysSoInTheBanner)
{
    show(u"Maps"_qs, fullCopy(), false);
    ASSERT_TRUE(press(u"Hospital"_qs));
    EXPECT_TRUE(shows(pageText::nearbyOffline));
    // The copy's places here carry no address.
    ASSERT_TRUE(press(u"place 3"_qs));
    EXPECT_TRUE(shows(pageText::nothingToOpen));
    EXPECT_EQ(computer.log().size(), 0);
}

TEST_F(ActionRender, DirectorySearchAndAsk)
{
    show(u"Directory"_qs, fullCopy(), true);
    model->setQuery(u"garden"_qs);
    settle();
    ASSERT_TRUE(press(u"Search"_qs));
    ASSERT_TRUE(eventually([&] { return shows(u"Watering plan and the seed calendar."_qs); }));

    // Ask, pressed with the computer on and off; what each text says is the Ask tests' to pin.
    const struct {
        const char *label;
        bool online;
        std::optional<QString> banner; // none: the exchange shows instead
    } cases[] = {{"online", true, std::nullopt}, {"offline", false, askText::offline}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.online)
            show(u"Directory"_qs, fullCopy(), false);
        const qsizetype asked = requests(u"/api/ask"_qs);
        model->setQuery(u"What is for dinner?"_qs);
        ASSERT_TRUE(press(u"Ask"_qs));
        if (c.banner) {
            EXPECT_TRUE(shows(*c.banner));
            EXPECT_EQ(model->banner(), *c.banner);
        } else {
            ASSERT_TRUE(eventually([&] { return shows(u"You  What is for dinner?"_qs); }));
            qml.screenshot(u"page-directory-asked"_qs);
        }
        EXPECT_FALSE(shows(askText::asking));
        EXPECT_EQ(shows(u"You  What is for dinner?"_qs), c.online);
        EXPECT_EQ(requests(u"/api/ask"_qs) - asked, c.online ? 1 : 0);
    }
}

TEST_F(ActionRender, AStoryIsReadAndAllStoriesBringsTheListBack)
{
    Pocket pocket = fullCopy();
    pocket.news[1].source = u"Town paper"_qs;
    show(u"News"_qs, pocket, false);
    ASSERT_TRUE(press(u"story 2"_qs));
    EXPECT_TRUE(qml.find<QQuickItem>("storySection")->isVisible());
    EXPECT_FALSE(qml.find<QQuickItem>("listSections")->isVisible());
    for (const QString &line : {u"story 2"_qs, u"deck 2"_qs, u"Town paper"_qs, u"body 2"_qs})
        EXPECT_TRUE(shows(line)) << line.toStdString();
    EXPECT_FALSE(shows(u"story 3"_qs));
    qml.screenshot(u"page-news-story"_qs);

    ASSERT_TRUE(press(u"All stories"_qs));
    EXPECT_FALSE(qml.find<QQuickItem>("storySection")->isVisible());
    EXPECT_TRUE(shows(u"story 3"_qs));
}

TEST_F(ActionRender, AFilmPlaysAboveTheFilms)
{
    show(u"Movies"_qs, householdCopy(), true);
    auto *section = qml.find<QQuickItem>("filmPlayerSection");
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->isVisible());

    ASSERT_TRUE(press(u"Night Train"_qs));
    const QPointer<QMediaPlayer> player = model->players()->filmPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(section->isVisible());
    auto *video = qml.find<QQuickItem>("filmVideo");
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(eventually([&] { return video->height() == 210; }));
    EXPECT_EQ(player->videoOutput(), video);
    EXPECT_TRUE(eventually([&] { return player->playbackState() == QMediaPlayer::PlayingState && player->position() > 0; }));
    EXPECT_LT(section->y(), qml.named(u"Harbour Lights"_qs)->mapToItem(section->parentItem(), QPointF()).y());

    ASSERT_TRUE(press(u"Night Train"_qs));
    EXPECT_EQ(model->players()->filmPlayer(), player.data());
    qml.screenshot(u"page-movies-playing"_qs);

    // The page ends and its player with it.
    qml.engine.reset();
    EXPECT_TRUE(player.isNull());
}

TEST_F(ActionRender, RadioPlayAndStopWhileOnlineOnly)
{
    show(u"Radio"_qs, householdCopy(), true);
    EXPECT_TRUE(shows(u"Evening mix"_qs));
    EXPECT_FALSE(qml.find<QQuickItem>("radioOfflineLine")->isVisible());
    ASSERT_TRUE(press(u"Play"_qs));
    EXPECT_TRUE(shows(u"Stop"_qs));
    EXPECT_TRUE(model->players()->radioOn());
    qml.screenshot(u"page-radio-playing"_qs);
    ASSERT_TRUE(press(u"Stop"_qs));
    EXPECT_TRUE(shows(u"Play"_qs));
    EXPECT_NE(model->players()->radioPlayer(), nullptr);

    services.home.setOnline(false);
    settle();
    EXPECT_FALSE(shows(u"Play"_qs));
    EXPECT_TRUE(shows(u"Play starts when the computer is on. The station name stays here."_qs));
}

/** Every page, on a full and an empty copy, with the computer on and off: drawn without a warning, every button named and pressable. */
TEST_F(ActionRender, EveryPageDrawsCleanly)
{
    const QString places[] = {u"Messages"_qs, u"Notes"_qs, u"People"_qs, u"Directory"_qs, u"News"_qs, u"Pages"_qs,
                              u"Games"_qs,    u"Maps"_qs,  u"Movies"_qs, u"Radio"_qs,     u"Calendar"_qs, u"Files"_qs};
    for (const bool online : {false, true}) {
        for (const bool full : {false, true}) {
            for (const QString &place : places) {
                SCOPED_TRACE((place + (online ? u" online"_qs : u" offline"_qs) + (full ? u" full"_qs : u" empty"_qs)).toStdString());
                show(place, full ? householdCopy() : emptyCopy(), online);
                // Along the visual tree, where a list view keeps its rows.
                QList<QQuickItem *> buttons;
                const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                    buttons.append(item);
                    for (QQuickItem *child : item->childItems())
                        collect(child);
                };
                collect(qml.window->contentItem());
                for (QQuickItem *item : buttons) {
                    if (!item->isVisible() || !item->inherits("QQuickAbstractButton"))
                        continue;
                    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item);
                    ASSERT_NE(readOut, nullptr);
                    EXPECT_FALSE(readOut->text(QAccessible::Name).isEmpty()) << item->property("text").toString().toStdString();
                    ASSERT_NE(readOut->actionInterface(), nullptr);
                    EXPECT_TRUE(readOut->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
                }
                if (!online && full && (place == u"Maps"_qs || place == u"Directory"_qs || place == u"Movies"_qs))
                    qml.screenshot(u"page-"_qs + place.toLower() + u"-actions"_qs);
            }
        }
    }
}

/** A finger's tap does what a screen reader's press does: a row, and a form button. */
TEST_F(ActionRender, ARowAndAButtonAnswerATap)
{
    show(u"Maps"_qs, fullCopy(), false);
    ASSERT_TRUE(qml.click(qml.named(u"place 3"_qs)));
    settle();
    EXPECT_EQ(model->banner(), pageText::nothingToOpen);
    ASSERT_TRUE(qml.click(qml.named(u"Gas"_qs)));
    settle();
    EXPECT_EQ(model->banner(), pageText::nearbyOffline);

    show(u"News"_qs, fullCopy(), false);
    ASSERT_TRUE(qml.click(qml.named(u"story 2"_qs)));
    settle();
    EXPECT_TRUE(shows(u"body 2"_qs));
    ASSERT_TRUE(qml.click(qml.named(u"All stories"_qs)));
    settle();
    EXPECT_FALSE(model->storyShown());
    EXPECT_TRUE(shows(u"story 3"_qs));
}

} // namespace
