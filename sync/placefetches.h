// SPDX-License-Identifier: MIT
#pragma once

// One fetch per place of the computer, and the two stream addresses the
// players open themselves. Each fetch fails only when its exchange fails.

#include "copy/pocket.h"
#include "platform/error.h"

#include <QList>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

struct PackResult {
    QList<Story> news;
    QList<DirRow> results;
};

[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> searchDirectory(QNetworkAccessManager &network, QString door, QString query);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> searchMaps(QNetworkAccessManager &network, QString door, QString query);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> nearbyMaps(QNetworkAccessManager &network, QString door, QString kind);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> fetchShares(QNetworkAccessManager &network, QString door, QString mac);
[[nodiscard]] QCoro::Task<Result<QList<Story>>> fetchNews(QNetworkAccessManager &network, QString door);
[[nodiscard]] QCoro::Task<Result<PackResult>> fetchPack(QNetworkAccessManager &network, QString door);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> fetchGames(QNetworkAccessManager &network, QString door);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> fetchMovies(QNetworkAccessManager &network, QString door, QString mac);
[[nodiscard]] QCoro::Task<Result<QList<DirRow>>> fetchCalendar(QNetworkAccessManager &network, QString door, QString mac);

/** Where a film plays from; the id keeps its "/" and nothing else unsafe. */
QString movieStreamURL(const QString &door, const QString &filmId);
QString radioStreamURL(const QString &door);
