// SPDX-License-Identifier: MIT
#include "mediastream.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

/** First and last byte of a single "bytes=" range, clamped to the size; none when unreadable or unsatisfiable. */
std::optional<std::pair<qint64, qint64>> readRange(const QByteArray &header, qint64 size)
{
    if (!header.startsWith("bytes=") || header.contains(','))
        return std::nullopt;
    const QByteArray bounds = header.sliced(6).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool okFirst = true;
    bool okLast = true;
    const QByteArray firstText = bounds.first(dash);
    const QByteArray lastText = bounds.sliced(dash + 1);
    qint64 first = 0;
    qint64 last = size - 1;
    if (firstText.isEmpty()) { // the last n bytes
        const qint64 suffix = lastText.toLongLong(&okLast);
        first = qMax<qint64>(0, size - suffix);
    } else {
        first = firstText.toLongLong(&okFirst);
        if (!lastText.isEmpty())
            last = qMin(size - 1, lastText.toLongLong(&okLast));
    }
    if (!okFirst || !okLast || first < 0 || first >= size || last < first)
        return std::nullopt;
    return std::pair{first, last};
}

} // namespace

QByteArray wavTone(double frequencyHz, double seconds, int sampleRate)
{
    const quint32 samples = quint32(seconds * sampleRate);
    const quint32 dataBytes = samples * 2;
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    out += "RIFF";
    appendLe32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, quint32(sampleRate));
    appendLe32(out, quint32(sampleRate) * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out += "data";
    appendLe32(out, dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        appendLe16(out, quint16(qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * frequencyHz * i / sampleRate)))));
    return out;
}

HttpResponse mediaResponse(const QByteArray &media, const QByteArray &contentType, const QByteArray &rangeHeader)
{
    HttpResponse response{200, contentType, media, {{"Accept-Ranges", "bytes"}}};
    if (rangeHeader.isEmpty())
        return response;
    const auto range = readRange(rangeHeader.trimmed(), media.size());
    if (!range) {
        response.status = 416;
        response.body.clear();
        response.headers.append({"Content-Range", "bytes */" + QByteArray::number(media.size())});
        return response;
    }
    const auto [first, last] = *range;
    response.status = 206;
    response.body = media.mid(first, last - first + 1);
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                                  + QByteArray::number(media.size())});
    return response;
}
