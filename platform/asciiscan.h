// SPDX-License-Identifier: MIT
#pragma once

// Byte scans over megabytes of text (the vault record, the copy's JSON),
// eight bytes at a time: a byte loop with an early exit is not vectorised
// and costs a start-up frame on a large copy.

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace asciiscan {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

inline std::uint64_t word(const char *at)
{
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

/** Bytes below 0x20 or equal to '\\' get their high bit set; ASCII bytes only (others may be flagged too). */
inline std::uint64_t controlOrBackslash(std::uint64_t bytes)
{
    const std::uint64_t below20 = (bytes - ones * 0x20) & ~bytes;
    const std::uint64_t backslash = bytes ^ (ones * '\\');
    const std::uint64_t isBackslash = (backslash - ones) & ~backslash;
    return (below20 | isBackslash) & highs;
}

/** The OR of every byte: below 0x80 when all are ASCII. */
inline unsigned char orOfBytes(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    std::uint64_t all = 0;
    for (; end - at >= 8; at += 8)
        all |= word(at);
    unsigned char result = 0;
    for (int shift = 0; shift < 64; shift += 8)
        result |= static_cast<unsigned char>(all >> shift);
    for (; at != end; ++at)
        result |= static_cast<unsigned char>(*at);
    return result;
}

/** Whether every byte is ASCII. */
inline bool isAscii(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    std::uint64_t all = 0;
    for (; end - at >= 8; at += 8)
        all |= word(at);
    if (at != end) {
        std::uint64_t tail = 0;
        std::memcpy(&tail, at, std::size_t(end - at));
        all |= tail;
    }
    return (all & highs) == 0;
}

/** Whether any byte is below 0x20 or a backslash (bytes above ASCII may count as such: callers then look closer). */
inline bool anyControlOrBackslash(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    std::uint64_t found = 0;
    for (; end - at >= 8; at += 8)
        found |= controlOrBackslash(word(at));
    for (; at != end; ++at)
        found |= static_cast<unsigned char>(*at) < 0x20 || *at == '\\';
    return found != 0;
}

} // namespace asciiscan
