// SPDX-License-Identifier: MIT
#include "placefetches.h"

#include "link/callcomputer.h"
#include "link/urlescape.h"
#include "sync/rowreaders.h"

#include <QJsonObject>

// Each request is built in a named variable before its co_await: GCC 12
// mishandles temporaries inside one.

namespace {

template<typename Rows>
Result<Rows> readWith(const Result<QJsonObject> &answer, QStringView key, Rows (*reader)(const QJsonValue &))
{
    if (!answer)
        return answer.error();
    return reader(answer->value(key));
}

} // namespace

QCoro::Task<Result<QList<DirRow>>> searchDirectory(QNetworkAccessManager &network, QString door, QString query)
{
    ComputerRequest request{.door = door, .path = u"/api/directory?q="_qs + escapeQuery(query), .timeout = 15};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"results", readDirRows);
}

QCoro::Task<Result<QList<DirRow>>> searchMaps(QNetworkAccessManager &network, QString door, QString query)
{
    ComputerRequest request{.door = door, .path = u"/api/maps/search?q="_qs + escapeQuery(query), .timeout = 20};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"results", readMapHits);
}

QCoro::Task<Result<QList<DirRow>>> nearbyMaps(QNetworkAccessManager &network, QString door, QString kind)
{
    ComputerRequest request{.door = door, .path = u"/api/maps/nearby?kind="_qs + escapeQuery(kind), .timeout = 20};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"results", readMapHits);
}

QCoro::Task<Result<QList<DirRow>>> fetchShares(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door,
                            .path = u"/api/shares?mac="_qs + escapeQuery(mac),
                            .mac = mac,
                            .timeout = 8,
                            .action = u"shares"_qs,
                            .values = {u"shares"_qs}};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"shares", readDirRows);
}

QCoro::Task<Result<QList<Story>>> fetchNews(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/life/news"_qs, .timeout = 15};
    const auto answer = co_await callComputer(network, std::move(request));
    // "stories" wins whenever it is there at all, even when it is not a list.
    const bool hasStories = answer && answer->contains(u"stories");
    co_return readWith(answer, hasStories ? u"stories" : u"news", readStories);
}

QCoro::Task<Result<PackResult>> fetchPack(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/phone/pack"_qs, .timeout = 25};
    const auto answer = co_await callComputer(network, std::move(request));
    if (!answer)
        co_return answer.error();
    co_return PackResult{readStories(answer->value(u"news")), readDirRows(answer->value(u"results"))};
}

QCoro::Task<Result<QList<DirRow>>> fetchGames(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/games"_qs, .timeout = 12};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"games", readDirRows);
}

QCoro::Task<Result<QList<DirRow>>> fetchMovies(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/movies/library?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 15};
    const auto answer = co_await callComputer(network, std::move(request));
    const bool itemsIsList = answer && answer->value(u"items").isArray();
    co_return readWith(answer, itemsIsList ? u"items" : u"movies", readMovies);
}

QCoro::Task<Result<QList<DirRow>>> fetchCalendar(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/calendar?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 12};
    const auto answer = co_await callComputer(network, std::move(request));
    co_return readWith(answer, u"events", readEvents);
}

QString movieStreamURL(const QString &door, const QString &filmId)
{
    return trimmedDoor(door) + u"/api/movies/stream/"_qs + escapePath(filmId);
}

QString radioStreamURL(const QString &door)
{
    return trimmedDoor(door) + u"/api/radio/stream"_qs;
}
