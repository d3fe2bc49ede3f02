// SPDX-License-Identifier: MIT
// What each place page draws from the copy, driven through its view model without a window.
#include "memorypreferences.h"
#include "memorystore.h"
#include "pagecopies.h"
#include "copy/vault.h"
#include "home/phonehome.h"
#include "outbox/outboxgate.h"
#include "screens/opencopy.h"
#include "screens/pagerows.h"
#include "screens/roompagemodel.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Look = RowLook::Look;

/** One page opened on one copy, and what it must draw. */
struct PageCase {
    const char *label;
    QString place;
    Pocket (*copy)();
    QString query;
    QString title;
    bool large;
    Look look;
    bool tappable;
    qsizetype shown;
    /** Empty when the empty text must not show. */
    QString emptyText;
    /** The first and last drawn rows, exactly; left empty when nothing is drawn. */
    RowLines firstRow;
    RowLines lastRow;
};

void PrintTo(const PageCase &c, std::ostream *out)
{
    *out << c.label;
}

void PrintTo(const RowLines &row, std::ostream *out)
{
    *out << '{' << row.heading.toStdString() << " | " << row.line.toStdString() << " | " << row.detail.toStdString() << " | "
         << row.presence.toStdString() << " | " << row.active << '}';
}

RowLines message(const QString &heading, const QString &text, const QString &time)
{
    return {.heading = heading, .line = text, .detail = time};
}

RowLines note(const QString &heading, const QString &text)
{
    return {.heading = heading, .line = text};
}

RowLines person(const QString &line, bool here)
{
    return {.line = line, .presence = here ? QStringLiteral("Here") : QStringLiteral("Away"), .active = here};
}

RowLines twoLine(const QString &title, const QString &second = {})
{
    return {.line = title, .detail = second};
}

RowLines film(const QString &title)
{
    return {.line = title};
}

/** Row i of the list's model, read through its roles as a delegate reads them. */
RowLines rowAt(const QAbstractItemModel *rows, int i)
{
    const QHash<int, QByteArray> roles = rows->roleNames();
    const auto read = [&](const char *role) { return rows->data(rows->index(i, 0), roles.key(role)); };
    return {.heading = read("heading").toString(),
            .line = read("line").toString(),
            .detail = read("detail").toString(),
            .presence = read("presence").toString(),
            .active = read("active").toBool()};
}

const QString arrow = QStringLiteral("  \u2192  ");

/** A name as the pages set it beside other text: between first-strong isolates. */
QString iso(const QString &name)
{
    return u'\u2068' + name + u'\u2069';
}

