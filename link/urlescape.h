// SPDX-License-Identifier: MIT
#pragma once

// How texts become parts of the computer's addresses.

#include <QString>

/** The door without any "/" at either end. */
QString trimmedDoor(const QString &door);

/**
 * Percent-encodes a value for a URL query: every UTF-8 byte outside the query
 * set (letters, digits, unreserved marks, sub-delimiters, ":", "@", "/" and
 * "?"), and also "&", "=" and "+". Those three are legal in a query but split
 * it into items or read as a space, so a value holding them would arrive cut
 * short or changed ("fish & chips" as "fish ").
 */
QString escapeQuery(const QString &text);

/** The same with the URL path set, which keeps "/" but not "?". */
QString escapePath(const QString &text);
