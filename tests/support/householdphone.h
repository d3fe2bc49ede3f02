// SPDX-License-Identifier: MIT
#pragma once

// A phone admitted to the reference household computer the way admission
// does it: a new device key in deviceKeySlot, the join, then the signed
// registration of the phone's name and key.

#include "copy/pocket.h"
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "link/registration.h"

#include <QNetworkAccessManager>
#include <QString>

#include <QCoroTask>

/**
 * Joins and registers a phone with the computer at `door` under the phone's
 * mac, name and device key (which the slot must hold, for the signature);
 * the name the computer gave it.
 */
inline Result<QString> admitPhoneAt(QNetworkAccessManager &network, const QString &door, const Pocket &phone)
{
    const auto joined = QCoro::waitFor(requestJoin(network, door, phone.mac));
    if (!joined)
        return joined.error();
    return QCoro::waitFor(registerPhone(network, door, phone.mac, phone.name, phone.devicePublic));
}

/**
 * The copy of a phone the computer at `door` has joined and registered under
 * `name`: mac, name, door and the device key, the key also in the slot. Its
 * devicePublic is empty when the computer refused the phone.
 */
inline Pocket registeredPhone(QNetworkAccessManager &network, const QString &door, const QString &mac,
                              const QString &name = QStringLiteral("kitchenpad"))
{
    const DeviceKeyTexts key = makeDeviceKey().value();
    Pocket phone;
    phone.mac = mac;
    phone.name = name;
    phone.door = door;
    phone.devicePrivate = key.devicePrivate;
    phone.devicePublic = key.devicePublic;
    installDeviceKey(phone);
    const auto admitted = admitPhoneAt(network, door, phone);
    if (!admitted) {
        phone.devicePublic.clear();
        return phone;
    }
    phone.name = admitted.value();
    return phone;
}