const PageCase pageCases[] = {
    {"MessagesShowTheFirst40Of45", u"Messages"_qs, fullCopy, {}, u"Messages"_qs, true, Look::MessageLook, false, 40, {},
     message(iso(u"ann"_qs) + arrow + iso(u"bo"_qs), u"message 1"_qs, u"09:01"_qs),
     message(iso(u"ann"_qs) + arrow + iso(u"bo"_qs), u"message 40"_qs, u"09:40"_qs)},
    {"MessageFromNobodyIsFromSomeoneAndHasNoTime", u"Messages"_qs, oddRowsCopy, {}, u"Messages"_qs, true, Look::MessageLook,
     false, 1, {}, message(u"Someone"_qs + arrow + iso(u"bo"_qs), u"who wrote this"_qs, {}),
     message(u"Someone"_qs + arrow + iso(u"bo"_qs), u"who wrote this"_qs, {})},
    {"MessagesEmpty", u"Messages"_qs, emptyCopy, {}, u"Messages"_qs, true, Look::MessageLook, false, 0,
     u"No messages in this copy yet."_qs, {}, {}},
    {"NotesShowTheFirst40Of41", u"Notes"_qs, fullCopy, {}, u"Notes"_qs, true, Look::NoteLook, false, 40, {},
     note(u"+"_qs + iso(u"word"_qs), u"note 1"_qs), note(u"+"_qs + iso(u"ann"_qs), u"note 40"_qs)},
    {"NoteWithoutNameHasNoHeading", u"Notes"_qs, oddRowsCopy, {}, u"Notes"_qs, true, Look::NoteLook, false, 2, {},
     note({}, u"nameless"_qs), note(u"+"_qs + iso(u"bo"_qs), u"plus inside"_qs)},
    {"NotesEmpty", u"Notes"_qs, emptyCopy, {}, u"Notes"_qs, true, Look::NoteLook, false, 0, u"No notes in this copy yet."_qs,
     {}, {}},
    {"PeopleAllWithOnePlus", u"People"_qs, fullCopy, {}, u"People"_qs, false, Look::PersonLook, false, 45, {},
     person(u"+"_qs + iso(u"ann"_qs), true), person(u"+"_qs + iso(u"member 45"_qs), false)},
    {"PeopleEmpty", u"People"_qs, emptyCopy, {}, u"People"_qs, false, Look::PersonLook, false, 0,
     u"No people in this copy yet."_qs, {}, {}},
    {"DirectoryFirst40", u"Directory"_qs, fullCopy, {}, u"Directory"_qs, true, Look::TwoLineLook, false, 40, {},
     twoLine(u"Kitchen"_qs, u"where we cook"_qs), twoLine(u"page 40"_qs)},
    {"DirectoryQueryOfSpacesPlusAndCapitalsFiltersOnTheWord", u"Directory"_qs, fullCopy, u"  +KITCHEN \n"_qs,
     u"Directory"_qs, true, Look::TwoLineLook, false, 3, {}, twoLine(u"Kitchen"_qs, u"where we cook"_qs),
     twoLine(u"Recipes"_qs, u"Kept by the kitchen"_qs)},
    {"DirectoryQueryOfSpacesShowsTheWholeDirectory", u"Directory"_qs, fullCopy, u"   \n"_qs, u"Directory"_qs, true,
     Look::TwoLineLook, false, 40, {}, twoLine(u"Kitchen"_qs, u"where we cook"_qs), twoLine(u"page 40"_qs)},
    {"DirectoryQueryMatchingNothingShowsTheEmptyText", u"Directory"_qs, fullCopy, u"zebra"_qs, u"Directory"_qs, true,
     Look::TwoLineLook, false, 0, u"Nothing in this directory yet."_qs, {}, {}},
    {"DirectoryEmpty", u"Directory"_qs, emptyCopy, {}, u"Directory"_qs, true, Look::TwoLineLook, false, 0,
     u"Nothing in this directory yet."_qs, {}, {}},
    {"NewsAllStoriesWithDecks", u"News"_qs, fullCopy, {}, u"News"_qs, false, Look::TwoLineLook, true, 41, {},
     twoLine(u"story 1"_qs, u"deck 1"_qs), twoLine(u"story 41"_qs, u"deck 41"_qs)},
    {"NewsEmpty", u"News"_qs, emptyCopy, {}, u"News"_qs, false, Look::TwoLineLook, true, 0,
     u"Stories arrive when the computer is on. They stay on this phone."_qs, {}, {}},
    {"PagesFirst80Of85", u"Pages"_qs, fullCopy, {}, u"Pages"_qs, false, Look::TwoLineLook, true, 80, {},
     twoLine(u"Kitchen"_qs, u"where we cook"_qs), twoLine(u"page 80"_qs)},
    {"PagesIgnoreTheQuery", u"Pages"_qs, fullCopy, u"kitchen"_qs, u"Pages"_qs, false, Look::TwoLineLook, true, 80, {},
     twoLine(u"Kitchen"_qs, u"where we cook"_qs), twoLine(u"page 80"_qs)},
    {"PagesEmpty", u"Pages"_qs, emptyCopy, {}, u"Pages"_qs, false, Look::TwoLineLook, true, 0,
     u"Pages arrive with the directory copy."_qs, {}, {}},
    {"GamesAll", u"Games"_qs, fullCopy, {}, u"Games"_qs, false, Look::TwoLineLook, true, 90, {},
     twoLine(u"game 1"_qs, u"about game 1"_qs), twoLine(u"game 90"_qs, u"about game 90"_qs)},
    {"GamesEmpty", u"Games"_qs, emptyCopy, {}, u"Games"_qs, false, Look::TwoLineLook, true, 0,
     u"Games arrive when the computer is on."_qs, {}, {}},
    {"MapsFirst30Of35", u"Maps"_qs, fullCopy, {}, u"Maps"_qs, false, Look::TwoLineLook, true, 30, {},
     twoLine(u"place 1"_qs, u"about place 1"_qs), twoLine(u"place 30"_qs, u"about place 30"_qs)},
    {"MapsEmpty", u"Maps"_qs, emptyCopy, {}, u"Maps"_qs, false, Look::TwoLineLook, true, 0, u"No places in this copy yet."_qs,
     {}, {}},
    {"MoviesAllByTitle", u"Movies"_qs, fullCopy, {}, u"Movies"_qs, false, Look::FilmLook, true, 45, {}, film(u"film 1"_qs),
     film(u"film 45"_qs)},
    {"MoviesEmpty", u"Movies"_qs, emptyCopy, {}, u"Movies"_qs, false, Look::FilmLook, true, 0, u"No films in this copy yet."_qs,
     {}, {}},
    {"RadioHasNoList", u"Radio"_qs, fullCopy, {}, u"Radio"_qs, false, Look::NoLook, false, 0, {}, {}, {}},
    {"RadioEmptyHasNoEmptyText", u"Radio"_qs, emptyCopy, {}, u"Radio"_qs, false, Look::NoLook, false, 0, {}, {}, {}},
    {"CalendarAll", u"Calendar"_qs, fullCopy, {}, u"Calendar"_qs, false, Look::TwoLineLook, true, 45, {},
     twoLine(u"event 1"_qs, u"day 1"_qs), twoLine(u"event 45"_qs, u"day 45"_qs)},
    {"CalendarEmpty", u"Calendar"_qs, emptyCopy, {}, u"Calendar"_qs, false, Look::TwoLineLook, true, 0,
     u"No events in this copy yet."_qs, {}, {}},
    {"FilesFirst30Of35", u"Files"_qs, fullCopy, {}, u"Files"_qs, false, Look::TwoLineLook, true, 30, {},
     twoLine(u"file 1"_qs, u"from ann"_qs), twoLine(u"file 30"_qs, u"from ann"_qs)},
    {"FilesEmpty", u"Files"_qs, emptyCopy, {}, u"Files"_qs, false, Look::TwoLineLook, true, 0, u"No files in this copy yet."_qs,
     {}, {}},
    {"FilesWithOnlyAWaitingFileHaveNoEmptyText", u"Files"_qs, waitingFileCopy, {}, u"Files"_qs, false, Look::TwoLineLook,
     true, 0, {}, {}, {}},
    {"FilesWithOnlyAWaitingNoteShowTheEmptyText", u"Files"_qs, waitingNoteCopy, {}, u"Files"_qs, false, Look::TwoLineLook,
     true, 0, u"No files in this copy yet."_qs, {}, {}},
    {"UnknownPlaceShowsFiles", u"Garden"_qs, fullCopy, {}, u"Files"_qs, false, Look::TwoLineLook, true, 30, {},
     twoLine(u"file 1"_qs, u"from ann"_qs), twoLine(u"file 30"_qs, u"from ann"_qs)},
    {"UnknownPlaceEmptyShowsTheFilesText", u"messages"_qs, emptyCopy, {}, u"Files"_qs, false, Look::TwoLineLook, true, 0,
     u"No files in this copy yet."_qs, {}, {}},
};

