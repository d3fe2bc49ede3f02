// SPDX-License-Identifier: MIT
#include "devicekey.h"

#include "platform/base64.h"
#include "platform/p256.h"

// Gives none when the private text does not decode, decodes to anything but 32 bytes, or the
// public text is empty; the decoded bytes are wiped on that path too.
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
    if (auto built = p256::privateKeyFromScalar(key.raw.span())) {
        key.privateKey = std::shared_ptr<EVP_PKEY>(std::move(*built));
        // A signer is prepared only from a built key.
        if (auto signer = p256::prepareSigner(key.privateKey.get()))
            key.signer = std::shared_ptr<EVP_PKEY_CTX>(std::move(*signer));
    }
    return key;
}

// Compares in constant time under the lock and wipes the decoded copy after it. A slot key without
// its built key or signer never matches, so those texts get built again.
bool DeviceKeySlot::holds(const QString &devicePrivate, const QString &devicePublic) const
{
    auto raw = decodeBase64(devicePrivate);
    if (!raw)
        return false;
    bool same = false;
    {
        std::lock_guard lock(m_mutex);
        same = m_key && m_key->privateKey && m_key->signer && !devicePublic.isEmpty() && m_key->publicB64 == devicePublic
               && std::size_t(raw->size()) == m_key->raw.size() && CRYPTO_memcmp(raw->constData(), m_key->raw.data(), m_key->raw.size()) == 0;
    }
    OPENSSL_cleanse(raw->data(), std::size_t(raw->size()));
    return same;
}

DeviceKeySlot &deviceKeySlot()
{
    // A function-local static: its first construction is thread-safe.
    static DeviceKeySlot slot;
    return slot;
}

void installDeviceKey(const Pocket &pocket)
{
    // A pocket whose key is unusable empties the slot.
    deviceKeySlot().write(usableDeviceKey(pocket));
}
