// SPDX-License-Identifier: MIT
// What the place pages do when used, against the reference household
// computer: opening rows, reading stories, the directory search and Ask, and
// the two place searches that replace the copy's places.
#include "actionpage.h"
#include "copy/pocketform.h"
#include "outbox/ask.h"
#include "outbox/keeponphone.h"
#include "screens/pageactions.h"

#include <QNetworkReply>
#include <QThreadPool>

#include <functional>

namespace {

// ---- Opening a row on the platform -----------------------------------------

struct OpenCase {
    // Names the generated test and is all that PrintTo prints, so a failing case is reported by
    // this label, not by its QString fields.
    const char *label;
    QString place;
    QString href;
    // Passed to open as the computer's state; each offline case with an href expects opensOnline,
    // while a row with an empty href gives nothingToOpen whether the computer is on or off.
    bool online;
    /** The platform page shown on the home tab; none when nothing opens. */
    std::optional<QString> opened;
    // Empty for every case that opens; compared exactly with the page's banner after the tap.
    QString banner;
};

// gtest picks up this overload beside the parameter type and prints just the label instead of the
// struct's raw bytes.
void PrintTo(const OpenCase &c, std::ostream *out)
{
    *out << c.label;
}

/** A copy whose list of the place holds one row with the href. */
Pocket oneRow(const QString &place, const QString &href)
{
    // The row is the one thing added to an empty copy, and the test taps index 0 to reach it.
    Pocket pocket = emptyCopy();
    const DirRow row{.title = u"The row"_qs, .href = href};
    // The place picks the list the row goes into; any place not named here, Files in the cases
    // below, falls through to the shares list.
    QList<DirRow> *list = place == u"Pages"_qs ? &pocket.directory
        : place == u"Games"_qs                 ? &pocket.games
        : place == u"Maps"_qs                  ? &pocket.mapHits
        : place == u"Calendar"_qs              ? &pocket.events
                                               : &pocket.shares;
    list->append(row);
    return pocket;
}

// The cases pin how an href becomes a platform path: one with a leading slash opens as it is,
// query string included, and one without gets a slash in front, so "kitchen" opens "/kitchen" and
// "files/share-1" opens "/files/share-1".
const OpenCase openCases[] = {
    {"PageWithSlashOpensAsItIs", u"Pages"_qs, u"/kitchen/"_qs, true, u"/kitchen/"_qs, {}},
    {"PageWithoutSlashGetsOne", u"Pages"_qs, u"kitchen"_qs, true, u"/kitchen"_qs, {}},
    {"PageWithoutHrefHasNothingToOpen", u"Pages"_qs, {}, true, std::nullopt, pageText::nothingToOpen},
    {"PageOffline", u"Pages"_qs, u"/kitchen/"_qs, false, std::nullopt, pageText::opensOnline},
    {"PageWithoutHrefOffline", u"Pages"_qs, {}, false, std::nullopt, pageText::nothingToOpen},
    {"Game", u"Games"_qs, u"/chess/"_qs, true, u"/chess/"_qs, {}},
    {"GameOffline", u"Games"_qs, u"chess"_qs, false, std::nullopt, pageText::opensOnline},
    {"Place", u"Maps"_qs, u"/maps?q=Bakery%20Sonne"_qs, true, u"/maps?q=Bakery%20Sonne"_qs, {}},
    {"CalendarRowHasNothingToOpen", u"Calendar"_qs, {}, true, std::nullopt, pageText::nothingToOpen},
    {"File", u"Files"_qs, u"files/share-1"_qs, true, u"/files/share-1"_qs, {}},
    {"FileOffline", u"Files"_qs, u"/files/share-1"_qs, false, std::nullopt, pageText::opensOnline},
};

// Only joins the page fixture to the case parameter; it adds no members.
class OpenRow : public ActionPage, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenRow, OpensThePlatformOrSaysWhyNot)
{
    // Each case opens its place on a one-row copy, with the computer on or off as the case says.
    const OpenCase &c = GetParam();
    open(c.place, oneRow(c.place, c.href), c.online);
    // The tabs are put on the saved copy and section 2 first, so an opened row shows up as a
    // switch to section 0 away from the copy, and a row that opens nothing leaves both as they
    // were.
    services.tabs.showSavedCopy();
    services.tabs.setSection(2);
    page->tapRow(0);

