// SPDX-License-Identifier: MIT
#include "devicekeyforms.h"

#include "platform/base64.h"
#include "platform/p256.h"

#include <cstdlib>

DeviceKeyTexts makeDeviceKey()
{
    // Generation only fails when the library cannot allocate or seed itself;
    // there is no sensible way to go on without a key.
    auto key = p256::generateKey();
    if (!key)
        std::abort();
    auto raw = p256::rawScalar(key->get());
    if (!raw)
        std::abort();
    return {encodeBase64(toByteArray(raw->span())), encodeBase64(p256::publicKeyDer(key->get()))};
}
