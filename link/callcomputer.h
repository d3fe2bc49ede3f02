// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/error.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace linkText {
inline const QString noAnswer = QStringLiteral("The computer did not answer.");
inline const QString timedOut = QStringLiteral("The request timed out.");
} // namespace linkText

/** One request to the computer, as its caller chooses it. */
struct ComputerRequest {
    QString door;                     // "http://host:4782"; "/" at either end ignored
    QString path;                     // begins with "/", may carry a query
    QString method = QStringLiteral("GET");
    std::optional<QJsonObject> body = std::nullopt; // none: no body
    QString mac;                      // empty: no cookie and no signature
    double timeout = 8;               // seconds, bounding the whole exchange
    std::optional<QString> action = std::nullopt; // none: the signing rule decides
    QStringList values = {};                      // signed with a caller-chosen action
};

/**
 * The one signed HTTP exchange with the computer. Gives the answer object (a
 * bare list comes wrapped as "results") or fails with the computer's "error"
 * text, "The computer did not answer.", the signing error or the transport's
 * own error. Cancelling aborts the request and ends the call with the
 * transport's cancellation error.
 */
[[nodiscard]] QCoro::Task<Result<QJsonObject>> callComputer(QNetworkAccessManager &network, ComputerRequest request,
                                                             QPointer<Cancellation> cancellation = {});

/** The query text that carries a signature on a request without a body. */
QString signatureQuery(const QString &nonce, const QString &signature, const QString &publicKey);
