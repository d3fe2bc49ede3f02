// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/** A key pair in the copy's forms: base64 of the raw scalar and of the DER public key. */
struct DeviceKeyTexts {
    QString devicePrivate;
    QString devicePublic;
};

/** A new P-256 key pair from the secure random source. */
DeviceKeyTexts makeDeviceKey();
