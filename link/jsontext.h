// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QString>

/**
 * The one way a text is taken from the computer's JSON: strings unchanged,
 * numbers as their decimal text, true and false as "1" and "0", anything
 * else empty.
 */
QString jsonText(const QJsonValue &value);
