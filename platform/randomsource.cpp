// SPDX-License-Identifier: MIT
#include "randomsource.h"

#include <openssl/rand.h>

#include <climits>

bool SystemRandom::fill(std::span<std::uint8_t> bytes)
{
    // RAND_bytes takes an int count, so a span longer than INT_MAX is refused here rather than
    // truncated by the cast.
    if (bytes.size() > std::size_t(INT_MAX))
        return false;
    return RAND_bytes(bytes.data(), int(bytes.size())) == 1;
}

RandomSource &systemRandom()
{
    static SystemRandom source;
    return source;
}
