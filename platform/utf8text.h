// SPDX-License-Identifier: MIT
#pragma once

// UTF-8 texts out of a JSON parser, as Qt's JSON reader gives them. Qt's
// UTF-8 decoding drops a byte-order mark (U+FEFF) that opens the bytes; the
// JSON reader therefore drops one written raw at the start of a text, yet
// keeps one written as the escape \ufeff. A parser hands out both alike.

#include "platform/asciiscan.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <cstring>
#include <string_view>

/** The text of decoded UTF-8, keeping every U+FEFF (as from an escape). */
inline QString utf8Text(std::string_view bytes)
{
    // Most texts are ASCII, where widening each byte is all there is to do:
    // Qt's Latin-1 conversion does that many bytes at a time, its UTF-8
    // decoder does not.
    if (asciiscan::isAscii(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
        return QString(QLatin1StringView(bytes.data(), qsizetype(bytes.size())));
    qsizetype marks = 0;
    while (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.remove_prefix(3);
        ++marks;
    }
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (marks > 0)
        text.prepend(QString(marks, QChar(0xfeff)));
    return text;
}

/** Whether the raw bytes hold a UTF-8 byte-order mark anywhere: then only the JSON reader can tell where it drops one. */
inline bool holdsByteOrderMark(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    while (const void *found = std::memchr(at, 0xef, std::size_t(end - at))) {
        at = static_cast<const char *>(found);
        if (end - at >= 3 && at[1] == '\xbb' && at[2] == '\xbf')
            return true;
        ++at;
    }
    return false;
}