    EXPECT_EQ(page->banner(), c.banner);
    // When nothing opens, the platform path is expected to still read "/directory".
    EXPECT_EQ(services.tabs.platformPath(), c.opened.value_or(u"/directory"_qs));
    EXPECT_EQ(services.tabs.section(), c.opened ? 0 : 2);
    EXPECT_EQ(services.tabs.showingCopy(), !c.opened);
    // Opening a row never requests anything of its own: the platform loads the page.
    EXPECT_EQ(computer.log().size(), 0);
}

// The label becomes the test name, so each label must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Rows, OpenRow, ::testing::ValuesIn(openCases), [](const auto &info) { return std::string(info.param.label); });

TEST_F(ActionPage, RowsOfOtherPagesDoNothingWhenTapped)
{
    // On these pages a tap on row 0 of a full copy leaves the banner empty and the saved copy
    // showing.
    for (const QString place : {u"Messages"_qs, u"Notes"_qs, u"People"_qs, u"Directory"_qs}) {
        SCOPED_TRACE(place.toStdString());
        open(place, fullCopy(), true);
        services.tabs.showSavedCopy();
        page->tapRow(0);
        EXPECT_TRUE(page->banner().isEmpty());
        EXPECT_TRUE(services.tabs.showingCopy());
    }
}

// ---- News stories ----------------------------------------------------------

TEST_F(ActionPage, AStoryTakesThePlaceOfTheListUntilAllStories)
{
    // Story 3 loses its body and gains a source, so the fallback to the deck and the source line
    // can be checked on it alone.
    Pocket pocket = fullCopy();
    pocket.news[2].body.clear();
    pocket.news[2].source = u"Town paper"_qs;
    open(u"News"_qs, pocket, false);
    EXPECT_FALSE(page->storyShown());

    // Row indexes start at zero: tapping row 1 opens "story 2".
    page->tapRow(1);
    ASSERT_TRUE(page->storyShown());
    // The view is a map with four keys; story 2 of the full copy carries no source, so that value
    // is an empty string.
    EXPECT_EQ(page->storyView(), (QVariantMap{{u"title"_qs, u"story 2"_qs}, {u"deck"_qs, u"deck 2"_qs}, {u"source"_qs, QString()},
                                               {u"body"_qs, u"body 2"_qs}}));
    // A story without a body reads its deck instead.
    page->tapRow(2);
    EXPECT_EQ(page->storyView().value(u"body"_qs), u"deck 3"_qs);
    EXPECT_EQ(page->storyView().value(u"source"_qs), u"Town paper"_qs);

    // Going back to all stories hides the story and brings back every row of the full copy's news,
    // 41 of them.
    page->showAllStories();
    EXPECT_FALSE(page->storyShown());
    EXPECT_EQ(page->rows().size(), 41);
}

// ---- Directory: Search -----------------------------------------------------

struct SearchCase {
    const char *label;
    bool online;
    QString query;
    /** The computer fails the search with this text. */
    QString failure;
    QString banner;
    /** The titles shown instead of the copy; none when the copy's directory shows. */
    std::optional<QStringList> results;
    // The number of rows the page lists after the search, whether from results or from the
    // filtered copy.
    qsizetype shown;
    // Whether one request to /api/directory is expected; a query that is only whitespace, or a
    // computer that is off, sends none.
    bool requested;
};

void PrintTo(const SearchCase &c, std::ostream *out)
{
    *out << c.label;
}

// Queries are trimmed before use: "  " and " \n " count as empty, so nothing is asked, any results
// are dropped and all 40 rows of the copy show, while " garden\n" is sent as "garden".
const SearchCase searchCases[] = {
    {"OfflineShowsTheFilteredCopy", false, u"kitchen"_qs, {}, pageText::showingCopy, std::nullopt, 3, false},
    {"OfflineEmptyClearsTheBanner", false, u"  "_qs, {}, {}, std::nullopt, 40, false},
    {"OnlineEmptyAsksNothing", true, u" \n "_qs, {}, {}, std::nullopt, 40, false},
    {"OnlineFinds", true, u" garden\n"_qs, {}, {}, QStringList{u"Garden"_qs}, 1, true},
    {"OnlineFindsNothing", true, u"zebra"_qs, {}, {}, QStringList{}, 0, true},
    // The page falls back to the copy, filtered by the field.
    {"FailureShowsTheComputersText", true, u"garden"_qs, u"The directory is being rebuilt."_qs, u"The directory is being rebuilt."_qs,
     std::nullopt, 1, true},
};

