// SPDX-License-Identifier: MIT
#include "requestlog.h"

#include <QJsonObject>

qint64 RequestLog::begin(const HttpRequest &request)
{
    QJsonObject query;
    // For a repeated query item, only its first value is kept.
    for (const auto &[key, value] : request.query)
        if (!query.contains(key))
            query.insert(key, value);
    Entry entry{QString::fromLatin1(request.method),
                request.path,
                QString::fromUtf8(request.target),
                query,
                QString::fromUtf8(request.header("Cookie")),
                request.body.first(qMin(request.body.size(), maxBodyBytes)),
                request.body.size()};
    // The size is estimated as the body's bytes plus two bytes per UTF-16 character of the texts;
    // the query is not counted. For a 10-byte body on GET "/a" with target "/a" and no cookie: 10
    // + 2 × (3 + 2 + 2 + 0) = 24.
    entry.keptBytes = entry.body.size() + 2 * (entry.method.size() + entry.path.size() + entry.target.size() + entry.cookie.size());
    entry.start = m_clock.elapsed();
    // The oldest entries are dropped until both limits hold. The loop stops on an empty log, so
    // one oversized entry is still kept alone.
    while (!m_entries.isEmpty() && (m_entries.size() >= maxEntries || m_keptBytes + entry.keptBytes > maxKeptBytes)) {
        m_keptBytes -= m_entries.first().keptBytes;
        m_entries.removeFirst();
        ++m_dropped;
    }
    m_keptBytes += entry.keptBytes;
    m_entries.append(std::move(entry));
    // The number is the entry's position counted from the very first request, so it stays valid as
    // the front drops away. After 3 drops with 5 entries kept, the new entry is 7.
    return m_dropped + m_entries.size() - 1;
}

void RequestLog::finish(qint64 entry, int status)
{
    // Finishing an entry that was already dropped does nothing.
    const qint64 index = entry - m_dropped;
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index].status = status;
    m_entries[index].end = m_clock.elapsed();
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray out;
    for (const Entry &e : m_entries) {
        QJsonObject entry{{u"method"_qs, e.method},
                          {u"path"_qs, e.path},
                          {u"target"_qs, e.target},
                          {u"query"_qs, e.query},
                          {u"cookie"_qs, e.cookie},
                          {u"body"_qs, QString::fromUtf8(e.body)},
                          {u"status"_qs, e.status},
                          {u"start"_qs, e.start},
                          {u"end"_qs, e.end}};
        // The whole length is added only when the kept body was cut short.
        if (e.bodyBytes > e.body.size())
            entry.insert(u"bodyBytes"_qs, e.bodyBytes);
        out.append(entry);
    }
    return out;
}
