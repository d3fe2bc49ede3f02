// SPDX-License-Identifier: MIT
#include "placefetches.h"

#include "link/callcomputer.h"
#include "link/urlescape.h"
#include "sync/rowreaders.h"


// Each request, and each reader handed to a worker, is built in a named
// variable before its co_await: GCC 12 mishandles temporaries inside one.
// Answers are parsed and read on a worker (callComputerParsed).

namespace {

/** The rows `reader` makes of the answer's `key`. */
template<typename Rows>
auto listAt(std::string_view key, Rows (*reader)(JsonField))
{
    // Captures the key view and the function pointer by value, so the reader it returns can run
    // later on a worker; every caller passes a string literal, whose characters last as long as
    // the program.
    return [key, reader](const AnswerJson &answer) { return reader(answer.value(key)); };
}

// Shared by every fetch whose answer holds one list under one key. The Result of
// callComputerParsed comes back unchanged: a failed exchange stays a failure, while a missing or
// malformed list is whatever the reader makes of it, an empty list at worst.
template<typename Rows>
QCoro::Task<Result<Rows>> fetchList(QNetworkAccessManager &network, ComputerRequest request, std::string_view key, Rows (*reader)(JsonField))
{
    auto read = listAt(key, reader);
    auto rows = co_await callComputerParsed(network, std::move(request), std::move(read));
    co_return rows;
}

} // namespace

QCoro::Task<Result<QList<DirRow>>> searchDirectory(QNetworkAccessManager &network, QString door, QString query)
{
    // The query goes through escapeQuery before it is joined after "q=", so its characters become
    // that parameter's value rather than part of the path.
    ComputerRequest request{.door = door, .path = u"/api/directory?q="_qs + escapeQuery(query), .timeout = 15};
    // Not a coroutine itself: it hands back fetchList's task, which holds the request and key as
    // parameters of its own, so nothing in this frame has to last until the task runs; only
    // `network` must.
    return fetchList(network, std::move(request), "results", readDirRows);
}

QCoro::Task<Result<QList<DirRow>>> searchMaps(QNetworkAccessManager &network, QString door, QString query)
{
    ComputerRequest request{.door = door, .path = u"/api/maps/search?q="_qs + escapeQuery(query), .timeout = 20};
    // Map hits share the directory's row type but go through readMapHits, which builds each row's
    // title and a maps link from the hit.
    return fetchList(network, std::move(request), "results", readMapHits);
}

QCoro::Task<Result<QList<DirRow>>> nearbyMaps(QNetworkAccessManager &network, QString door, QString kind)
{
    ComputerRequest request{.door = door, .path = u"/api/maps/nearby?kind="_qs + escapeQuery(kind), .timeout = 20};
    return fetchList(network, std::move(request), "results", readMapHits);
}

QCoro::Task<Result<QList<DirRow>>> fetchShares(QNetworkAccessManager &network, QString door, QString mac)
{
    // Unlike the searches, this request also carries the mac, an action and its values, and its
    // list is read from "shares" rather than "results".
    ComputerRequest request{.door = door,
                            .path = u"/api/shares?mac="_qs + escapeQuery(mac),
                            .mac = mac,
                            .timeout = 8,
                            .action = u"shares"_qs,
                            .values = {u"shares"_qs}};
    return fetchList(network, std::move(request), "shares", readDirRows);
}

QCoro::Task<Result<QList<Story>>> fetchNews(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/life/news"_qs, .timeout = 15};
    // "stories" wins whenever it is there at all, even when it is not a list.
    auto read = [](const AnswerJson &answer) { return readStories(answer.value(answer.contains("stories") ? "stories" : "news")); };
    auto stories = co_await callComputerParsed(network, std::move(request), std::move(read));
    co_return stories;
}

QCoro::Task<Result<PackResult>> fetchPack(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/phone/pack"_qs, .timeout = 25};
    // Both lists come from one answer; a missing key gives an empty list, and refreshCopy keeps
    // the copy's own list when a list is empty.
    auto read = [](const AnswerJson &answer) { return PackResult{readStories(answer.value("news")), readDirRows(answer.value("results"))}; };
    auto pack = co_await callComputerParsed(network, std::move(request), std::move(read));
    co_return pack;
}

QCoro::Task<Result<QList<DirRow>>> fetchGames(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/games"_qs, .timeout = 12};
    return fetchList(network, std::move(request), "games", readDirRows);
}

QCoro::Task<Result<QList<DirRow>>> fetchMovies(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/movies/library?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 15};
    auto read = [](const AnswerJson &answer) {
        const JsonField items = answer.value("items");
        // "items" is used only when it is an array; otherwise "movies" is read, and if that is
        // absent too, readMovies gives an empty list.
        return readMovies(items && items->is_array() ? items : answer.value("movies"));
    };
    auto films = co_await callComputerParsed(network, std::move(request), std::move(read));
    co_return films;
}

QCoro::Task<Result<QList<DirRow>>> fetchCalendar(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/calendar?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 12};
    // The list is read from "events" rather than "results", and readEvents keeps only each event's
    // title and its time.
    return fetchList(network, std::move(request), "events", readEvents);
}

QString movieStreamURL(const QString &door, const QString &filmId)
{
    // Only builds the address from the door and the escaped id; no request is made here.
    return trimmedDoor(door) + u"/api/movies/stream/"_qs + escapePath(filmId);
}

QString radioStreamURL(const QString &door)
{
    return trimmedDoor(door) + u"/api/radio/stream"_qs;
}
