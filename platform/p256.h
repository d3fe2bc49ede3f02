// SPDX-License-Identifier: MIT
#pragma once

// P-256 keys, ECDSA with SHA-256 and ECDH, in the forms the household
// exchanges: raw 32-byte scalars, DER SubjectPublicKeyInfo and X9.63 points.

#include "openssl.h"
#include "secretbytes.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <span>

namespace p256 {

constexpr std::size_t scalarSize = 32;
constexpr std::size_t pointSize = 65;
constexpr std::size_t signatureSize = 64;

using Point = std::array<std::uint8_t, pointSize>;
using Signature = std::array<std::uint8_t, signatureSize>;

/** The order n of the P-256 group, big-endian. */
extern const std::array<std::uint8_t, 32> groupOrder;

Result<ossl::PKey> generateKey();

/** The private scalar, 32 bytes big-endian. */
Result<SecretBytes> rawScalar(const EVP_PKEY *key);
/** A private key (with its public half) from a 32-byte scalar in [1, n-1]. */
Result<ossl::PKey> privateKeyFromScalar(std::span<const std::uint8_t> scalar);

QByteArray publicKeyDer(const EVP_PKEY *key);
/** Reads a DER SubjectPublicKeyInfo; refuses any key that is not on P-256. */
Result<ossl::PKey> publicKeyFromDer(const QByteArray &der);

Point publicPoint(const EVP_PKEY *key);
/** Reads an uncompressed X9.63 point; refuses points off the curve. */
Result<ossl::PKey> publicKeyFromPoint(std::span<const std::uint8_t, pointSize> point);

/** ECDSA over SHA-256 of the message, as r ‖ s (32 bytes each). */
Result<Signature> sign(const EVP_PKEY *privateKey, QByteArrayView message);

/**
 * A signing context for one private key, set up once: setting one up looks
 * the algorithms up in the library's tables, which costs a fair share of a
 * signature, and every signed request would pay it again. `sign` copies it
 * for each signature, so one prepared context serves every thread.
 */
Result<ossl::PKeyCtx> prepareSigner(const EVP_PKEY *privateKey);
/** The same signature as `sign`, with a prepared context; the message is hashed here. */
Result<Signature> sign(const EVP_PKEY_CTX *prepared, QByteArrayView message);
bool verify(const EVP_PKEY *publicKey, QByteArrayView message, const Signature &signature);

/** The X coordinate of the shared point, 32 bytes. */
Result<SecretBytes> agree(const EVP_PKEY *privateKey, const EVP_PKEY *peerPublic);

} // namespace p256
