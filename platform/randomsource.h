// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

/** The secure random source; tests hand in a deterministic or failing one. */
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    /** Fills the bytes; false when the source could not. */
    [[nodiscard]] virtual bool fill(std::span<std::uint8_t> bytes) = 0;
};

/** OpenSSL's RAND_bytes; stateless, so one instance serves every thread. */
class SystemRandom final : public RandomSource
{
public:
    bool fill(std::span<std::uint8_t> bytes) override;
};

RandomSource &systemRandom();
