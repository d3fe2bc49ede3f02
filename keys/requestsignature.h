// SPDX-License-Identifier: MIT
#pragma once

#include "home/devicekey.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/p256.h"
#include "platform/randomsource.h"

#include <QStringList>

struct RequestSignature {
    QString nonce;     // decimal seconds, "-", 16 hexadecimal digits
    QString signature; // base64 of r ‖ s, low-S
    QString publicKey; // the key's publicB64
};

/** The text the computer checks: "orbin1", action, nonce, mac, then the values, one per line. */
QString signedText(const QString &action, const QString &nonce, const QString &mac, const QStringList &values);

/** Signs an action and its values for the computer with the device key. */
Result<RequestSignature> signRequest(const QString &action, const QString &mac, const QStringList &values, const DeviceKey &key,
                                     RandomSource &random = systemRandom(), const Clock &clock = systemClock());

/** Replaces s by n − s when s is above ⌊n/2⌋, the one form the computer accepts. */
p256::Signature lowS(p256::Signature signature);
