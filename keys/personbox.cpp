// SPDX-License-Identifier: MIT
#include "personbox.h"

#include "platform/aesgcm.h"
#include "platform/base64.h"
#include "platform/hkdf.h"
#include "platform/p256.h"
#include "platform/randomsource.h"

#include <QStringDecoder>

#include <array>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::size_t keyOffset = 0;
constexpr std::size_t nonceOffset = p256::pointSize;
constexpr std::size_t textOffset = nonceOffset + aesgcm::nonceSize;
// A 65-byte uncompressed point, a 12-byte nonce and a 16-byte tag: a box whose ciphertext is
// empty.
constexpr std::size_t smallestBox = textOffset + aesgcm::tagSize; // 93

} // namespace

SecretBytes deriveBoxKey(std::span<const std::uint8_t> shared)
{
    // Exactly 32 bytes of input: zeros in front of a short secret, the tail of a long one.
    std::array<std::uint8_t, 32> ikm{};
    // A 32-byte secret is used whole. One of 31 bytes lands behind a single zero, and one of 40
    // bytes gives only its last 32.
    const std::size_t used = std::min<std::size_t>(shared.size(), 32);
    std::copy(shared.end() - std::ptrdiff_t(used), shared.end(), ikm.end() - std::ptrdiff_t(used));
    static constexpr std::array<std::uint8_t, 32> salt{};
    static constexpr std::string_view label = "orbin-box-1";
    auto key = hkdfSha256(ikm, salt, std::span(reinterpret_cast<const std::uint8_t *>(label.data()), label.size()), 32);
    // The input copy is wiped before the result is checked, so it is wiped whether or not
    // derivation succeeded.
    OPENSSL_cleanse(ikm.data(), ikm.size());
    // HKDF over fixed-size inputs fails only when the library itself is broken.
    if (!key)
        std::abort();
    return std::move(key).value();
}

Result<QString> sealForPerson(const QString &publicKeyText, const QString &text)
{
    // A key text that does not decode gives the noKey error; a decoded DER form that cannot be
    // read fails with publicKeyFromDer's error.
    auto member = readPersonKey(publicKeyText);
    if (!member)
        return member.error();
    return sealForPerson(member->get(), text);
}

Result<ossl::PKey> readPersonKey(const QString &publicKeyText)
{
    const auto der = decodeBase64(publicKeyText);
    if (!der)
        return OrbinError{personBoxText::noKey};
    return p256::publicKeyFromDer(*der);
}

Result<QString> sealForPerson(const EVP_PKEY *member, const QString &text)
{
    // A fresh one-time key for each seal, so each box carries its own sender point and its own
    // shared secret.
    auto oneTime = p256::generateKey();
    if (!oneTime)
        return oneTime.error();
    auto shared = p256::agree(oneTime->get(), member);
    if (!shared)
        return shared.error();
    const SecretBytes key = deriveBoxKey(shared->span());

    aesgcm::Nonce nonce{};
    if (!systemRandom().fill(nonce))
        return PlatformError{QStringLiteral("the random source failed")};
    // The first 32 derived bytes are the GCM key, and the text is sealed as UTF-8.
    auto sealed = aesgcm::seal(key.span().first<32>(), nonce, text.toUtf8());
    if (!sealed)
        return sealed.error();

    const p256::Point point = p256::publicPoint(oneTime->get());
    // In the order openBox reads it: point, nonce, ciphertext, tag. A 10-byte UTF-8 text gives a
    // 103-byte box.
    QByteArray box = toByteArray(point) + toByteArray(nonce) + sealed->ciphertext + toByteArray(sealed->tag);
    return encodeBase64(box);
}

namespace {

/** The box's bytes when its form can hold a box at all; none otherwise. Costs no key work. */
template<typename Text>
std::optional<QByteArray> boxBytes(const Text &boxText)
{
    auto box = decodeBase64(boxText);
    // 0x04 is the SEC1 prefix of an uncompressed point. A shorter box could not hold the point,
    // nonce and tag.
    if (!box || std::size_t(box->size()) < smallestBox || std::uint8_t(box->at(0)) != 0x04)
        return std::nullopt;
    return box;
}

Result<QString> openBox(const EVP_PKEY *own, const QByteArray &box)
{
    const auto bytes = bytesOf(box);
    // The first 65 bytes become the sender's public key; if that fails, its error returns before
    // any agreement.
    auto sender = p256::publicKeyFromPoint(bytes.subspan<keyOffset, p256::pointSize>());
    if (!sender)
        return sender.error();
    auto shared = p256::agree(own, sender->get());
    if (!shared)
        return shared.error();
    const SecretBytes key = deriveBoxKey(shared->span());

    // The ciphertext is whatever lies between the nonce and the tag: a 100-byte box holds 7 bytes.
    const auto ciphertext = QByteArrayView(box).sliced(qsizetype(textOffset), box.size() - qsizetype(smallestBox));
    auto plain = aesgcm::open(key.span().first<32>(), bytes.subspan<nonceOffset, aesgcm::nonceSize>(), ciphertext, bytes.last<aesgcm::tagSize>());
    if (!plain)
        return plain.error();

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless decoding reports an invalid or truncated sequence as an error. An empty text is
    // refused the same way, so an empty plaintext opens to the sealed error.
    QString text = utf8.decode(*plain);
    if (utf8.hasError() || text.isEmpty())
        return OrbinError{personBoxText::sealed};
    return text;
}

// Shared by both text overloads, so QString boxes and byte-view boxes follow one path.
template<typename Text>
Result<QString> openWithScalar(std::span<const std::uint8_t> raw, const Text &boxText)
{
    // The box's form first: a text that cannot be a box is refused before the private key is built.
    const auto box = boxBytes(boxText);
    if (!box)
        return OrbinError{personBoxText::sealed};
    auto own = p256::privateKeyFromScalar(raw);
    if (!own)
        return own.error();
    return openBox(own->get(), *box);
}

// Uses a key that is already built, so no scalar import is made on each call.
template<typename Text>
Result<QString> openWithKey(const EVP_PKEY *own, const Text &boxText)
{
    const auto box = boxBytes(boxText);
    if (!box)
        return OrbinError{personBoxText::sealed};
    return openBox(own, *box);
}

} // namespace

Result<QString> openSealed(std::span<const std::uint8_t> raw, const QString &boxText)
{
    return openWithScalar(raw, boxText);
}

Result<QString> openSealed(const EVP_PKEY *own, const QString &boxText)
{
    return openWithKey(own, boxText);
}

Result<QString> openSealed(std::span<const std::uint8_t> raw, QByteArrayView boxText)
{
    return openWithScalar(raw, boxText);
}

Result<QString> openSealed(const EVP_PKEY *own, QByteArrayView boxText)
{
    return openWithKey(own, boxText);
}
