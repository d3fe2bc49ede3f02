// SPDX-License-Identifier: MIT
#pragma once

// The two requests that make a phone known to the computer: the join that
// announces its mac, and the registration of its name and public key.

#include "platform/error.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace registrationText {
inline const QString notAdmitted = QStringLiteral("The computer did not admit this phone.");
} // namespace registrationText

/** Announces the phone's mac; any answer that is not a failure will do. */
[[nodiscard]] QCoro::Task<Result<void>> requestJoin(QNetworkAccessManager &network, QString door, QString mac);

/** Registers the phone's name and public key; gives the name the computer admits it under. */
[[nodiscard]] QCoro::Task<Result<QString>> registerPhone(QNetworkAccessManager &network, QString door, QString mac, QString name,
                                                         QString publicKey);

/** Reads a registration answer: the admitted name, or the computer's refusal. */
Result<QString> readRegistration(const QJsonObject &answer, const QString &sentName);
