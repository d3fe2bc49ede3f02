// SPDX-License-Identifier: MIT
#include "requestlog.h"

#include <QJsonObject>

qsizetype RequestLog::begin(const HttpRequest &request)
{
    QJsonObject query;
    for (const auto &[key, value] : request.query)
        if (!query.contains(key))
            query.insert(key, value);
    m_entries.append({QString::fromLatin1(request.method), request.path, QString::fromUtf8(request.target), query,
                      QString::fromUtf8(request.header("Cookie")), QString::fromUtf8(request.body), 0, m_clock.elapsed(), -1});
    return m_entries.size() - 1;
}

void RequestLog::finish(qsizetype entry, int status)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    m_entries[entry].status = status;
    m_entries[entry].end = m_clock.elapsed();
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray out;
    for (const Entry &e : m_entries)
        out.append(QJsonObject{{u"method"_qs, e.method},
                               {u"path"_qs, e.path},
                               {u"target"_qs, e.target},
                               {u"query"_qs, e.query},
                               {u"cookie"_qs, e.cookie},
                               {u"body"_qs, e.body},
                               {u"status"_qs, e.status},
                               {u"start"_qs, e.start},
                               {u"end"_qs, e.end}});
    return out;
}
