// SPDX-License-Identifier: MIT
#pragma once

#include "httpmessage.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

/**
 * Every request the household served, in arrival order, with the moments it
 * arrived and was answered (milliseconds on a monotonic clock that starts
 * with the server), so a test can check order and overlap.
 */
class RequestLog
{
public:
    RequestLog() { m_clock.start(); }

    /** Records the arrival; the number identifies the entry for `finish`. */
    qsizetype begin(const HttpRequest &request);
    void finish(qsizetype entry, int status);
    QJsonArray toJson() const;

private:
    struct Entry {
        QString method;
        QString path;
        QString target;
        QJsonObject query; // the first decoded value of each query item, as the household read it
        QString cookie;
        QString body;
        int status = 0; // 0 while unanswered
        qint64 start = 0;
        qint64 end = -1;
    };
    QElapsedTimer m_clock;
    QList<Entry> m_entries;
};