/** A home holding an open copy, and a page on it. */
class PageModel : public ::testing::Test
{
protected:
    void open(const Pocket &pocket, const QString &place, bool online = false)
    {
        home.setPocket(pocket);
        home.setOnline(online);
        model.setCopy(&copy);
        model.setPlace(place);
    }

    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    PhoneHome home{vault};
    // Nothing here reaches the network or the gate.
    QNetworkAccessManager network;
    OutboxGate gate;
    OpenCopy copy{home, network, gate};
    RoomPageModel model;
};

class PageTable : public PageModel, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(PageTable, DrawsTheCopy)
{
    const PageCase &c = GetParam();
    open(c.copy(), c.place);
    model.setQuery(c.query);

    EXPECT_EQ(model.place(), c.title);
    EXPECT_EQ(model.property("title").toString(), c.title);
    EXPECT_EQ(model.largeTitle(), c.large);
    EXPECT_EQ(model.rowLook(), c.look);
    EXPECT_EQ(model.rowsTappable(), c.tappable);
    EXPECT_EQ(model.showsRows(), c.look != Look::NoLook);
    ASSERT_EQ(model.rows().size(), c.shown);
    EXPECT_EQ(model.emptyText(), c.emptyText);
    if (c.shown > 0) {
        EXPECT_EQ(model.rows().first(), c.firstRow);
        EXPECT_EQ(model.rows().last(), c.lastRow);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, PageTable, ::testing::ValuesIn(pageCases),
                         [](const auto &info) { return std::string(info.param.label); });

/** Which extra sections each page carries beside its list. */
struct SectionCase {
    QString place;
    bool search;
    bool places;
    bool filmPlayer;
    bool radio;
    bool waitingFiles;
};

TEST_F(PageModel, EachPageCarriesItsOwnSections)
{
    const SectionCase cases[] = {
        {u"Messages"_qs, false, false, false, false, false}, {u"Notes"_qs, false, false, false, false, false},
        {u"People"_qs, false, false, false, false, false},   {u"Directory"_qs, true, false, false, false, false},
        {u"News"_qs, false, false, false, false, false},     {u"Pages"_qs, false, false, false, false, false},
        {u"Games"_qs, false, false, false, false, false},    {u"Maps"_qs, false, true, false, false, false},
        {u"Movies"_qs, false, false, true, false, false},    {u"Radio"_qs, false, false, false, true, false},
        {u"Calendar"_qs, false, false, false, false, false}, {u"Files"_qs, false, false, false, false, true},
    };
    open(fullCopy(), {});
    for (const SectionCase &c : cases) {
        SCOPED_TRACE(c.place.toStdString());
        model.setPlace(c.place);
        EXPECT_EQ(model.showsSearch(), c.search);
        EXPECT_EQ(model.showsAskTurns(), c.search);
        EXPECT_EQ(model.showsPlaces(), c.places);
        EXPECT_EQ(model.showsFilmPlayer(), c.filmPlayer);
        EXPECT_EQ(model.showsRadio(), c.radio);
        EXPECT_EQ(model.showsWaitingFiles(), c.waitingFiles);
        EXPECT_EQ(model.askTurns().isEmpty(), !c.search);
        EXPECT_EQ(model.waitingFiles().isEmpty(), !c.waitingFiles);
        EXPECT_EQ(model.radioLine().isEmpty(), !c.radio);
    }
}

TEST_F(PageModel, WaitingFilesAreTheOutboxFilesInOrder)
{
    open(fullCopy(), u"Files"_qs);
    EXPECT_EQ(model.waitingFiles(),
              QStringList({iso(u"plan.txt"_qs) + u" is waiting on this phone."_qs, iso(u"note.txt"_qs) + u" is waiting on this phone."_qs}));
}

TEST_F(PageModel, DirectoryShowsTheLastSixAskTurns)
{
    open(fullCopy(), u"Directory"_qs);
    const QVariantList turns = model.askTurns();
    ASSERT_EQ(turns.size(), 6);
    // Turns 4 to 9 of nine: user turns are the odd ones, labelled "You"; the rest are the assistant's.
    EXPECT_EQ(turns.first().toMap(), (QVariantMap{{u"text"_qs, u"Ask  answer 4"_qs}, {u"user"_qs, false}}));
    EXPECT_EQ(turns.at(1).toMap(), (QVariantMap{{u"text"_qs, u"You  question 5"_qs}, {u"user"_qs, true}}));
    EXPECT_EQ(turns.last().toMap(), (QVariantMap{{u"text"_qs, u"You  question 9"_qs}, {u"user"_qs, true}}));
}

TEST_F(PageModel, AnyRoleButUserIsLabelledAsk)
{
    Pocket pocket = emptyCopy();
    pocket.ask = {{.role = u"system"_qs, .content = u"hello"_qs}, {.role = u"User"_qs, .content = u"hi"_qs}};
    open(pocket, u"Directory"_qs);
    ASSERT_EQ(model.askTurns().size(), 2);
    EXPECT_EQ(model.askTurns().at(0).toMap().value(u"text"_qs), u"Ask  hello"_qs);
    EXPECT_EQ(model.askTurns().at(1).toMap().value(u"text"_qs), u"Ask  hi"_qs);
}

/** The Radio page's two lines, by what the copy holds and whether the computer is on. */
TEST_F(PageModel, RadioLines)
{
    const struct {
        QString radio;
        bool online;
        QString line;
        QString offlineLine;
    } cases[] = {
        {u"Orbin FM · jazz"_qs, false, u"Orbin FM · jazz"_qs, u"Play starts when the computer is on. The station name stays here."_qs},
        {u"Orbin FM · jazz"_qs, true, u"Orbin FM · jazz"_qs, {}},
        {{}, false, u"No station in this copy yet."_qs, u"Play starts when the computer is on. The station name stays here."_qs},
        {{}, true, u"No station in this copy yet."_qs, {}},
    };
    for (const auto &c : cases) {
        Pocket pocket = emptyCopy();
        pocket.radio = c.radio;
        open(pocket, u"Radio"_qs, c.online);
        EXPECT_EQ(model.radioLine(), c.line);
        EXPECT_EQ(model.radioOfflineLine(), c.offlineLine);
        EXPECT_EQ(model.online(), c.online);
    }
}

TEST_F(PageModel, SearchResultsStandInForTheFilterUntilCleared)
{
    open(fullCopy(), u"Directory"_qs);
    model.setQuery(u"kitchen"_qs);
    model.setResults(QList<DirRow>{{.title = u"Found"_qs, .about = u"by the computer"_qs}});
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.rows().first(), twoLine(u"Found"_qs, u"by the computer"_qs));
    // Typing does not bring the copy back while results are set.
    model.setQuery(u"page"_qs);
    EXPECT_EQ(model.rows().size(), 1);

