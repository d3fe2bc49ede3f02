// SPDX-License-Identifier: MIT
#pragma once

#include "error.h"
#include "secretbytes.h"

#include <span>

/** HKDF with SHA-256 (RFC 5869), extract and expand. */
Result<SecretBytes> hkdfSha256(std::span<const std::uint8_t> inputKey, std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> info, std::size_t length);
