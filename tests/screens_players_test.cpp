// SPDX-License-Identifier: MIT
// The film and radio players of the place pages, playing the reference
// household computer's streams for real, offscreen.
#include "actionpage.h"
#include "screens/pageactions.h"
#include "screens/pageplayers.h"
#include "sync/placefetches.h"

#include <QMediaPlayer>

#include <optional>

namespace {

/** A player that has really started: playing, and its position moving. */
bool reallyPlays(QMediaPlayer *player)
{
    // Polls until the player is playing, its position has moved past zero and it reports no error.
    // A state of PlayingState alone could be set before any media arrives, so the moving position
    // is what shows the stream is really being played. A null player fails every poll.
    return eventually([&] {
        return player && player->playbackState() == QMediaPlayer::PlayingState && player->position() > 0 && player->error() == QMediaPlayer::NoError;
    });
}

/** Pocket with the household's films, as a refresh would have read them. */
Pocket filmsCopy()
{
    // The row order matters to the tests: row 0 is harbour-lights, row 1 is "night train", whose
    // space has to survive the stream address, and row 2 has no name, which the page treats as a
    // film without an id.
    Pocket pocket = emptyCopy();
    pocket.movies = {{.title = u"Harbour Lights"_qs, .name = u"harbour-lights"_qs},
                     {.title = u"Night Train"_qs, .name = u"night train"_qs},
                     {.title = u"Nameless"_qs}};
    // A radio title is set so that the Radio page has something to play.
    pocket.radio = u"Evening mix"_qs;
    return pocket;
}

using Players = ActionPage;

TEST_F(Players, AFilmPlaysItsStreamAndIsNotRestartedWhenTappedAgain)
{
    // The last argument opens the page with the computer online, so taps may make players.
    open(u"Movies"_qs, filmsCopy(), true);
    PagePlayers *players = page->players();
    // Row 1 picks "night train", and movie() must then hold that film's name.
    page->tapRow(1);
    // A QPointer turns into null when its player is destroyed, so the old player's end can be seen
    // without a dangling pointer.
    const QPointer<QMediaPlayer> player = players->filmPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(players->movie(), u"night train"_qs);
    EXPECT_EQ(player->source(), QUrl(movieStreamURL(computer.door(), u"night train"_qs)));
    EXPECT_TRUE(reallyPlays(player));

    // Tapping the film that is already playing keeps the same player, still playing, and sets no
    // banner.
    page->tapRow(1);
    EXPECT_EQ(players->filmPlayer(), player);
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_TRUE(page->banner().isEmpty());

    // Another film: a new player, and the first one ends.
    page->tapRow(0);
    ASSERT_NE(players->filmPlayer(), nullptr);
    EXPECT_NE(players->filmPlayer(), player.data());
    // The replaced player is not gone at once, so this is polled rather than checked straight
    // away.
    EXPECT_TRUE(eventually([&] { return player.isNull(); }));
    EXPECT_TRUE(reallyPlays(players->filmPlayer()));
}

TEST_F(Players, RadioStopKeepsThePausedPlayerAndPlayMakesANewOne)
{
    open(u"Radio"_qs, filmsCopy(), true);
    PagePlayers *players = page->players();
    // Before any toggle, the button offers Play.
    EXPECT_EQ(players->radioTitle(), u"Play"_qs);

    page->toggleRadio();
    const QPointer<QMediaPlayer> first = players->radioPlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->source(), QUrl(radioStreamURL(computer.door())));
    EXPECT_TRUE(players->radioOn());
    EXPECT_EQ(players->radioTitle(), u"Stop"_qs);
    EXPECT_TRUE(reallyPlays(first));

    // Stop pauses the player but keeps the same object as the page's radio player.
    page->toggleRadio();
    EXPECT_FALSE(players->radioOn());
    EXPECT_EQ(players->radioTitle(), u"Play"_qs);
    ASSERT_EQ(players->radioPlayer(), first.data());
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PausedState);

    // Play after a stop does not resume the paused player: it makes a new one, and the paused one
    // is destroyed later.
    page->toggleRadio();
    ASSERT_NE(players->radioPlayer(), nullptr);
    EXPECT_NE(players->radioPlayer(), first.data());
    EXPECT_TRUE(players->radioOn());
    EXPECT_TRUE(reallyPlays(players->radioPlayer()));
    EXPECT_TRUE(eventually([&] { return first.isNull(); }));
}

