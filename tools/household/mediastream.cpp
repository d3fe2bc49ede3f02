// SPDX-License-Identifier: MIT
#include "mediastream.h"

#include <QtEndian>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// WAV header fields are little-endian, and qToLittleEndian writes the value's bytes in that order
// whatever the host's order is, so 36 is appended as the bytes 24 00 00 00.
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

/** A byte position: digits only (no sign, no space), saturating far past any size rather than overflowing. */
std::optional<qint64> readPosition(QByteArrayView text)
{
    // An empty number is unreadable, so "bytes=-" (both sides empty) falls back to sending the
    // whole media.
    if (text.isEmpty())
        return std::nullopt;
    // Below the ceiling, value * 10 + 9 still fits in qint64. Once the ceiling is reached, the
    // value stays there, so a huge position stays huge instead of wrapping negative.
    // "bytes=99999999999999999999-" therefore lands past any size and is unsatisfiable.
    constexpr qint64 ceiling = std::numeric_limits<qint64>::max() / 10 - 9;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value >= ceiling ? ceiling : value * 10 + (c - '0');
    }
    return value;
}

} // namespace

RangeRequest readRange(QByteArrayView header, qint64 size)
{
    // Anything but one well-formed "bytes=" range is not a range this server
    // serves, and HTTP has such a header ignored: the whole media goes out.
    // Several ranges would need a multipart answer; they are ignored as well.
    const QByteArrayView unit = "bytes=";
    // A comma means several ranges. A header that does not begin exactly with "bytes=" is not read
    // at all.
    if (!header.startsWith(unit) || header.contains(','))
        return {RangeRequest::Whole};
    // Blanks are trimmed only around the whole range. A blank beside the dash makes readPosition
    // reject the range.
    const QByteArrayView bounds = header.sliced(unit.size()).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0)
        return {RangeRequest::Whole};
    const QByteArrayView firstText = bounds.first(dash);
    const QByteArrayView lastText = bounds.sliced(dash + 1);

    // With a media size of 100, "-30" gives 70..99. "-500" is clamped by qMin to the whole 0..99.
    if (firstText.isEmpty()) { // "-n": the last n bytes
        const auto suffix = readPosition(lastText);
        if (!suffix)
            return {RangeRequest::Whole};
        // Asking for the last zero bytes, or any suffix of empty media, has no byte to send.
        if (*suffix == 0 || size == 0)
            return {RangeRequest::Unsatisfiable};
        return {RangeRequest::Part, size - qMin(*suffix, size), size - 1};
    }
    const auto first = readPosition(firstText);
    // An open end "a-" runs to the last byte. For empty media that end is -1, but the first >=
    // size check below catches it first.
    const auto last = lastText.isEmpty() ? std::optional<qint64>(size - 1) : readPosition(lastText);
    // Only an explicit end can come before the start. Such a range is ignored rather than refused,
    // as are unreadable numbers.
    if (!first || !last || (!lastText.isEmpty() && *last < *first))
        return {RangeRequest::Whole};
    // With a size of 100, "bytes=100-" is unsatisfiable, while "bytes=90-500" is clamped below to
    // 90..99.
    if (*first >= size)
        return {RangeRequest::Unsatisfiable};
    return {RangeRequest::Part, *first, qMin(*last, size - 1)};
}

QByteArray wavTone(double frequencyHz, double seconds, int sampleRate)
{
    // The sample count is truncated. 4.0 s at 8000 Hz gives 32000 samples, which is 64000 data
    // bytes.
    const quint32 samples = quint32(seconds * sampleRate);
    const quint32 dataBytes = samples * 2;
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    out += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data. For 4 s that is 64036.
    appendLe32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, quint32(sampleRate));
    // The byte rate is two bytes per mono 16-bit sample per second, which matches the block
    // alignment of 2 and the 16 bits per sample that follow.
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
    // Every answer, whole or partial, starts from this one, so all of them advertise byte ranges.
    HttpResponse response{200, contentType, media, {{"Accept-Ranges", "bytes"}}};
    if (rangeHeader.isEmpty())
        return response;
    const RangeRequest range = readRange(rangeHeader.trimmed(), media.size());
    switch (range.kind) {
    case RangeRequest::Whole:
        return response;
    case RangeRequest::Unsatisfiable:
        response.status = 416;
        response.body.clear();
        response.headers.append({"Content-Range", "bytes */" + QByteArray::number(media.size())});
        return response;
    case RangeRequest::Part:
        break;
    }
    response.status = 206;
    // The length is inclusive of both ends: 0..9 takes 10 bytes and is labelled "bytes 0-9/64044".
    response.body = media.mid(range.first, range.last - range.first + 1);
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) + '/'
                                                  + QByteArray::number(media.size())});
    return response;
}
