// SPDX-License-Identifier: MIT
#pragma once

#include "platform/error.h"
#include "platform/randomsource.h"

#include <QString>

namespace deviceKeyText {
inline const QString cannotMake = QStringLiteral("This phone could not make its key.");
} // namespace deviceKeyText

/** A key pair in the copy's forms: base64 of the raw scalar and of the DER public key. */
struct DeviceKeyTexts {
    QString devicePrivate;
    QString devicePublic;
};

/**
 * A new P-256 key pair whose scalar comes from `random`. Fails with
 * "This phone could not make its key." when the source gives no bytes or
 * the library cannot build the key.
 */
Result<DeviceKeyTexts> makeDeviceKey(RandomSource &random = systemRandom());