    model.setResults(QList<DirRow>{});
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(model.emptyText(), u"Nothing in this directory yet."_qs);

    model.setResults(std::nullopt);
    EXPECT_EQ(model.rows().size(), 40);
    EXPECT_TRUE(model.emptyText().isEmpty());
}

TEST_F(PageModel, FollowsTheCopyAndTheOnlineFlag)
{
    open(emptyCopy(), u"Radio"_qs);
    int redraws = 0;
    QObject::connect(&model, &RoomPageModel::contentChanged, [&] { ++redraws; });

    Pocket pocket = emptyCopy();
    pocket.radio = u"Orbin FM"_qs;
    home.setPocket(pocket);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(model.radioLine(), u"Orbin FM"_qs);

    home.setOnline(true);
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(model.radioOfflineLine().isEmpty());

    // A change the page does not draw leaves its rows, and their delegates, alone.
    pocket.messages.append({.from = u"ann"_qs, .to = u"bo"_qs, .text = u"hi"_qs});
    home.setPocket(pocket);
    EXPECT_EQ(redraws, 2);

    model.setPlace(u"Messages"_qs);
    EXPECT_EQ(model.rows().size(), 1);
    pocket.messages.clear();
    home.setPocket(pocket);
    EXPECT_EQ(model.emptyText(), u"No messages in this copy yet."_qs);
}

