// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clock.h"
#include "platform/randomsource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** Hands out the given bytes in turn (repeating them), or fails on demand. */
class ScriptedRandom final : public RandomSource
{
public:
    // With the default list, every byte filled is that one value; with three bytes a, b and c, a
    // fill of five bytes gives a, b, c, a, b.
    explicit ScriptedRandom(std::vector<std::uint8_t> bytes = {0x42}) : m_bytes(std::move(bytes)) {}
    bool fill(std::span<std::uint8_t> out) override
    {
        // A failing fill writes nothing into out and leaves m_next where it was, so the next
        // successful fill carries on the same sequence.
        if (fail)
            return false;
        for (auto &b : out)
            b = m_bytes[m_next++ % m_bytes.size()];
        return true;
    }
    bool fail = false;

private:
    std::vector<std::uint8_t> m_bytes;
    // Keeps counting across calls, so each fill continues from where the last one stopped rather
    // than starting the list again.
    std::size_t m_next = 0;
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(qint64 seconds) : now(seconds) {}
    qint64 secondsSinceEpoch() const override { return now; }
    // Public so a test moves time by assigning it; secondsSinceEpoch hands it back unchanged.
    qint64 now;
};
