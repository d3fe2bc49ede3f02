// SPDX-License-Identifier: MIT
#include "base64.h"

#include <array>
#include <cstdint>

namespace {

bool isAlphabet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

/** The six bits of each alphabet byte; 64 for anything else. */
constexpr std::array<std::uint8_t, 256> sextets = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(64);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i)
        table[std::uint8_t(alphabet[i])] = i;
    return table;
}();

} // namespace

std::optional<QByteArray> decodeBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!isAlphabet(text[i]))
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

std::optional<QByteArray> decodeBase64(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    const auto *in = reinterpret_cast<const std::uint8_t *>(text.data());
    qsizetype padding = 0;
    while (padding < 2 && padding < size && in[size - 1 - padding] == '=')
        ++padding;
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto *to = reinterpret_cast<std::uint8_t *>(out.data());
    const qsizetype whole = padding > 0 ? size - 4 : size; // the last quantum is padded
    std::uint32_t bad = 0;
    for (qsizetype i = 0; i < whole; i += 4) {
        const std::uint32_t a = sextets[in[i]], b = sextets[in[i + 1]], c = sextets[in[i + 2]], d = sextets[in[i + 3]];
        bad |= a | b | c | d;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        *to++ = std::uint8_t(bits >> 16);
        *to++ = std::uint8_t(bits >> 8);
        *to++ = std::uint8_t(bits);
    }
    if (padding > 0) {
        const std::uint32_t a = sextets[in[size - 4]], b = sextets[in[size - 3]];
        const std::uint32_t c = padding == 1 ? sextets[in[size - 2]] : 0;
        bad |= a | b | c;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6);
        *to++ = std::uint8_t(bits >> 16);
        if (padding == 1)
            *to++ = std::uint8_t(bits >> 8);
    }
    // Any byte outside the alphabet sets bit 6.
    if (bad & 64)
        return std::nullopt;
    return out;
}