TEST_F(PageModel, BannerAndStoryStartEmpty)
{
    open(fullCopy(), u"News"_qs);
    EXPECT_TRUE(model.banner().isEmpty());
    EXPECT_FALSE(model.storyShown());
    EXPECT_FALSE(model.results().has_value());
    EXPECT_TRUE(model.query().isEmpty());
}

TEST_F(PageModel, WithoutACopyEveryListIsEmpty)
{
    model.setPlace(u"Notes"_qs);
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(model.emptyText(), u"No notes in this copy yet."_qs);
    model.setCopy(&copy);
    EXPECT_EQ(model.emptyText(), u"No notes in this copy yet."_qs);
}

/** Where the character at i lands on a line laid out as the pages lay it out, left to right. */
qreal centreOf(const QString &line, qsizetype i)
{
    QTextLayout layout(line);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    laid.setLineWidth(100000);
    layout.endLayout();
    return (laid.cursorToX(int(i)) + laid.cursorToX(int(i + 1))) / 2;
}

/** Whether the line reads sender, arrow, recipient from left to right: its first letter, the arrow, its last letter. */
bool readsInOrder(const QString &line)
{
    const qsizetype arrow = line.indexOf(u'\u2192');
    const auto letter = [](QChar c) { return c.isLetter(); };
    const qsizetype sender = std::find_if(line.cbegin(), line.cend(), letter) - line.cbegin();
    const qsizetype recipient = line.crend() - std::find_if(line.crbegin(), line.crend(), letter) - 1;
    return centreOf(line, sender) < centreOf(line, arrow) && centreOf(line, arrow) < centreOf(line, recipient);
}

