// SPDX-License-Identifier: MIT
#pragma once

// A text sealed to one member's P-256 key: one-time key ‖ nonce ‖ ciphertext ‖ tag.

#include "platform/error.h"
#include "platform/openssl.h"
#include "platform/secretbytes.h"

#include <QByteArrayView>
#include <QString>

#include <openssl/types.h>

#include <span>

namespace personBoxText {
inline const QString noKey = QStringLiteral("That person has not confirmed a key yet.");
inline const QString sealed = QStringLiteral("Sealed message");
} // namespace personBoxText

/** HKDF-SHA256 over the shared secret with the label "orbin-box-1". */
SecretBytes deriveBoxKey(std::span<const std::uint8_t> shared);

Result<QString> sealForPerson(const QString &publicKeyText, const QString &text);
/**
 * A member's key text read once, for sealing many texts to it: reading the
 * DER form costs the crypto library about as much as the agreement itself.
 * Fails as sealForPerson does for that key.
 */
Result<ossl::PKey> readPersonKey(const QString &publicKeyText);
/** The same seal with the member's key already read. */
Result<QString> sealForPerson(const EVP_PKEY *member, const QString &text);
Result<QString> openSealed(std::span<const std::uint8_t> raw, const QString &boxText);
/** The same with the phone's key already built, as the slot holds it. */
Result<QString> openSealed(const EVP_PKEY *own, const QString &boxText);
/** The same over the box text's bytes, as an answer holds them: no text copy is made. */
Result<QString> openSealed(std::span<const std::uint8_t> raw, QByteArrayView boxText);
Result<QString> openSealed(const EVP_PKEY *own, QByteArrayView boxText);
