// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <cstdint>
#include <span>

/** Each byte as two lower-case hexadecimal digits. */
QStringList hexPairs(std::span<const std::uint8_t> bytes);
