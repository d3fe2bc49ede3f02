// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * Standard base64 (RFC 4648 alphabet) with its closing "=" characters:
 * anything else (line breaks, URL-safe letters, missing padding) is refused.
 */
std::optional<QByteArray> decodeBase64(const QString &text);
/** The same rules over the text's bytes, decoded in one pass without a text copy. */
std::optional<QByteArray> decodeBase64(QByteArrayView text);

inline QString encodeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}