class DirectorySearch : public ActionPage, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(DirectorySearch, AnswersWithResultsOrTheCopy)
{
    const SearchCase &c = GetParam();
    // The failure is set up before the page opens, so the one search the page makes gets the error
    // text back.
    if (!c.failure.isEmpty())
        ASSERT_TRUE(computer.fail(u"/api/directory"_qs, 500, c.failure));
    open(u"Directory"_qs, fullCopy(), c.online);
    // Whatever an earlier search left is replaced.
    page->setResults(QList<DirRow>{{.title = u"Earlier"_qs}});
    page->setBanner(u"Earlier."_qs);
    page->setQuery(c.query);
    page->search();

    if (c.requested) {
        // The searching banner is set at once, before any answer; the wait then runs until the
        // answer replaces it.
        EXPECT_EQ(page->banner(), u"Searching\u2026"_qs);
        ASSERT_TRUE(eventually([&] { return page->banner() != pageText::searching; }));
    }
    EXPECT_EQ(page->banner(), c.banner);
    ASSERT_EQ(page->results().has_value(), c.results.has_value());
    if (c.results)
        EXPECT_EQ(titles(*page->results()), *c.results);
    EXPECT_EQ(page->rows().size(), c.shown);
    // The empty text is shown exactly when the page lists no rows.
    EXPECT_EQ(page->emptyText().isEmpty(), c.shown > 0);
    ASSERT_EQ(requests(u"/api/directory"_qs), c.requested ? 1 : 0);
    if (c.requested)
        EXPECT_EQ(computer.log().first().toObject().value(u"query"_qs).toObject().value(u"q"_qs).toString(), c.query.trimmed());
    // Results are the page's own: the copy never changes.
    EXPECT_EQ(copy().directory.size(), fullCopy().directory.size());
}

