// SPDX-License-Identifier: MIT
#pragma once

// How the household decides that a signed request really comes from the
// phone it names: the text it rebuilds, the low-S rule, the five-minute
// window around its own clock, and nonces that are never accepted twice.

#include "httpmessage.h"
#include "signedaction.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

/** What a request offers as its signature: the cookie's mac and the three signature texts. */
struct PresentedSignature {
    QString mac;
    QString nonce;
    QString signature;
    QString publicKey;
};

/** The mac from the "ngmac" cookie; the signature texts from the body of a POST or the query of a GET. */
PresentedSignature presentedSignature(const HttpRequest &request, const QJsonObject &body);

/** "orbin1", the action, the nonce, the mac and the values, one per line. */
QByteArray householdSignedText(const SignedAction &signed_, const QString &nonce, const QString &mac);

class SignatureCheck
{
public:
    static constexpr qint64 windowSeconds = 300;

    /**
     * Why the request is refused, or none when its signature holds. expectedPublic
     * is the key registered for the mac (for a registration, the key it registers);
     * empty when the mac is not registered. A nonce is remembered only once the
     * signature holds, so a forged request cannot use up a phone's nonce.
     */
    std::optional<QString> refusal(const SignedAction &signed_, const PresentedSignature &presented, const QString &expectedPublic,
                                   qint64 nowSeconds);

private:
    void forgetOldNonces(qint64 nowSeconds);

    QHash<QString, qint64> m_seenNonces; // nonce → its seconds
    qint64 m_lastSweep = 0;
};
