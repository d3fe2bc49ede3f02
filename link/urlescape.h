// SPDX-License-Identifier: MIT
#pragma once

// How texts become parts of the computer's addresses.

#include <QString>

/** The door without any "/" at either end. */
QString trimmedDoor(const QString &door);

/**
 * Percent-encodes every UTF-8 byte outside the URL query set (letters,
 * digits, unreserved marks, sub-delimiters, ":", "@", "/" and "?"), so "&",
 * "=", "+" and base64 text pass as they are.
 */
QString escapeQuery(const QString &text);

/** The same with the URL path set, which keeps "/" but not "?". */
QString escapePath(const QString &text);
