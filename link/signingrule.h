// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct SigningChoice {
    QString action;
    QStringList values;
};

/** Which POSTs the computer wants signed, and over which body values; none for every other request. */
std::optional<SigningChoice> signingRule(const QString &path, const QString &method, const std::optional<QJsonObject> &body);
