// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "copy/secureitems.h"
#include "platform/randomsource.h"

#include <QJsonObject>

/** The stored form: one JSON object with all 20 keys. Row ids other than the outbox's are not written. */
QJsonObject encodePocket(const Pocket &pocket);

/**
 * Reads the stored form leniently: anything missing or mistyped takes its
 * default. A copy without "mac" settles it through the item "orbin.phone.link".
 */
Pocket decodePocket(const QJsonObject &object, SecureItems &items, RandomSource &random = systemRandom());

/**
 * The identifier of a copy that names none: the item "orbin.phone.link" when
 * it holds one, else a new one, stored there.
 */
QString settlePhoneMac(SecureItems &items, RandomSource &random = systemRandom());
