// SPDX-License-Identifier: MIT
#include "signaturecheck.h"

#include "platform/base64.h"
#include "platform/p256.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Halves the big-endian group order by shifting it right one bit across all 32 bytes. Each byte's
// low bit carries into the top bit of the next byte. For example, the bytes 03 01 become 01 80.
std::array<std::uint8_t, 32> halfGroupOrder()
{
    std::array<std::uint8_t, 32> half{};
    std::uint8_t carry = 0;
    for (std::size_t i = 0; i < half.size(); ++i) {
        half[i] = std::uint8_t((p256::groupOrder[i] >> 1) | (carry << 7));
        carry = p256::groupOrder[i] & 1;
    }
    return half;
}

bool isLowS(const p256::Signature &signature)
{
    static const std::array<std::uint8_t, 32> half = halfGroupOrder();
    const auto s = std::span(signature).subspan<32, 32>();
    // The bytes are compared big-endian, so this is true when s ≤ n/2. An s equal to half is
    // accepted, and any larger s is refused.
    return !std::lexicographical_compare(half.begin(), half.end(), s.begin(), s.end());
}

QString cookieValue(const QByteArray &cookieHeader, QByteArrayView name)
{
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        // The name must be followed directly by '=', so a cookie whose name only begins with the
        // name ("ngmacx=…") is skipped. The first match wins.
        if (pair.startsWith(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return QString::fromUtf8(pair.sliced(name.size() + 1));
    }
    return {};
}

/** The seconds of a nonce of the form decimal seconds, "-", 16 lower-case hexadecimal digits. */
std::optional<qint64> nonceSeconds(const QString &nonce)
{
    // At most twelve digits, so toLongLong cannot overflow.
    static const QRegularExpression form(u"^([0-9]{1,12})-[0-9a-f]{16}$"_qs);
    const QRegularExpressionMatch match = form.match(nonce);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

} // namespace

PresentedSignature presentedSignature(const HttpRequest &request, const QJsonObject &body)
{
    PresentedSignature presented;
    // The mac always comes from the cookie, whatever the method.
    presented.mac = cookieValue(request.header("Cookie"), "ngmac");
    if (request.method == "POST") {
        presented.nonce = fieldText(body.value(u"nonce"));
        presented.signature = fieldText(body.value(u"sig"));
        presented.publicKey = fieldText(body.value(u"public"));
    } else {
        presented.nonce = request.queryItem(u"nonce").value_or(QString());
        presented.signature = request.queryItem(u"sig").value_or(QString());
        presented.publicKey = request.queryItem(u"public").value_or(QString());
    }
    return presented;
}

QByteArray householdSignedText(const SignedAction &signed_, const QString &nonce, const QString &mac)
{
    // Every part is ended by a newline except the last one. Values follow the mac in the order the
    // SignedAction lists them, so the phone must sign them in the same order.
    QByteArray text = "orbin1\n" + signed_.action.toUtf8() + '\n' + nonce.toUtf8() + '\n' + mac.toUtf8();
    for (const QString &value : signed_.values)
        text += '\n' + value.toUtf8();
    return text;
}

std::optional<QString> SignatureCheck::refusal(const SignedAction &signed_, const PresentedSignature &presented, const QString &expectedPublic,
                                               qint64 nowSeconds)
{
    // 1. Something to check at all.
    if (presented.nonce.isEmpty() || presented.signature.isEmpty() || presented.publicKey.isEmpty())
        return u"This request must be signed by its phone."_qs;
    if (presented.mac.isEmpty())
        return u"This request does not name its phone."_qs;

    // 2. The key must be the phone's own.
    if (expectedPublic.isEmpty())
        return u"This phone is not registered here."_qs;
    // The key is compared as text, so the same key in a different base64 spelling is refused.
    if (presented.publicKey != expectedPublic)
        return u"This key is not the one registered for this phone."_qs;

    // 3. A fresh nonce, near the computer's clock.
    const std::optional<qint64> seconds = nonceSeconds(presented.nonce);
    if (!seconds)
        return u"The request's nonce is not readable."_qs;
    // The window is inclusive. With the clock at 1000, a nonce at 1300 or 700 passes, and one at
    // 1301 is refused.
    if (std::abs(*seconds - nowSeconds) > windowSeconds)
        return u"The request's time is more than five minutes from the computer's clock."_qs;
    // The nonce is checked before the costly verification. It is remembered only further down,
    // after a signature holds.
    if (m_seenNonces.contains(presented.nonce))
        return u"This request was already received once."_qs;

    // 4. The signature itself: 64 bytes r ‖ s, s in its low form, over the rebuilt text.
    const auto bytes = decodeBase64(presented.signature);
    if (!bytes || bytes->size() != qsizetype(p256::signatureSize))
        return u"The signature is not 64 bytes of base64."_qs;
    p256::Signature signature{};
    // The size check above guarantees exactly 64 bytes, so the copy fills the array.
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    if (!isLowS(signature))
        return u"The signature is not in its low-S form."_qs;
    const auto der = decodeBase64(presented.publicKey);
    // A base64 failure is turned into an error Result, so both failures share the single refusal
    // below.
    auto key = der ? p256::publicKeyFromDer(*der) : Result<ossl::PKey>(PlatformError{});
    if (!key)
        return u"The public key is not a P-256 key."_qs;
    if (!p256::verify(key->get(), householdSignedText(signed_, presented.nonce, presented.mac), signature))
        return u"The signature does not match the request."_qs;

    // 5. Accepted: the nonce is spent.
    forgetOldNonces(nowSeconds);
    m_seenNonces.insert(presented.nonce, *seconds);
    return std::nullopt;
}

void SignatureCheck::forgetOldNonces(qint64 nowSeconds)
{
    // A nonce outside the window is refused by its time anyway, so it need not be remembered.
    if (nowSeconds == m_lastSweep)
        return;
    m_lastSweep = nowSeconds;
    // Entries at now − 302 or earlier are dropped. A nonce that old is already refused by the
    // window check. For example, with the clock at 1000, 698 is removed and 699 is kept.
    m_seenNonces.removeIf([&](const auto &entry) { return entry.value() < nowSeconds - windowSeconds - 1; });
}
