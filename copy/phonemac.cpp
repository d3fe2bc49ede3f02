// SPDX-License-Identifier: MIT
#include "phonemac.h"

#include "keys/hexpairs.h"

#include <array>

QString newPhoneMac(RandomSource &random)
{
    std::array<std::uint8_t, 6> bytes{};
    if (!random.fill(bytes))
        return {};
    // Clearing bit 0 of the first byte marks it unicast: 0x3f becomes 0x3e.
    bytes[0] &= 0xFE;
    return hexPairs(bytes).join(u':');
}
