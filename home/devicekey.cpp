// SPDX-License-Identifier: MIT
#include "devicekey.h"

#include "platform/base64.h"
#include "platform/p256.h"

std::optional<DeviceKey> usableDeviceKey(const Pocket &pocket)
{
    auto raw = decodeBase64(pocket.devicePrivate);
    if (!raw || raw->size() != 32 || pocket.devicePublic.isEmpty()) {
        if (raw)
            OPENSSL_cleanse(raw->data(), std::size_t(raw->size()));
        return std::nullopt;
    }
    DeviceKey key{SecretBytes::fromByteArray(*raw), pocket.devicePublic, nullptr};
    OPENSSL_cleanse(raw->data(), std::size_t(raw->size()));
    // A scalar the curve refuses leaves it unbuilt; signing then reports why.
    if (auto built = p256::privateKeyFromScalar(key.raw.span()))
        key.privateKey = std::shared_ptr<EVP_PKEY>(std::move(*built));
    return key;
}

DeviceKeySlot &deviceKeySlot()
{
    static DeviceKeySlot slot;
    return slot;
}

void installDeviceKey(const Pocket &pocket)
{
    deviceKeySlot().write(usableDeviceKey(pocket));
}
