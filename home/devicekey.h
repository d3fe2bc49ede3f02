// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "platform/secretbytes.h"

#include <QString>

#include <openssl/types.h>

#include <memory>

#include <mutex>
#include <optional>

/** The phone's own P-256 key while the copy is open. */
struct DeviceKey {
    SecretBytes raw;   // the 32-byte private scalar, big-endian
    QString publicB64; // base64 DER SubjectPublicKeyInfo, the copy's devicePublic
    // The crypto library's key built once from raw: building it costs more
    // than a signature or an opened box, and every signed request and sealed
    // message would pay for it. Shared by the copies taken out of the slot;
    // signing and opening only read it.
    std::shared_ptr<EVP_PKEY> privateKey;
    // Its signing context, set up once for the same reason; each signature
    // signs with a copy of it.
    std::shared_ptr<EVP_PKEY_CTX> signer;
};

/** The copy's key when it is usable: 32 decoded bytes and a non-empty public text. */
std::optional<DeviceKey> usableDeviceKey(const Pocket &pocket);

/**
 * The process-wide holder of the open copy's key, for the transport and the
 * message reader. Its lock guards only the slot and is held only for the copy
 * in or out, never across signing or opening.
 */
class DeviceKeySlot
{
public:
    std::optional<DeviceKey> read() const
    {
        std::lock_guard lock(m_mutex);
        return m_key;
    }
    /** True when the slot holds the key these texts make, built: installing them again would change nothing. */
    bool holds(const QString &devicePrivate, const QString &devicePublic) const;
    void write(std::optional<DeviceKey> key)
    {
        std::optional<DeviceKey> previous;
        {
            std::lock_guard lock(m_mutex);
            previous.swap(m_key);
            m_key = std::move(key);
        }
        // previous (wiped by its destructor) goes out of scope outside the lock
    }

private:
    mutable std::mutex m_mutex;
    std::optional<DeviceKey> m_key;
};

/** The one slot of the process, created on first use. */
DeviceKeySlot &deviceKeySlot();

/** Puts the pocket's usable key into the slot, or empties it. */
void installDeviceKey(const Pocket &pocket);