TEST(ShownNames, ANameCannotTurnTheMessageLineAround)
{
    const struct {
        const char *label;
        QString from;
        QString to;
    } cases[] = {
        {"an override in the sender", u"\u202Eann"_qs, u"bo"_qs},
        {"an override after an isolate end of the name's own", u"ann\u2069\u202E"_qs, u"bo"_qs},
        {"an override after an isolate start of the name's own", u"\u2068\u202Eann"_qs, u"bo"_qs},
        {"a sender in right-to-left letters", u"\u05D3\u05E0\u05D4"_qs, u"bo"_qs},
        {"a recipient in right-to-left letters", u"ann"_qs, u"\u05D3\u05E0\u05D4"_qs},
        {"an override in the recipient", u"ann"_qs, u"\u202Ebo"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString heading = messageHeading({.from = c.from, .to = c.to, .text = u"hi"_qs});
        EXPECT_TRUE(heading.startsWith(u'\u2068'));
        EXPECT_TRUE(heading.endsWith(u'\u2069'));
        EXPECT_TRUE(readsInOrder(heading)) << heading.toStdString();
    }
    // The same line put together bare is turned around: the check above sees the fault it guards against.
    EXPECT_FALSE(readsInOrder(u"\u202Eann  \u2192  bo"_qs));
}

TEST(ShownNames, TitlesAndLinesIsolateTheName)
{
    EXPECT_EQ(plusName(u"++a\u202Eb"_qs), u"+\u2068a\u202Eb\u2069"_qs);
    EXPECT_EQ(noteHeading({.name = u"\u2069ann"_qs}), u"+\u2068ann\u2069"_qs);
    const QList<OutItem> outbox = {{.id = u"1"_qs, .kind = u"file"_qs, .to = u"bo"_qs, .text = u"x"_qs, .name = u"\u202Etxt.exe"_qs}};
    EXPECT_EQ(waitingFileLines(outbox), QStringList{u"\u2068\u202Etxt.exe\u2069 is waiting on this phone."_qs});
}

TEST(ShownTexts, ATextTooLongForTheScreenIsCut)
{
    const QString clef = u"\U0001D11E"_qs; // one character, two code units
    const struct {
        const char *label;
        QString text;
        qsizetype limit;
        QString shown;
    } cases[] = {
        {"within the limit", u"abc"_qs, 3, u"abc"_qs},
        {"over it", u"abcd"_qs, 3, u"abc\u2026"_qs},
        {"never half a character", u"ab"_qs + clef, 3, u"ab\u2026"_qs},
        {"a whole character at the end", u"a"_qs + clef + u"b"_qs, 3, u"a"_qs + clef + u"\u2026"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shownText(c.text, c.limit), c.shown) << c.label;
}

TEST_F(PageModel, AHugeMessageIsCutAndAHugeStoryKeepsMore)
{
    Pocket pocket = emptyCopy();
    const QString huge(5'000'000, u'w');
    pocket.messages = {{.from = huge, .to = u"bo"_qs, .text = huge, .time = u"09:00"_qs}};
    pocket.news = {{.title = u"t"_qs, .body = huge}};
    open(pocket, u"Messages"_qs);
    const RowLines row = model.rows().first();
    EXPECT_EQ(row.line, QString(rowTextLimit, u'w') + u'\u2026');
    EXPECT_EQ(row.heading, iso(QString(rowTextLimit, u'w') + u'\u2026') + arrow + iso(u"bo"_qs));
    EXPECT_EQ(storyLines(pocket.news.first()).value(u"body"_qs).toString(), QString(longTextLimit, u'w') + u'\u2026');
}

/** The list's model follows the copy in place: the rows on screen keep their delegates, the view its place. */
TEST_F(PageModel, TheRowModelChangesOnlyWhatChanged)
{
    Pocket pocket = fullCopy();
    open(pocket, u"People"_qs);
    QAbstractItemModel *rows = model.rowModel();
    ASSERT_EQ(rows->rowCount(), 45);
    EXPECT_EQ(rowAt(rows, 44), person(u"+"_qs + iso(u"member 45"_qs), false));
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

    // The same members read again (new ids): nothing to redraw.
    for (PersonRow &member : pocket.members)
        member.id = QUuid::createUuid();
    home.setPocket(pocket);
    EXPECT_EQ(changed.size() + inserted.size() + removed.size() + reset.size(), 0);

    pocket.members.append({.name = u"cy"_qs});
    home.setPocket(pocket);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 45);
    EXPECT_EQ(inserted.first().at(2).toInt(), 45);

    pocket.members.remove(0, 2);
    home.setPocket(pocket);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 44);
    EXPECT_EQ(removed.first().at(2).toInt(), 45);
    EXPECT_EQ(rows->rowCount(), 44);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(rowAt(rows, 0), person(u"+"_qs + iso(u"member 3"_qs), false));
}

