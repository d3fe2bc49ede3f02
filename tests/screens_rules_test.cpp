// SPDX-License-Identifier: MIT
// The rules behind what the screens show, which QML only binds to: the setup
// form's part, the home tab's bar and its button, the place list's waiting
// line and online dot, and the radio's button. Each as a table, through the
// view models the window uses.
#include "copy/vault.h"
#include "screens/theme.h"

#include "actionpage.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "pagecopies.h"
#include "screenservices.h"

#include <gtest/gtest.h>

namespace {

const QString listTitle = QStringLiteral("+\u2068ann\u2069"); // emptyCopy()'s name, ann
const QString door = QStringLiteral("http://127.0.0.1:9");

/** The window's view models on an open copy, with no computer: nothing here goes on the network. */
class OpenCopy : public ::testing::Test
{
protected:
    void open(Pocket pocket, bool online)
    {
        services.home.onOpen(std::move(pocket), QStringLiteral("a long passcode"));
        services.home.setOnline(online);
    }
    void TearDown() override { services.settle(); }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    ScreenServices services{vault};
};

// The home tab's bar: what it shows, and where its trailing button leads.
struct HomeBarCase {
    const char *when;
    bool online;
    QString door;
    bool savedCopyChosen; // "Saved copy" was pressed before
    QString title;
    QString trailingText; // empty: no button
    bool platformShown;
    bool platformShownAfterPress;
};

class HomeBarRules : public OpenCopy, public ::testing::WithParamInterface<HomeBarCase>
{
};

TEST_P(HomeBarRules, TitleButtonAndWhereTheButtonLeads)
{
    const HomeBarCase &c = GetParam();
    SCOPED_TRACE(c.when);
    Pocket pocket = emptyCopy();
    pocket.door = c.door;
    open(pocket, c.online);
    TabScreen &tabs = services.tabs;
    if (c.savedCopyChosen)
        tabs.showSavedCopy();

    EXPECT_EQ(tabs.platformShown(), c.platformShown);
    EXPECT_EQ(tabs.homeBarTitle(), c.title);
    EXPECT_EQ(tabs.homeBarTrailingText(), c.trailingText);

    tabs.homeBarTrailing();
    EXPECT_EQ(tabs.platformShown(), c.platformShownAfterPress);
    if (c.platformShownAfterPress)
        EXPECT_EQ(tabs.platformPath(), u"/directory");
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, HomeBarRules,
    ::testing::Values(
        HomeBarCase{"the platform, inline", true, door, false, u"Orbin"_qs, u"Saved copy"_qs, true, false},
        HomeBarCase{"the list with the computer on", true, door, true, listTitle, u"Platform"_qs, false, true},
        HomeBarCase{"the list with the computer off", false, door, false, listTitle, QString(), false, false},
        HomeBarCase{"the list before the copy knows an address", true, QString(), false, listTitle, u"Platform"_qs, false, false}),
    [](const auto &info) { return std::to_string(info.index); });

// The place list's first section: the dot beside the status, and the line of waiting items.
struct ListStatusCase {
    bool online;
    int waiting;
    QColor dot;
    QString waitingLine; // empty: no line
};

class ListStatusRules : public OpenCopy, public ::testing::WithParamInterface<ListStatusCase>
{
};

TEST_P(ListStatusRules, DotAndWaitingLine)
{
    const ListStatusCase &c = GetParam();
    Pocket pocket = emptyCopy();
    pocket.door = door;
    for (int i = 0; i < c.waiting; ++i)
        pocket.outbox.append({.id = QString::number(i), .kind = u"note"_qs, .text = numbered("note", i)});
    open(pocket, c.online);

    EXPECT_EQ(services.tabs.waitingCount(), c.waiting);
    EXPECT_EQ(services.tabs.waitingLine(), c.waitingLine);
    EXPECT_EQ(services.tabs.onlineDotColor(), c.dot);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ListStatusRules,
                         ::testing::Values(ListStatusCase{true, 0, Theme::paletteGreen, QString()},
                                           ListStatusCase{false, 0, Theme::dimmedCream, QString()},
                                           ListStatusCase{true, 1, Theme::paletteGreen, u"1 waiting for the computer"_qs},
                                           ListStatusCase{false, 12, Theme::dimmedCream, u"12 waiting for the computer"_qs}));

// The setup form shows one part at a time, by what the search found and what the user confirmed.
struct SetupSectionCase {
    bool found;
    bool confirmed;
    SetupScreen::Section section;
};

class SetupSectionRules : public ::testing::TestWithParam<SetupSectionCase>
{
};

TEST_P(SetupSectionRules, OnePartAtATime)
{
    const SetupSectionCase &c = GetParam();
    EXPECT_EQ(SetupScreen::sectionFor(c.found, c.confirmed), c.section);
}

INSTANTIATE_TEST_SUITE_P(Setup, SetupSectionRules,
                         ::testing::Values(SetupSectionCase{false, false, SetupScreen::Search},
                                           // A search that no longer finds the computer goes back to searching.
                                           SetupSectionCase{false, true, SetupScreen::Search},
                                           SetupSectionCase{true, false, SetupScreen::Words},
                                           SetupSectionCase{true, true, SetupScreen::Phone}));

/** The setup screen as the window has it, over a Wi-Fi where the reference computer comes and goes. */
class SetupSteps : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_COMPUTER_STARTED(computer); }
    void TearDown() override { services.settle(); }

    void searchAndWait()
    {
        services.setup.search();
        ASSERT_TRUE(eventually([&] { return !services.setup.busy(); }));
    }

    HouseholdComputer computer;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    ScreenServices services{vault};
};

TEST_F(SetupSteps, ThePartFollowsTheSearchAndTheWords)
{
    SetupScreen &setup = services.setup;
    EXPECT_EQ(setup.section(), SetupScreen::Search);
    searchAndWait();
    EXPECT_EQ(setup.section(), SetupScreen::Search) << "nothing found with the computer away";

    services.wifi.computer = computer.door();
    searchAndWait();
    EXPECT_EQ(setup.section(), SetupScreen::Words);
    setup.confirmWords();
    EXPECT_EQ(setup.section(), SetupScreen::Phone);
    searchAndWait();
    EXPECT_EQ(setup.section(), SetupScreen::Words) << "looking again asks for the words again";

    setup.confirmWords();
    services.wifi.computer.clear();
    searchAndWait();
    EXPECT_EQ(setup.section(), SetupScreen::Search);
}

// "Play" and "Stop" only on the Radio page, and only while the computer is on.
struct RadioButtonCase {
    const char *place;
    bool online;
    bool shown;
};

class RadioButtonRules : public ActionPage, public ::testing::WithParamInterface<RadioButtonCase>
{
};

TEST_P(RadioButtonRules, ShownOnlyWhileTheComputerIsOn)
{
    const RadioButtonCase &c = GetParam();
    Pocket pocket = emptyCopy();
    pocket.radio = u"Evening mix"_qs;
    open(QString::fromLatin1(c.place), pocket, c.online);
    EXPECT_EQ(page->radioButtonShown(), c.shown);
    // The flag follows the computer while the page is open.
    services.home.setOnline(!c.online);
    EXPECT_EQ(page->radioButtonShown(), !c.shown && page->showsRadio());
}

INSTANTIATE_TEST_SUITE_P(Pages, RadioButtonRules,
                         ::testing::Values(RadioButtonCase{"Radio", true, true}, RadioButtonCase{"Radio", false, false},
                                           RadioButtonCase{"Movies", true, false}, RadioButtonCase{"Movies", false, false}));

} // namespace
