// SPDX-License-Identifier: MIT
#pragma once

// The copy's stored form written from and read into a Pocket directly. The
// form is exactly encodePocket's JSON; going through a JSON document first
// would build every row twice (once as JSON values, once as the copy's) and
// a large copy is tens of thousands of rows.

#include "copy/pocket.h"
#include "copy/secureitems.h"
#include "platform/randomsource.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

/** The same bytes as QJsonDocument(encodePocket(pocket)).toJson(QJsonDocument::Compact). */
QByteArray writePocketJson(const Pocket &pocket);

/**
 * The copy decodePocket would read from this JSON text, identifier settling
 * included. None, with nothing settled, when the text is not plain JSON
 * this reader vouches for (invalid, nested deeper than it goes, holding
 * surrogate escapes, noncharacters or numbers out of range): the caller then
 * hands it to the JSON reader, whose verdict stands.
 */
std::optional<Pocket> readPocketJson(QByteArrayView json, SecureItems &items, RandomSource &random = systemRandom());
