// SPDX-License-Identifier: MIT
#include "urlescape.h"

#include <QUrl>

// Only "/" is stripped, from both ends; an empty or all-slash door gives an empty text once begin
// and end meet.
QString trimmedDoor(const QString &door)
{
    qsizetype begin = 0;
    qsizetype end = door.size();
    while (begin < end && door[begin] == u'/')
        ++begin;
    while (end > begin && door[end - 1] == u'/')
        --end;
    return door.sliced(begin, end - begin);
}

QString escapeQuery(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$'()*,;:@/?")));
}

QString escapePath(const QString &text)
{
    // Here "&", "=" and "+" stay literal while "?" is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$&'()*+,;=:@/")));
}
