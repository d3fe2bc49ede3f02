// SPDX-License-Identifier: MIT
#include "requestsignature.h"

#include "platform/base64.h"

#include <algorithm>
#include <array>

namespace {

const QString signCouldNot = QStringLiteral("This phone could not sign.");

// Halves the group order by shifting its big-endian bytes right one bit, each byte taking the low
// bit of the byte before as its top bit: bytes 0x03,0x01 would give 0x01,0x80.
std::array<std::uint8_t, 32> halfOrder()
{
    std::array<std::uint8_t, 32> half{};
    std::uint8_t carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const std::uint8_t byte = p256::groupOrder[i];
        half[i] = std::uint8_t((byte >> 1) | (carry << 7));
        carry = byte & 1;
    }
    return half;
}

} // namespace

QString signedText(const QString &action, const QString &nonce, const QString &mac, const QStringList &values)
{
    // The four fixed parts and each value take one line each, joined with no trailing newline;
    // with no values the text ends at mac.
    return (QStringList{QStringLiteral("orbin1"), action, nonce, mac} + values).join(u'\n');
}

namespace {

/** `signedText` as the UTF-8 bytes that are signed, built in one buffer. */
QByteArray signedBytes(const QString &action, const QString &nonce, const QString &mac, const QStringList &values)
{
    QByteArray bytes;
    // Six bytes for "orbin1", three newlines, one newline per value, plus the UTF-16 length of
    // each text.
    qsizetype size = 6 + action.size() + nonce.size() + mac.size() + 3 + values.size();
    for (const QString &value : values)
        size += value.size();
    bytes.reserve(size); // exact for ASCII texts; a longer UTF-8 form grows it
    bytes.append("orbin1\n").append(action.toUtf8()).append('\n').append(nonce.toUtf8()).append('\n').append(mac.toUtf8());
    for (const QString &value : values)
        bytes.append('\n').append(value.toUtf8());
    return bytes;
}

/** Decimal seconds, "-", the bytes as lower-case hexadecimal. */
QString nonceText(qint64 seconds, std::span<const std::uint8_t> fresh)
{
    static constexpr char digits[] = "0123456789abcdef";
    // For 42 seconds and the bytes 0x0a,0xff the text is "42-0aff". Latin-1 suffices because every
    // character is ASCII.
    QByteArray text = QByteArray::number(seconds);
    text.reserve(text.size() + 1 + qsizetype(2 * fresh.size()));
    text.append('-');
    for (std::uint8_t byte : fresh)
        text.append(digits[byte >> 4]).append(digits[byte & 0x0F]);
    return QString::fromLatin1(text);
}

} // namespace

p256::Signature lowS(p256::Signature signature)
{
    static const auto half = halfOrder();
    const auto s = std::span(signature).subspan<32, 32>();
    // When s is at most half it is returned as is; only a strictly larger s is replaced.
    if (!std::lexicographical_compare(half.begin(), half.end(), s.begin(), s.end()))
        return signature;
    // s := n − s, big-endian with borrow
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        // Works from the least significant byte upward, adding 256 and borrowing whenever a byte's
        // difference goes negative.
        int difference = int(p256::groupOrder[std::size_t(i)]) - int(s[std::size_t(i)]) - borrow;
        borrow = difference < 0 ? 1 : 0;
        // The span views the local copy, so these writes change the signature that is returned.
        s[std::size_t(i)] = std::uint8_t(difference + (borrow ? 256 : 0));
    }
    return signature;
}

Result<RequestSignature> signRequest(const QString &action, const QString &mac, const QStringList &values, const DeviceKey &key,
                                     RandomSource &random, const Clock &clock)
{
    // Eight random bytes become the sixteen hex digits after the seconds.
    std::array<std::uint8_t, 8> fresh{};
    if (!random.fill(fresh))
        return OrbinError{signCouldNot};
    const QString nonce = nonceText(clock.secondsSinceEpoch(), fresh);
    const QByteArray text = signedBytes(action, nonce, mac, values);

    // Starts as a failure, so each branch below overwrites it.
    Result<p256::Signature> signature = PlatformError{signCouldNot};
    // Prefers the prepared signing context, then the built key. A key is built from the scalar
    // only when neither exists, and that key lives only for this call.
    if (key.signer) {
        signature = p256::sign(key.signer.get(), text);
    } else {
        ossl::PKey built;
        const EVP_PKEY *signer = key.privateKey.get();
        if (!signer) {
            auto privateKey = p256::privateKeyFromScalar(key.raw.span());
            if (!privateKey)
                return privateKey.error();
            built = std::move(privateKey.value());
            signer = built.get();
        }
        signature = p256::sign(signer, text);
    }
    if (!signature)
        return signature.error();
    return RequestSignature{nonce, encodeBase64(toByteArray(lowS(*signature))), key.publicB64};
}