/** A change of the copy, and what the row model must tell its views of it. */
struct RowChangeCase {
    const char *label;
    QString place;
    void (*change)(Pocket &pocket);
    /** The runs of rows drawn again, each {first, last}. */
    QList<std::pair<int, int>> changed;
    qsizetype inserted;
    qsizetype removed;
    qsizetype rowsAfter;
    /** The look of the rows after the change. */
    RowLines rowAfter;
    int rowAfterAt;
};

const RowChangeCase rowChangeCases[] = {
    {"one message's text: that row only", u"Messages"_qs, [](Pocket &p) { p.messages[5].text = u"changed"_qs; }, {{5, 5}}, 0, 0, 40,
     message(iso(u"ann"_qs) + arrow + iso(u"bo"_qs), u"changed"_qs, u"09:06"_qs), 5},
    {"two runs of notes", u"Notes"_qs,
     [](Pocket &p) {
         p.notes[1].text = u"a"_qs;
         p.notes[2].text = u"b"_qs;
         p.notes[7].name = u"cy"_qs;
     },
     {{1, 2}, {7, 7}}, 0, 0, 40, note(u"+"_qs + iso(u"cy"_qs), u"note 8"_qs), 7},
    {"a member comes: only the presence line", u"People"_qs, [](Pocket &p) { p.members[3].active = true; }, {{3, 3}}, 0, 0, 45,
     person(u"+"_qs + iso(u"member 4"_qs), true), 3},
    {"a row beyond the page's limit changes nothing drawn", u"Messages"_qs, [](Pocket &p) { p.messages[42].text = u"unseen"_qs; }, {},
     0, 0, 40, message(iso(u"ann"_qs) + arrow + iso(u"bo"_qs), u"message 40"_qs, u"09:40"_qs), 39},
    {"a story added at the end", u"News"_qs, [](Pocket &p) { p.news.append({.title = u"new"_qs, .deck = u"fresh"_qs}); }, {}, 1, 0, 42,
     twoLine(u"new"_qs, u"fresh"_qs), 41},
    {"a story added at the top moves every row", u"News"_qs, [](Pocket &p) { p.news.prepend({.title = u"new"_qs}); }, {{0, 40}}, 1, 0,
     42, twoLine(u"new"_qs), 0},
    {"events taken away", u"Calendar"_qs, [](Pocket &p) { p.events.resize(10); }, {}, 0, 35, 10, twoLine(u"event 10"_qs, u"day 10"_qs), 9},
    {"every film gone", u"Movies"_qs, [](Pocket &p) { p.movies.clear(); }, {}, 0, 45, 0, {}, -1},
};

