// SPDX-License-Identifier: MIT
#include "jsontext.h"

#include <QLocale>

#include <cmath>

// Turns the computer's JSON values into text in one fixed way: integral numbers as plain digits,
// and firstJsonText taking the first key whose text is not empty.
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        return numberText(value.toDouble());
    default:
        return {};
    }
}

QString numberText(double number)
{
    // Integers print as digits, without a decimal point or an exponent.
    if (std::trunc(number) == number && std::fabs(number) < 9.2e18)
        return QString::number(qint64(number));
    // Fractions, and integers too large for the qint64 cast above, take the shortest form that
    // reads back as the same double.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString firstJsonText(const QJsonObject &object, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys)
        if (QString value = jsonText(object.value(key)); !value.isEmpty())
            return value;
    return {};
}
