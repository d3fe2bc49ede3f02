// SPDX-License-Identifier: MIT
#pragma once

// The copy's stored form written from and read into a Pocket directly. The
// form is exactly encodePocket's JSON; going through a QJsonDocument first
// would build every row twice (once as JSON values, once as the copy's) and
// a large copy is tens of thousands of rows. Reading parses with simdjson.

#include "copy/pocket.h"
#include "copy/secureitems.h"
#include "platform/randomsource.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

/** The same bytes as QJsonDocument(encodePocket(pocket)).toJson(QJsonDocument::Compact). */
QByteArray writePocketJson(const Pocket &pocket);

/** What the stored form's text gave. */
struct PocketReading {
    std::optional<Pocket> pocket; // the copy, when the text is a JSON object
    std::optional<QString> jsonError; // the JSON reader's own description, when the text is not JSON
};

/**
 * The copy decodePocket would read from this JSON text, identifier settling
 * included (only when the text is an object). Parsed in place when the
 * array has room behind its bytes for the parser's look-ahead
 * (simdjson::SIMDJSON_PADDING), otherwise from a copy.
 */
PocketReading readPocketJson(const QByteArray &json, SecureItems &items, RandomSource &random = systemRandom());
