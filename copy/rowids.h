// SPDX-License-Identifier: MIT
#pragma once

// Fresh ids for the rows of one read, their randomness drawn in one call.
// A row made with its default id asks Qt for 16 random bytes, which here
// is a hardware instruction or a system call per row: on a copy of tens of
// thousands of rows that alone outweighs parsing it.

#include "platform/randomsource.h"

#include <QUuid>

#include <cstdint>
#include <cstring>
#include <memory>

class RowIds
{
public:
    /** Room for `count` ids; past them (or when the source fails) each id is made as a row makes its own. */
    RowIds(std::size_t count, RandomSource &random = systemRandom())
        : m_bytes(count > 0 ? new std::uint8_t[count * 16] : nullptr), m_count(count)
    {
        if (m_count > 0 && !random.fill({m_bytes.get(), m_count * 16}))
            m_count = 0;
    }

    /** A version 4 (random) UUID, as QUuid::createUuid makes. */
    QUuid next()
    {
        if (m_next >= m_count)
            return QUuid::createUuid();
        const std::uint8_t *at = m_bytes.get() + 16 * m_next++;
        std::uint32_t data1;
        std::uint16_t data2;
        std::uint16_t data3;
        std::memcpy(&data1, at, 4);
        std::memcpy(&data2, at + 4, 2);
        std::memcpy(&data3, at + 6, 2);
        data3 = std::uint16_t((data3 & 0x0fff) | 0x4000);
        return QUuid(data1, data2, data3, std::uint8_t((at[8] & 0x3f) | 0x80), at[9], at[10], at[11], at[12], at[13], at[14], at[15]);
    }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_count;
    std::size_t m_next = 0;
};
