// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>

/**
 * The one way a text is taken from the computer's JSON: strings unchanged,
 * numbers as their decimal text, true and false as "1" and "0", anything
 * else empty.
 */
QString jsonText(const QJsonValue &value);

/** A JSON number as `jsonText` writes it. */
QString numberText(double number);

/** The text of the first of the keys whose text is not empty; empty when all are. */
QString firstJsonText(const QJsonObject &object, std::initializer_list<QStringView> keys);
