// SPDX-License-Identifier: MIT
#pragma once

// AES-256-GCM without associated data, with a 12-byte nonce and a 16-byte tag.

#include "error.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <span>

namespace aesgcm {

constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

using Nonce = std::array<std::uint8_t, nonceSize>;

struct Sealed {
    QByteArray ciphertext;
    std::array<std::uint8_t, tagSize> tag{};
};

Result<Sealed> seal(std::span<const std::uint8_t, keySize> key, const Nonce &nonce, QByteArrayView plaintext);
/** Bytes of capacity `open` leaves behind the opened text (a parser's look-ahead). */
constexpr qsizetype spareAfterOpened = 64;

/** Fails with the library's error when the tag does not authenticate. */
Result<QByteArray> open(std::span<const std::uint8_t, keySize> key, std::span<const std::uint8_t, nonceSize> nonce,
                        QByteArrayView ciphertext, std::span<const std::uint8_t, tagSize> tag);

} // namespace aesgcm
