// SPDX-License-Identifier: MIT
#pragma once

// The films and the radio as the players receive them: a short generated WAV
// tone, served whole or by byte range.

#include "httpmessage.h"

#include <QByteArray>

/** A 16-bit mono PCM WAV file holding a sine tone. */
QByteArray wavTone(double frequencyHz, double seconds, int sampleRate = 8000);

/** The media whole (200), the part a "Range: bytes=a-b" header asks for (206), or 416 for a range past its end. */
HttpResponse mediaResponse(const QByteArray &media, const QByteArray &contentType, const QByteArray &rangeHeader);
