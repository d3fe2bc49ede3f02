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
 *
 * The log is for a test's readback, not a record: it keeps the newest
 * requests, at most `maxEntries` of them holding at most `maxKeptBytes` of
 * text, and at most `maxBodyBytes` of each body, so a peer sending large or
 * endless requests cannot fill the computer's memory.
 */
class RequestLog
{
public:
    static constexpr qsizetype maxEntries = 10000;
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;
    static constexpr qsizetype maxKeptBytes = 32 * 1024 * 1024;

    RequestLog() { m_clock.start(); }

    /** Records the arrival; the number identifies the entry for `finish`. */
    qint64 begin(const HttpRequest &request);
    void finish(qint64 entry, int status);
    /** Each entry; "bodyBytes" is the body's whole length where "body" keeps only its start. */
    QJsonArray toJson() const;

private:
    struct Entry {
        QString method;
        QString path;
        QString target;
        QJsonObject query; // the first decoded value of each query item, as the household read it
        QString cookie;
        QByteArray body;
        qsizetype bodyBytes = 0;
        qsizetype keptBytes = 0; // what the entry's texts hold
        int status = 0; // 0 while unanswered
        qint64 start = 0;
        qint64 end = -1;
    };
    QElapsedTimer m_clock;
    QList<Entry> m_entries;
    qint64 m_dropped = 0;     // entries forgotten from the front
    qsizetype m_keptBytes = 0; // by all entries
};
