// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

/** Room left behind a body as it is read in, for a JSON parser's look-ahead past its end (simdjson's padding). */
inline constexpr qsizetype bodyRoomBehind = 64;

/** What came back from one HTTP exchange. */
struct HttpAnswer {
    std::optional<int> status; // none: no HTTP response at all
    QByteArray body;
    QString transportError;    // the transport's own description when there was no response
    bool timedOut = false;
};

/**
 * Sends one request through the app's shared client, bounded as a whole by
 * `limit` (the client's own transfer time-out only bounds inactivity) and
 * aborted when the cancellation fires. HTTP/2 stays off: it hangs with
 * concurrent requests in this Qt.
 */
[[nodiscard]] QCoro::Task<HttpAnswer> exchangeHttp(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method,
                                                   std::optional<QByteArray> body, std::chrono::milliseconds limit,
                                                   QPointer<Cancellation> cancellation);
