// SPDX-License-Identifier: MIT
#pragma once

// The films and the radio as the players receive them: a short generated WAV
// tone, served whole or by byte range.

#include "httpmessage.h"

#include <QByteArray>

/** A 16-bit mono PCM WAV file holding a sine tone. */
QByteArray wavTone(double frequencyHz, double seconds, int sampleRate = 8000);

/** What a Range header asks of media of a given size. */
struct RangeRequest {
    enum Kind { Whole, Part, Unsatisfiable } kind;
    qint64 first = 0; // for a part: its first and last byte, within the media
    qint64 last = -1;
};

/** One "bytes=" range read strictly; an unreadable header, or several ranges, ask for the whole. */
RangeRequest readRange(QByteArrayView header, qint64 size);

/** The media whole (200), the part a "Range: bytes=a-b" header asks for (206), or 416 for a range that starts past its end. */
HttpResponse mediaResponse(const QByteArray &media, const QByteArray &contentType, const QByteArray &rangeHeader);