INSTANTIATE_TEST_SUITE_P(Queries, DirectorySearch, ::testing::ValuesIn(searchCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ActionPage, ResultsStayWhileTypingUntilTheNextSearch)
{
    open(u"Directory"_qs, fullCopy(), true);
    page->setQuery(u"garden"_qs);
    page->search();
    ASSERT_TRUE(eventually([&] { return page->results().has_value(); }));
    // Typing alone does not search again, so the garden results stay as the single row.
    page->setQuery(u"page"_qs);
    EXPECT_EQ(page->rows().size(), 1);
    // A search with an empty field drops the results, and the page lists all 40 rows of the copy
    // again.
    page->setQuery({});
    page->search();
    EXPECT_FALSE(page->results().has_value());
    EXPECT_EQ(page->rows().size(), 40);
}

TEST_F(ActionPage, TwoDirectorySearchesEachShowTheirOwnAnswerAsItArrives)
{
    open(u"Directory"_qs, fullCopy(), true);
    // The first search's answer waits; the second's comes as soon as it is ready.
    const QJsonObject garden{{u"q"_qs, u"garden"_qs}};
    // Only the request whose query is "garden" is held; the kitchen search that follows is
    // answered as soon as it arrives.
    ASSERT_TRUE(computer.holdWhere(u"/api/directory"_qs, garden));
    page->setQuery(u"garden"_qs);
    page->search();
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_EQ(page->banner(), pageText::searching);
    EXPECT_FALSE(page->results().has_value());
    page->setQuery(u"kitchen"_qs);
    page->search();

    // The second answers first; the first, held back, then stands in its place.
    ASSERT_TRUE(eventually([&] { return page->results().has_value(); }));
    EXPECT_EQ(titles(*page->results()), QStringList{u"Kitchen"_qs});
    EXPECT_TRUE(page->banner().isEmpty());
    // The page showed the kitchen answer while the garden request was still held, so it does not
    // wait for the earlier search to finish.
    EXPECT_EQ(computer.held(), 1) << "the garden search is still out";
    ASSERT_TRUE(computer.release(u"/api/directory"_qs, garden));
    // Once released, the garden answer replaces the kitchen results: the page shows whichever
    // answer arrives last, not whichever search started last.
    ASSERT_TRUE(eventually([&] { return page->results() && titles(*page->results()) == QStringList{u"Garden"_qs}; }));
    EXPECT_TRUE(page->banner().isEmpty());
    EXPECT_EQ(requests(u"/api/directory"_qs), 2);
}

// ---- An answer that comes after its page closed ------------------------------

struct ClosedCase {
    const char *label;
    QString place;
    bool fullCopy;
    const char *path;
    /** What the page starts, with the query or kind. */
    void (*start)(RoomPageModel &page);
    /** The copy's change once the answer is in; none when it changes nothing. */
    std::function<bool(const Pocket &)> kept;
};

void PrintTo(const ClosedCase &c, std::ostream *out)
{
    *out << c.label;
}

// The directory search writes only the page's own results, while Ask, place search and nearby all
// save into the copy, so only the first case expects nothing to change.
const ClosedCase closedCases[] = {
    // Search results are the page's own: with the page gone they go too.
    {"DirectorySearchChangesNothing", u"Directory"_qs, true, "/api/directory",
     [](RoomPageModel &page) {
         page.setQuery(u"garden"_qs);
         page.search();
     },
     nullptr},
    {"AskIsStillKept", u"Directory"_qs, false, "/api/ask",
     [](RoomPageModel &page) {
         page.setQuery(u"Will it rain?"_qs);
         page.ask();
     },
     [](const Pocket &copy) { return copy.ask.size() == 2 && copy.ask.first().content == u"Will it rain?"_qs; }},
    {"PlaceSearchIsStillKept", u"Maps"_qs, false, "/api/maps/search",
     [](RoomPageModel &page) {
         page.setQuery(u"bakery"_qs);
         page.searchPlaces();
     },
     [](const Pocket &copy) { return titles(copy.mapHits) == QStringList{u"Bakery Sonne"_qs, u"Corner Bakery"_qs}; }},
    {"NearbyIsStillKept", u"Maps"_qs, false, "/api/maps/nearby", [](RoomPageModel &page) { page.nearby(u"park"_qs); },
     [](const Pocket &copy) { return titles(copy.mapHits) == QStringList{u"Riverside Park"_qs}; }},
};

class AnswerAfterClose : public ActionPage, public ::testing::WithParamInterface<ClosedCase>
{
};

TEST_P(AnswerAfterClose, KeepsWhatBelongsToTheCopy)
{
    const ClosedCase &c = GetParam();
    const QString path = QString::fromLatin1(c.path);
    open(c.place, c.fullCopy ? fullCopy() : emptyCopy(), true);
    // The encoded copy and the revision are captured first, to show afterwards that a search
    // answer arriving for a closed page changed nothing.
    const QJsonObject before = encodePocket(copy());
    const int revision = services.tabs.revision();
    // Holding the path keeps the request waiting at the computer, so the page can be destroyed
    // while it is still out.
    ASSERT_TRUE(computer.hold(path));
    // The work resumes in the same turn of the event loop that finishes its reply.
    int answered = 0;
    // Counts every finished reply on the shared network manager, which tells the test when the
    // held answer has come back.
    QObject::connect(&services.network, &QNetworkAccessManager::finished, [&] { ++answered; });
    c.start(*page);

    // The page closes while the computer has the request.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    EXPECT_EQ(requests(path), 1);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(services.tabs.revision(), revision);
    // The page model is destroyed here, before the held answer arrives.
    page.reset();
    ASSERT_TRUE(computer.release(path));
    ASSERT_TRUE(eventually([&] { return answered == 1; }));
    // The answer is read on a worker; the work ends once that reading is back.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    if (c.kept) {
        ASSERT_TRUE(eventually([&] { return c.kept(copy()); }));
        // One save of the answer raises the revision by exactly one.
        EXPECT_EQ(services.tabs.revision(), revision + 1);
    } else {
        EXPECT_EQ(services.tabs.revision(), revision);
        EXPECT_EQ(copy().directory.size(), fullCopy().directory.size());
        // The encoded copy must match its snapshot in every field, not only in the size of the
        // directory.
        EXPECT_EQ(encodePocket(copy()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, AnswerAfterClose, ::testing::ValuesIn(closedCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- Directory: Ask --------------------------------------------------------

struct AskCase {
    const char *label;
    bool online;
    QString question;
    QString failure;
    QString banner;
    /** Turns added to the copy's conversation. */
    qsizetype added;
    bool requested;
};

void PrintTo(const AskCase &c, std::ostream *out)
{
    *out << c.label;
}

// A question that is only whitespace sends nothing and leaves the seeded "Earlier." banner in
// place; a real question is trimmed before it is stored.
const AskCase askCases[] = {
    {"OnlineKeepsTheExchange", true, u"  What is for dinner?\n"_qs, {}, {}, 2, true},
    {"OfflineSaysWhen", false, u"What is for dinner?"_qs, {}, askText::offline, 0, false},
    {"EmptyDoesNothing", true, u" \n "_qs, {}, u"Earlier."_qs, 0, false},
    {"FailureShowsTheComputersText", true, u"What is for dinner?"_qs, u"The assistant is asleep."_qs, u"The assistant is asleep."_qs, 0, true},
};

class DirectoryAsk : public ActionPage, public ::testing::WithParamInterface<AskCase>
{
};

TEST_P(DirectoryAsk, KeepsTheExchangeInTheOpenCopy)
{
    const AskCase &c = GetParam();
    if (!c.failure.isEmpty())
        ASSERT_TRUE(computer.fail(u"/api/ask"_qs, 503, c.failure));
    open(u"Directory"_qs, fullCopy(), c.online);
    // The banner is seeded so that the cases can show whether Ask cleared it, replaced it or left
    // it.
    page->setBanner(u"Earlier."_qs);
    page->setQuery(c.question);
    const int revision = services.tabs.revision();
    page->ask();

    if (c.requested) {
        EXPECT_EQ(page->banner(), askText::asking);
        ASSERT_TRUE(eventually([&] { return page->banner() != askText::asking; }));
    }
    EXPECT_EQ(page->banner(), c.banner);
    // The full copy starts with nine turns, so the new question sits at index 9 and the computer's
    // answer at index 10.
    ASSERT_EQ(copy().ask.size(), 9 + c.added);
    // A kept exchange is saved once, so the revision moves by one, and it does not move when
    // nothing is kept.
    EXPECT_EQ(services.tabs.revision(), revision + (c.added ? 1 : 0));
    if (c.added) {
        EXPECT_EQ(copy().ask.at(9).content, c.question.trimmed());
        EXPECT_TRUE(copy().ask.at(10).content.startsWith(u"Ben is making soup"_qs));
        // The page shows the last six turns, the new exchange last.
        EXPECT_EQ(page->askTurns().last().toMap().value(u"text"_qs).toString().left(5), u"Ask  "_qs);
    }
    EXPECT_EQ(requests(u"/api/ask"_qs), c.requested ? 1 : 0);
    // The field keeps its text whatever happened.
    EXPECT_EQ(page->query(), c.question);
}

INSTANTIATE_TEST_SUITE_P(Questions, DirectoryAsk, ::testing::ValuesIn(askCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- Maps: Search places and the kinds nearby -------------------------------

struct PlacesCase {
    const char *label;
    bool online;
    /** The place search's query, or the kind of a nearby search. */
    QString query;
    // True sends the query as a kind to nearby(); false puts it in the field and runs
    // searchPlaces().
    bool nearby;
    QString failure;
    QString banner;
    /** The copy's places afterwards; none when they are left as they were. */
    std::optional<QStringList> places;
    // The API path expected in the log; null when the case makes no request at all.
    const char *path;
};

void PrintTo(const PlacesCase &c, std::ostream *out)
{
    *out << c.label;
}

// Seeded as the banner before each case; a case that expects it back shows that its action left
// the banner alone.
const QString earlier = QStringLiteral("Earlier.");

// Searching replaces the banner and nearby keeps it; finding nothing still saves, leaving an empty
// list of places; when the computer is off, or the query is only whitespace, the places stay as
// they were and nothing is requested.
const PlacesCase placesCases[] = {
    {"SearchFinds", true, u" bakery "_qs, false, {}, {}, QStringList{u"Bakery Sonne"_qs, u"Corner Bakery"_qs}, "/api/maps/search"},
    {"SearchFindingNothingEmptiesThePlaces", true, u"zebra"_qs, false, {}, {}, QStringList{}, "/api/maps/search"},
    {"SearchWithoutQueryDoesNothing", true, u" \n"_qs, false, {}, earlier, std::nullopt, nullptr},
    {"SearchOfflineKeepsTheLastPlaces", false, u"bakery"_qs, false, {}, pageText::placesOffline, std::nullopt, nullptr},
    {"SearchFailure", true, u"bakery"_qs, false, u"The map is away."_qs, u"The map is away."_qs, std::nullopt, "/api/maps/search"},
    {"NearbyFindsAndLeavesTheBanner", true, u"pharmacy"_qs, true, {}, earlier,
     QStringList{u"Linden Pharmacy"_qs, u"Night Pharmacy"_qs}, "/api/maps/nearby"},
    {"NearbyFindingNothingEmptiesThePlaces", true, u"restaurants"_qs, true, {}, earlier, QStringList{}, "/api/maps/nearby"},
    {"NearbyOffline", false, u"park"_qs, true, {}, pageText::nearbyOffline, std::nullopt, nullptr},
    {"NearbyFailure", true, u"park"_qs, true, u"The map is away."_qs, u"The map is away."_qs, std::nullopt, "/api/maps/nearby"},
};

class MapsSearch : public ActionPage, public ::testing::WithParamInterface<PlacesCase>
{
};

TEST_P(MapsSearch, ReplacesThePlacesInTheCopy)
{
    const PlacesCase &c = GetParam();
    // The failure goes on the case's own path, and only cases that have a path carry failure text.
    if (!c.failure.isEmpty())
        ASSERT_TRUE(computer.fail(QString::fromLatin1(c.path), 502, c.failure));
    open(u"Maps"_qs, fullCopy(), c.online);
    page->setBanner(earlier);
    const int revision = services.tabs.revision();
    if (c.nearby) {
        page->nearby(c.query);
    } else {
        page->setQuery(c.query);
        page->searchPlaces();
    }

    // The wait ends on either a save or a banner change: a successful nearby search leaves the
    // banner at "Earlier.", so only the revision shows that its answer came in.
    if (c.path)
        ASSERT_TRUE(eventually([&] { return services.tabs.revision() != revision || page->banner() != earlier; }));
    EXPECT_EQ(page->banner(), c.banner);
    EXPECT_EQ(services.tabs.revision(), revision + (c.places ? 1 : 0));
    // When the case replaces nothing, the places must still be the full copy's original ones.
    EXPECT_EQ(titles(copy().mapHits), c.places.value_or(titles(fullCopy().mapHits)));
    // Once the places have been emptied, the page shows the empty text for this copy.
    if (c.places && c.places->isEmpty())
        EXPECT_EQ(page->emptyText(), u"No places in this copy yet."_qs);
    EXPECT_EQ(computer.log().size(), c.path ? 1 : 0);
    if (c.path)
        EXPECT_EQ(computer.log().first().toObject().value(u"path"_qs).toString(), QString::fromLatin1(c.path));
}

INSTANTIATE_TEST_SUITE_P(Places, MapsSearch, ::testing::ValuesIn(placesCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ActionPage, PlacesFoundOpenOnThePlatform)
{
    open(u"Maps"_qs, emptyCopy(), true);
    page->setQuery(u"Riverside"_qs);
    page->searchPlaces();
    ASSERT_TRUE(eventually([&] { return !copy().mapHits.isEmpty(); }));
    // The found place arrives with its address in about, which the shown page displays.
    EXPECT_EQ(copy().mapHits.first().about, u"Riverside Park, Mill Lane, Lindenau"_qs);
    page->tapRow(0);
    // The title becomes the map query, with its space encoded as %20.
    EXPECT_EQ(services.tabs.platformPath(), u"/maps?q=Riverside%20Park"_qs);
}

TEST_F(ActionPage, PlacesGoIntoTheCopyAsItIsWhenTheyArrive)
{
    open(u"Maps"_qs, emptyCopy(), true);
    ASSERT_TRUE(computer.hold(u"/api/maps/search"_qs));
    page->setQuery(u"bakery"_qs);
    page->searchPlaces();
    // A note kept while the search runs.
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    // A note is kept while the search is held, so the copy changes between the request and its
    // answer.
    auto kept = keepOnPhone(copy(), u"Notes"_qs, {}, u"buy bread"_qs, {});
    ASSERT_TRUE(kept.has_value());
    services.copy.save(std::move(*kept));
    EXPECT_TRUE(copy().mapHits.isEmpty());
    ASSERT_TRUE(computer.release(u"/api/maps/search"_qs));

    // The places are put into the copy as it is when the answer arrives, so the note and the
    // single outbox entry are still there alongside the two places.
    ASSERT_TRUE(eventually([&] { return !copy().mapHits.isEmpty(); }));
    EXPECT_EQ(titles(copy().mapHits), (QStringList{u"Bakery Sonne"_qs, u"Corner Bakery"_qs}));
    ASSERT_EQ(copy().notes.size(), 1);
    EXPECT_EQ(copy().notes.first().text, u"buy bread"_qs);
    EXPECT_EQ(copy().outbox.size(), 1);
}

TEST_F(ActionPage, TwoPlaceSearchesInFlightEachWriteTheirOwnOutcome)
{
    open(u"Maps"_qs, fullCopy(), true);
    QList<QStringList> saved;
    // Records each distinct list of places whenever the tabs report a change, skipping repeats of
    // the last one; the page is the connection's context, so the connection ends when the page
    // does.
    QObject::connect(&services.tabs, &TabScreen::changed, page.get(), [&] {
        if (saved.isEmpty() || saved.last() != titles(copy().mapHits))
            saved.append(titles(copy().mapHits));
    });
    ASSERT_TRUE(computer.hold(u"/api/maps/search"_qs));
    page->setQuery(u"bakery"_qs);
    page->searchPlaces();
    ASSERT_TRUE(eventually([&] { return computer.held() == 1; }));
    page->nearby(u"park"_qs);

    // The nearby search, started second, saves first; the held place search after it.
    ASSERT_TRUE(eventually([&] { return saved.size() == 1; }));
    EXPECT_EQ(saved.at(0), QStringList{u"Riverside Park"_qs});
    ASSERT_TRUE(computer.release(u"/api/maps/search"_qs));
    ASSERT_TRUE(eventually([&] { return saved.size() == 2; }));
    EXPECT_EQ(saved.at(0), QStringList{u"Riverside Park"_qs});
    EXPECT_EQ(saved.at(1), (QStringList{u"Bakery Sonne"_qs, u"Corner Bakery"_qs}));
    // The held place search saves last, and its list is what the copy keeps.
    EXPECT_EQ(titles(copy().mapHits), saved.at(1));
}

TEST(MapKinds, SevenButtonsInOrderWithTheirLabels)
{
    QStringList kinds;
    QStringList labels;
    // Each button is a map holding a kind and a label, in the order the page shows them.
    for (const QVariant &button : mapKindButtons()) {
        kinds.append(button.toMap().value(u"kind"_qs).toString());
        labels.append(button.toMap().value(u"label"_qs).toString());
    }
    EXPECT_EQ(kinds, (QStringList{u"restaurants"_qs, u"gas"_qs, u"grocery"_qs, u"coffee"_qs, u"pharmacy"_qs, u"hospital"_qs, u"park"_qs}));
    EXPECT_EQ(labels, (QStringList{u"Restaurants"_qs, u"Gas"_qs, u"Grocery"_qs, u"Coffee"_qs, u"Pharmacy"_qs, u"Hospital"_qs, u"Park"_qs}));
    // For a kind that is not among the buttons, the label capitalises each word: "gas station"
    // becomes "Gas Station".
    EXPECT_EQ(mapKindLabel(u"gas station"_qs), u"Gas Station"_qs);
}

} // namespace
