// SPDX-License-Identifier: MIT
// Boxes arrive from the network: no text may crash the reader, and anything
// it does accept must be a non-empty text.

#include "keys/personbox.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::array<std::uint8_t, 32> ownScalar = {
    0x1c, 0x7e, 0x52, 0x9a, 0x03, 0xd4, 0x6b, 0xf1, 0x88, 0x20, 0x4e, 0xb7, 0x95, 0x3a, 0xc6, 0x0d,
    0x71, 0xe8, 0x2f, 0x5c, 0xa4, 0x19, 0xd0, 0x63, 0xbb, 0x46, 0x8f, 0x12, 0xe5, 0x37, 0x9c, 0x58};

void check(const QString &boxText)
{
    auto opened = openSealed(ownScalar, boxText);
    if (opened.ok() && opened->isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    check(QString::fromUtf8(text, qsizetype(size)));
    check(QString::fromLatin1(text, qsizetype(size)));
    return 0;
}