void PrintTo(const RowChangeCase &c, std::ostream *out)
{
    *out << c.label;
}

class RowChanges : public PageModel, public ::testing::WithParamInterface<RowChangeCase>
{
protected:
    void SetUp() override { previous = qInstallMessageHandler(record); }
    void TearDown() override { qInstallMessageHandler(previous); }

    /** What the model tester found wrong, by the warnings it gives. */
    static inline QStringList faults;
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            faults.append(QString::fromLatin1(context.category) + u": "_qs + message);
    }
    QtMessageHandler previous = nullptr;
};

TEST_P(RowChanges, TheModelTellsItsViewsOnlyWhatChanged)
{
    const RowChangeCase &c = GetParam();
    faults.clear();
    Pocket pocket = fullCopy();
    open(pocket, c.place);
    QAbstractItemModel *rows = model.rowModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

    c.change(pocket);
    home.setPocket(pocket);

    EXPECT_EQ(reset.size(), 0);
    QList<std::pair<int, int>> runs;
    for (const QList<QVariant> &signal : changed)
        runs.append({signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()});
    EXPECT_EQ(runs, c.changed);
    qsizetype insertedRows = 0;
    for (const QList<QVariant> &signal : inserted)
        insertedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
    qsizetype removedRows = 0;
    for (const QList<QVariant> &signal : removed)
        removedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
    EXPECT_EQ(insertedRows, c.inserted);
    EXPECT_EQ(removedRows, c.removed);
    ASSERT_EQ(rows->rowCount(), c.rowsAfter);
    if (c.rowAfterAt >= 0)
        EXPECT_EQ(rowAt(rows, c.rowAfterAt), c.rowAfter);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Copies, RowChanges, ::testing::ValuesIn(rowChangeCases),
                         [](const auto &info) { return std::to_string(info.index); });

/** Rows of another kind, when the page shows another place: the views make every row anew. */
TEST_F(PageModel, AnotherPlaceResetsTheRows)
{
    open(fullCopy(), u"Messages"_qs);
    QAbstractItemModel *rows = model.rowModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    model.setPlace(u"People"_qs);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(rows->rowCount(), 45);
    EXPECT_EQ(rowAt(rows, 0), person(u"+"_qs + iso(u"ann"_qs), true));
}

} // namespace
