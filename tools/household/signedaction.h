// SPDX-License-Identifier: MIT
#pragma once

// The household's own table of the requests it accepts only signed, and the
// values each signature covers. It is kept apart from the phone's signing
// rule on purpose: a phone that signs the wrong values is refused here.

#include "httpmessage.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

struct SignedAction {
    QString action;
    QStringList values;
};

/**
 * A text field of a request body: strings as they are, numbers in decimal,
 * true/false as "1"/"0"; anything else empty. Written here again rather than
 * borrowed from the phone, for the same reason as the table.
 */
QString fieldText(const QJsonValue &value);

/** The action and values a request must be signed over, or none for a request the household takes unsigned. */
std::optional<SignedAction> signedActionFor(const HttpRequest &request, const QJsonObject &body);
