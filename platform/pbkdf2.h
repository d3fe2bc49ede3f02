// SPDX-License-Identifier: MIT
#pragma once

#include "error.h"
#include "secretbytes.h"

#include <QByteArrayView>

#include <cstdint>

/**
 * PBKDF2 with HMAC-SHA256 (RFC 8018). Gives the same bytes as OpenSSL's
 * PKCS5_PBKDF2_HMAC in about half its time: the HMAC key states are
 * hashed once per derivation and every iteration is two compressions.
 */
Result<SecretBytes> pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, std::uint32_t iterations, std::size_t length);