TEST_F(Players, TheyEndWithThePage)
{
    open(u"Movies"_qs, filmsCopy(), true);
    page->tapRow(0);
    page->toggleRadio();
    const QPointer<QMediaPlayer> film = page->players()->filmPlayer();
    const QPointer<QMediaPlayer> radio = page->players()->radioPlayer();
    ASSERT_TRUE(film && radio);
    EXPECT_TRUE(reallyPlays(film));
    // Destroying the page must end both players before this returns, since they are checked at
    // once, with no polling.
    page.reset();
    EXPECT_TRUE(film.isNull());
    EXPECT_TRUE(radio.isNull());
}

/** Whatever the reason, these taps make no player and ask nothing of the computer. */
TEST_F(Players, NoPlayerWhenTheComputerIsOffOrTheFilmHasNoId)
{
    // Each case starts from the banner "Earlier.". A film tapped while offline and a film with no
    // id both show the offline-films banner. The radio's Play while offline leaves the banner as
    // it was.
    const struct {
        const char *label;
        QString place;
        bool online;
        /** The film row tapped; none for the radio's Play. */
        std::optional<int> row;
        /** The banner afterwards; none where the page leaves it as it was. */
        std::optional<QString> banner;
    } cases[] = {
        {"film offline", u"Movies"_qs, false, 0, pageText::filmsOffline},
        {"film without an id", u"Movies"_qs, true, 2, pageText::filmsOffline},
        {"radio offline", u"Radio"_qs, false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        open(c.place, filmsCopy(), c.online);
        // The banner is preset so that a case which does not touch it can be told apart from one
        // that clears it.
        page->setBanner(u"Earlier."_qs);
        if (c.row)
            page->tapRow(*c.row);
        else
            page->toggleRadio();
        EXPECT_EQ(page->players()->filmPlayer(), nullptr);
        EXPECT_TRUE(page->players()->movie().isEmpty());
        EXPECT_EQ(page->players()->radioPlayer(), nullptr);
        EXPECT_FALSE(page->players()->radioOn());
        EXPECT_EQ(page->players()->radioTitle(), u"Play"_qs);
        EXPECT_EQ(page->banner(), c.banner.value_or(u"Earlier."_qs));
    }
    // Beyond no player being made, nothing reached the computer at all: its whole request log
    // stays empty.
    EXPECT_EQ(requests(u"/api/movies/stream/harbour-lights"_qs), 0);
    EXPECT_EQ(requests(u"/api/radio/stream"_qs), 0);
    EXPECT_EQ(computer.log().size(), 0);
}

TEST(PagePlayerAddresses, AnAddressThatIsNotValidPlaysNothing)
{
    // Each door fails a different way: it is empty, only a path, has a space in the host, has no
    // scheme, or uses the file scheme.
    const QString doors[] = {QString(), u"/"_qs, u"http://bad host:4782"_qs, u"127.0.0.1:4782"_qs, u"file:///tmp/x"_qs};
    for (const QString &door : doors) {
        SCOPED_TRACE(door.toStdString());
        PagePlayers players;
        players.setMovie(u"harbour-lights"_qs, true, door);
        EXPECT_EQ(players.filmPlayer(), nullptr);
        // The film's name is still recorded even though no player could be made.
        EXPECT_EQ(players.movie(), u"harbour-lights"_qs);
        players.toggleRadio(door);
        EXPECT_EQ(players.radioPlayer(), nullptr);
        EXPECT_FALSE(players.radioOn());
    }
}

// Only http addresses with a host are accepted, and the path is decoded. For example,
// night%20train comes back from path() as "night train". A relative path, an empty host, a host
// with a space and the ftp scheme all give an empty QUrl.
TEST(PlayableUrl, OnlyAbsoluteWebAddressesWithAHost)
{
    EXPECT_EQ(playableUrl(u"http://127.0.0.1:4782/api/radio/stream"_qs), QUrl(u"http://127.0.0.1:4782/api/radio/stream"_qs));
    EXPECT_EQ(playableUrl(u"http://127.0.0.1:4782/api/movies/stream/night%20train"_qs).path(), u"/api/movies/stream/night train"_qs);
    EXPECT_TRUE(playableUrl(u"/api/radio/stream"_qs).isEmpty());
    EXPECT_TRUE(playableUrl(u"http:///api/radio/stream"_qs).isEmpty());
    EXPECT_TRUE(playableUrl(u"http://bad host/api/radio/stream"_qs).isEmpty());
    EXPECT_TRUE(playableUrl(u"ftp://127.0.0.1/x"_qs).isEmpty());
}

} // namespace
