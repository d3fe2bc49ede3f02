// SPDX-License-Identifier: MIT
#include "base64.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>

std::optional<QByteArray> decodeBase64(const QString &text)
{
    // Anything beyond Latin-1 becomes '?', outside the alphabet like the rest.
    return decodeBase64(QByteArrayView(text.toLatin1()));
}

std::optional<QByteArray> decodeBase64(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0 || size > INT_MAX)
        return std::nullopt;
    if (size == 0)
        return QByteArray();
    // OpenSSL's decoder passes over white space at either end and reads "="
    // anywhere as zero bits: the ends and the padding are checked here, and
    // it refuses everything else outside the alphabet itself.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    if (isSpace(text.front()) || isSpace(text.back()))
        return std::nullopt;
    qsizetype padding = 0;
    while (padding < size && text[size - 1 - padding] == '=')
        ++padding;
    if (padding > 2 || std::memchr(text.data(), '=', std::size_t(size - padding)))
        return std::nullopt;
    QByteArray out(size / 4 * 3, Qt::Uninitialized);
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(text.data()), int(size));
    if (decoded != out.size())
        return std::nullopt;
    out.chop(padding);
    return out;
}
