// SPDX-License-Identifier: MIT
#include "hexpairs.h"

// Reserves one entry per byte, high nibble first: 0xa5 gives "a5", and an empty span gives an
// empty list.
QStringList hexPairs(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QStringList pairs;
    pairs.reserve(qsizetype(bytes.size()));
    for (std::uint8_t byte : bytes)
        {
        const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
        pairs.append(QString::fromLatin1(pair, 2));
    }
    return pairs;
}
