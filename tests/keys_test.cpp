// SPDX-License-Identifier: MIT
// Request signatures, device key forms and boxes sealed to a member. The
// computer checks these with stock ECDSA, ECDH and AES-GCM, so the checks
// here read our output back with OpenSSL directly wherever they can.

#include "fakes.h"

#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "keys/hexpairs.h"
#include "keys/personbox.h"
#include "keys/requestsignature.h"
#include "platform/aesgcm.h"
#include "platform/base64.h"
#include "platform/p256.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two hex digits per byte; an odd final digit is dropped, so "abc" gives the single byte
// 0xab.
Bytes fromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Copying spans into vectors lets EXPECT_EQ compare them and print them on failure.
Bytes toVector(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

/** A fresh device key in the copy's two text forms and as the signer sees it. */
struct TestKey {
    // texts is declared before key and is therefore initialised first, which key's initialiser
    // depends on.
    DeviceKeyTexts texts = makeDeviceKey().value();
    // The signer's key is the decoded private scalar paired with the public text, just as a phone
    // would hold them.
    DeviceKey key{SecretBytes::fromByteArray(*decodeBase64(texts.devicePrivate)), texts.devicePublic};
};

/** The key the computer would hold: d2i of the base64 DER, nothing of ours involved. */
ossl::PKey computerSideKey(const QString &publicB64)
{
    // QByteArray::fromBase64 decodes the text here, so no base64 code of the library under test is
    // involved.
    const QByteArray der = QByteArray::fromBase64(publicB64.toLatin1());
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_PUBKEY gives null when the DER does not parse, and callers check the PKey before using
    // it.
    return ossl::PKey(d2i_PUBKEY(nullptr, &cursor, long(der.size())));
}

/** Plain ECDSA-SHA256 verification of r ‖ s with OpenSSL, DER-encoding the pair itself. */
bool opensslVerifies(EVP_PKEY *key, const QByteArray &message, std::span<const std::uint8_t> rs)
{
    // Only a 64-byte r ‖ s can be split into two 32-byte halves.
    if (rs.size() != 64)
        return false;
    ossl::EcdsaSig sig(ECDSA_SIG_new());
    // r is the first 32 bytes and s the last 32; ECDSA_SIG_set0 takes ownership of both BIGNUMs.
    ECDSA_SIG_set0(sig.get(), BN_bin2bn(rs.data(), 32, nullptr), BN_bin2bn(rs.data() + 32, 32, nullptr));
    unsigned char *der = nullptr;
    // With der set to null, i2d_ECDSA_SIG allocates the DER buffer itself, and owner frees it.
    const int length = i2d_ECDSA_SIG(sig.get(), &der);
    ossl::Bytes owner(der);
    ossl::MdCtx ctx(EVP_MD_CTX_new());
    // Verification runs only when DER encoding succeeded, because the && stops at the first false.
    const bool good = length > 0 && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(ctx.get(), der, std::size_t(length), reinterpret_cast<const unsigned char *>(message.constData()),
                            std::size_t(message.size()))
            == 1;
    // A failed verification leaves errors on OpenSSL's queue; clearing them keeps later calls from
    // seeing stale errors.
    ERR_clear_error();
    return good;
}

// The largest s that counts as low; the LowS cases below treat it as half the group order.
const Bytes halfOrder = fromHex("7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8");

// Equal-length big-endian byte strings compare like numbers, so this is true exactly when s ≤
// halfOrder: halfOrder itself is low, while the value ending ...a9, one above it, is high.
bool isLowS(std::span<const std::uint8_t> s)
{
    return !std::lexicographical_compare(halfOrder.begin(), halfOrder.end(), s.begin(), s.end());
}

// ---------------------------------------------------------------- signed text

struct TextCase {
    const char *name;
    QStringList values;
    QString expected;
};

class SignedTextLines : public testing::TestWithParam<TextCase> {};

// Fixed action, nonce and mac; only the values vary, each appended on its own line after the four
// header lines.
TEST_P(SignedTextLines, PutsEachPartOnItsOwnLine)
{
    EXPECT_EQ(signedText(u"send"_qs, u"1700000000-0011223344556677"_qs, u"aa:bb"_qs, GetParam().values), GetParam().expected);
}

// Each case's name becomes the test name; OneEmpty shows an empty value still adds a line, which
// leaves the text ending in a newline.
INSTANTIATE_TEST_SUITE_P(
    Values, SignedTextLines,
    testing::Values(TextCase{"None", {}, u"orbin1\nsend\n1700000000-0011223344556677\naa:bb"_qs},
                    TextCase{"Two", {u"Ann"_qs, u"hello"_qs}, u"orbin1\nsend\n1700000000-0011223344556677\naa:bb\nAnn\nhello"_qs},
                    TextCase{"OneEmpty", {QString()}, u"orbin1\nsend\n1700000000-0011223344556677\naa:bb\n"_qs},
                    TextCase{"NonAscii", {u"Grüße"_qs}, u"orbin1\nsend\n1700000000-0011223344556677\naa:bb\nGrüße"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- signRequest

class SignRequest : public testing::Test
{
protected:
    TestKey device;
    // The fixed clock makes every nonce start with 1700000123.
    FixedClock clock{1700000123};
};

TEST_F(SignRequest, NonceIsSecondsThenTheRandomBytesInLowerCaseHex)
{
    // Eight scripted bytes become sixteen lower-case hex digits after the seconds and a dash.
    ScriptedRandom random({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef});
    auto signature = signRequest(u"send"_qs, u"aa:bb"_qs, {}, device.key, random, clock);
    ASSERT_TRUE(signature.ok()) << signature.error().description().toStdString();
    EXPECT_EQ(signature->nonce, u"1700000123-0123456789abcdef"_qs);
}

// Each signature is checked as the computer would check it: text rebuilt, key parsed by OpenSSL,
// and a stock ECDSA verification.
TEST_F(SignRequest, SignatureVerifiesOverTheRebuiltTextWithTheComputersKey)
{
    // Covers no values, two values, and an empty value between non-ASCII and ASCII ones.
    const QStringList valueSets[] = {{}, {u"Ann"_qs, u"hello there"_qs}, {u"Grüße 👪"_qs, QString(), u"x"_qs}};
    ossl::PKey computerKey = computerSideKey(device.texts.devicePublic);
    ASSERT_TRUE(computerKey);
    Pocket pocket;
    pocket.devicePrivate = device.texts.devicePrivate;
    pocket.devicePublic = device.texts.devicePublic;
    // usableDeviceKey builds the key once from the texts and must supply both privateKey and
    // signer.
    const std::optional<DeviceKey> built = usableDeviceKey(pocket);
    ASSERT_TRUE(built && built->privateKey && built->signer);
    // The scalar alone (the key built for the one signature), and the key as the slot holds it (its signer prepared once).
    const std::pair<const char *, const DeviceKey *> forms[] = {{"scalar only", &device.key}, {"as the slot holds it", &*built}};
    for (const auto &[form, key] : forms) {
        for (const QStringList &values : valueSets) {
            SCOPED_TRACE(form + (u": "_qs + values.join(u'|')).toStdString());
            auto signature = signRequest(u"send"_qs, u"aa:bb"_qs, values, *key, systemRandom(), clock);
            ASSERT_TRUE(signature.ok());

            // The text is rebuilt from the returned nonce the way the computer would rebuild it.
            const QString text = signedText(u"send"_qs, signature->nonce, u"aa:bb"_qs, values);
            const QStringList lines = text.split(u'\n');
            // Four header lines plus one per value: the third value set gives 4 + 3 = 7 lines.
            ASSERT_EQ(lines.size(), 4 + values.size());
            EXPECT_EQ(lines.mid(0, 4), (QStringList{u"orbin1"_qs, u"send"_qs, signature->nonce, u"aa:bb"_qs}));
            EXPECT_EQ(lines.mid(4), values);

            // 64 bytes in base64 take ceil(64 / 3) = 22 groups of 4, so 88 characters.
            EXPECT_EQ(signature->signature.size(), 88);
            const auto rs = decodeBase64(signature->signature);
            ASSERT_TRUE(rs.has_value());
            ASSERT_EQ(rs->size(), 64);
            // s is the second 32 bytes, and it must be in the low form.
            EXPECT_TRUE(isLowS(bytesOf(*rs).subspan(32)));
            EXPECT_TRUE(opensslVerifies(computerKey.get(), text.toUtf8(), bytesOf(*rs)));

            // p256::verify takes a fixed 64-byte array, so the decoded bytes are copied into one.
            p256::Signature asArray{};
            std::copy_n(bytesOf(*rs).begin(), 64, asArray.begin());
            EXPECT_TRUE(p256::verify(computerKey.get(), text.toUtf8(), asArray));
            // Any other action, mac or value list is a different text.
            EXPECT_FALSE(opensslVerifies(computerKey.get(), signedText(u"sent"_qs, signature->nonce, u"aa:bb"_qs, values).toUtf8(), bytesOf(*rs)));
            // One extra trailing newline already makes a different text, so the signature covers
            // the exact bytes.
            EXPECT_FALSE(opensslVerifies(computerKey.get(), (text + u'\n').toUtf8(), bytesOf(*rs)));

            // Both forms compare against device.key.publicB64, since they hold the same key.
            EXPECT_EQ(signature->publicKey, device.key.publicB64);
        }
    }
}

TEST_F(SignRequest, LowSHoldsOverManySignatures)
{
    // About half of raw ECDSA signatures come out high; forty make a miss unlikely.
    for (int i = 0; i < 40; ++i) {
        // A different value per iteration gives a different text, and so a new signature each
        // time.
        auto signature = signRequest(u"ping"_qs, u"aa:bb"_qs, {QString::number(i)}, device.key, systemRandom(), clock);
        ASSERT_TRUE(signature.ok());
        const auto rs = decodeBase64(signature->signature);
        ASSERT_TRUE(rs && rs->size() == 64);
        EXPECT_TRUE(isLowS(bytesOf(*rs).subspan(32))) << i;
    }
}

TEST_F(SignRequest, TwoRequestsInOneSecondHaveDifferentNonces)
{
    // Sixteen scripted bytes: the first nonce takes bytes 0 to 7 and the second takes 8 to 15.
    ScriptedRandom random({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    auto first = signRequest(u"send"_qs, u"aa:bb"_qs, {}, device.key, random, clock);
    auto second = signRequest(u"send"_qs, u"aa:bb"_qs, {}, device.key, random, clock);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->nonce, u"1700000123-0001020304050607"_qs);
    // Both nonces share the same second, so only the random part keeps them apart.
    EXPECT_EQ(second->nonce, u"1700000123-08090a0b0c0d0e0f"_qs);
}

TEST_F(SignRequest, FailingRandomSourceGivesTheUsersText)
{
    // The scripted source is set to fail, so the nonce cannot be made.
    ScriptedRandom random;
    random.fail = true;
    auto signature = signRequest(u"send"_qs, u"aa:bb"_qs, {}, device.key, random, clock);
    ASSERT_FALSE(signature.ok());
    EXPECT_TRUE(signature.error().isOrbin());
    // The error is the text the user sees, not a library message.
    EXPECT_EQ(signature.error().description(), u"This phone could not sign."_qs);
}

TEST_F(SignRequest, UnusableScalarsAreRefused)
{
    // None of these is a usable P-256 scalar: zero, too short, equal to the group order, or empty.
    const std::pair<const char *, Bytes> scalars[] = {
        {"all zero", Bytes(32, 0)},
        {"31 bytes", Bytes(31, 0x11)},
        {"group order", fromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551")},
        {"empty", {}},
    };
    for (const auto &[name, raw] : scalars) {
        SCOPED_TRACE(name);
        // A fresh source for each scalar, so one case cannot use up bytes meant for another.
        ScriptedRandom random;
        // The public text belongs to a valid key, so the scalar is the only thing wrong.
        const DeviceKey key{SecretBytes(raw), device.key.publicB64};
        EXPECT_FALSE(signRequest(u"send"_qs, u"aa:bb"_qs, {}, key, random, clock).ok());
    }
}

// ---------------------------------------------------------------- lowS

struct LowSCase {
    const char *name;
    const char *s;
    const char *expected;
};

class LowS : public testing::TestWithParam<LowSCase> {};

TEST_P(LowS, KeepsSAtOrBelowHalfTheOrder)
{
    // An arbitrary r that must come through lowS unchanged.
    const Bytes r = fromHex("c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbcc");
    p256::Signature signature{};
    std::copy(r.begin(), r.end(), signature.begin());
    const Bytes s = fromHex(GetParam().s);
    std::copy(s.begin(), s.end(), signature.begin() + 32);

    // lowS returns a new signature in which only s may differ.
    const p256::Signature result = lowS(signature);
    EXPECT_EQ(toVector(std::span(result).first(32)), r);
    EXPECT_EQ(toVector(std::span(result).subspan(32)), fromHex(GetParam().expected));
}

// Since HalfPlusOne becomes Half, n − (h + 1) = h, so n = 2h + 1; n − 1 becomes 1 by the same
// subtraction, and the last two cases show borrows running across many bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowS,
    testing::Values(
        LowSCase{"HalfPlusOneBecomesHalf", "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a9",
                 "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8"},
        LowSCase{"HalfStays", "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8",
                 "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a8"},
        LowSCase{"JustBelowHalfStays", "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a7",
                 "7fffffff800000007fffffffffffffffde737d56d38bcf4279dce5617e3192a7"},
        LowSCase{"OneStays", "0000000000000000000000000000000000000000000000000000000000000001",
                 "0000000000000000000000000000000000000000000000000000000000000001"},
        LowSCase{"OrderMinusOneBecomesOne", "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550",
                 "0000000000000000000000000000000000000000000000000000000000000001"},
        // Borrows run through the whole low half.
        LowSCase{"BorrowAcrossZeros", "ffffffff00000000ffffffffffffffff00000000000000000000000000000000",
                 "00000000000000000000000000000000bce6faada7179e84f3b9cac2fc632551"},
        LowSCase{"HighFirstByteOnly", "8000000000000000000000000000000000000000000000000000000000000000",
                 "7fffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LowSSignature, AHighSSignatureNormalisedStillVerifies)
{
    // A fresh key, so the high twin is built from a real signature rather than made-up bytes.
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    // n and half are BIGNUM forms of the group order and halfOrder, used for comparison and
    // subtraction.
    ossl::BigNum n(BN_bin2bn(p256::groupOrder.data(), 32, nullptr));
    ossl::BigNum half(BN_bin2bn(halfOrder.data(), 32, nullptr));
    for (int i = 0; i < 8; ++i) {
        const QByteArray message = "message " + QByteArray::number(i);
        auto signature = p256::sign(key->get(), message);
        ASSERT_TRUE(signature.ok());

        // Make the high twin of whatever the library produced: s' = n − s is
        // equally valid ECDSA, and the library accepts both.
        ossl::BigNum s(BN_bin2bn(signature->data() + 32, 32, nullptr));
        // twin = n − s is the other valid s for the same r and message.
        ossl::BigNum twin(BN_new());
        BN_sub(twin.get(), n.get(), s.get());
        // Whichever of s and twin is above half is the high one, and the other one is the low.
        BIGNUM *high = BN_cmp(s.get(), half.get()) > 0 ? s.get() : twin.get();
        BIGNUM *low = high == s.get() ? twin.get() : s.get();
        p256::Signature highSig = *signature;
        // BN_bn2binpad pads to 32 bytes, so an s with leading zero bytes keeps its width.
        BN_bn2binpad(high, highSig.data() + 32, 32);
        // The library accepts the high form, so the low-S rule is checked separately from
        // validity.
        ASSERT_TRUE(p256::verify(key->get(), message, highSig));

        // lowS must turn the high s back into exactly the low twin.
        const p256::Signature normalised = lowS(highSig);
        Bytes expectedLow(32);
        BN_bn2binpad(low, expectedLow.data(), 32);
        EXPECT_EQ(toVector(std::span(normalised).subspan(32)), expectedLow);
        EXPECT_TRUE(p256::verify(key->get(), message, normalised));
        EXPECT_TRUE(opensslVerifies(key->get(), message, normalised));
    }
}

// ---------------------------------------------------------------- hexPairs

TEST(HexPairs, EveryByteIsTwoLowerCaseDigits)
{
    // No bytes give an empty list, not a list with one empty string.
    EXPECT_TRUE(hexPairs({}).isEmpty());
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = std::uint8_t(b);
        // Each byte's expected pair is built with Qt's own base-16 formatting, zero-padded to two
        // lower-case digits.
        EXPECT_EQ(hexPairs(std::span(&byte, 1)), QStringList{QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'))}) << b;
    }
    const Bytes several = {0x00, 0x0f, 0xf0, 0xab, 0xff};
    // Order is kept, and 0x0f and 0xf0 show that each pair is high nibble first.
    EXPECT_EQ(hexPairs(several), (QStringList{u"00"_qs, u"0f"_qs, u"f0"_qs, u"ab"_qs, u"ff"_qs}));
}

// ---------------------------------------------------------------- makeDeviceKey

TEST(MakeDeviceKey, TakesItsScalarFromTheSourceAndFailsWithAMessageWhenItCannot)
{
    // fails makes the source itself report failure; made is whether a key must come out.
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        bool fails;
        bool made;
    };
    // The first case has a usable byte but a failing source, so the failure must come from the
    // source and not from the byte.
    const std::vector<Case> cases = {
        {"a source that gives nothing", {0x42}, true, false},
        {"only zero scalars", {0x00}, false, false},
        {"only scalars above the group order", {0xff}, false, false},
        {"a scalar in range", {0x42}, false, true},
    };
    for (const Case &c : cases) {
        ScriptedRandom random(c.bytes);
        random.fail = c.fails;
        const Result<DeviceKeyTexts> made = makeDeviceKey(random);
        ASSERT_EQ(made.ok(), c.made) << c.what;
        // Every case without a key must end in the same user text.
        if (!c.made) {
            EXPECT_TRUE(made.error().isOrbin()) << c.what;
            EXPECT_EQ(made.error().description(), u"This phone could not make its key."_qs) << c.what;
            continue;
        }
        // The single byte 0x42 is expected to give a scalar of thirty-two 0x42 bytes.
        EXPECT_EQ(made->devicePrivate, encodeBase64(QByteArray(32, char(0x42)))) << c.what;
        auto key = p256::privateKeyFromScalar(bytesOf(*decodeBase64(made->devicePrivate)));
        ASSERT_TRUE(key.ok()) << c.what;
        // The public text must be the DER that OpenSSL derives from that scalar.
        EXPECT_EQ(encodeBase64(p256::publicKeyDer(key->get())), made->devicePublic) << c.what;
    }
}

TEST(MakeDeviceKey, GivesAUsablePairInTheCopysForms)
{
    const DeviceKeyTexts a = makeDeviceKey().value();
    const DeviceKeyTexts b = makeDeviceKey().value();
    // Two calls to the system source give different scalars.
    EXPECT_NE(a.devicePrivate, b.devicePrivate);
    for (const DeviceKeyTexts &texts : {a, b}) {
        // 32 bytes in base64 take ceil(32 / 3) = 11 groups of 4, so 44 characters; the DER public
        // text has a fixed length of 124.
        EXPECT_EQ(texts.devicePrivate.size(), 44);
        EXPECT_EQ(texts.devicePublic.size(), 124);
        const auto raw = decodeBase64(texts.devicePrivate);
        const auto der = decodeBase64(texts.devicePublic);
        ASSERT_TRUE(raw && der);
        ASSERT_EQ(raw->size(), 32);

        // The scalar and the public key belong together.
        auto key = p256::privateKeyFromScalar(bytesOf(*raw));
        ASSERT_TRUE(key.ok());
        // The scalar's own public key must match the stored DER byte for byte.
        EXPECT_EQ(p256::publicKeyDer(key->get()), *der);
        ossl::PKey computerKey = computerSideKey(texts.devicePublic);
        ASSERT_TRUE(computerKey);
        auto signature = p256::sign(key->get(), "x");
        ASSERT_TRUE(signature.ok());
        // A signature made with the scalar verifies under the key the computer would parse.
        EXPECT_TRUE(opensslVerifies(computerKey.get(), "x", *signature));

        Pocket pocket;
        pocket.devicePrivate = texts.devicePrivate;
        pocket.devicePublic = texts.devicePublic;
        const auto usable = usableDeviceKey(pocket);
        ASSERT_TRUE(usable.has_value());
        // usableDeviceKey must keep the very same scalar bytes.
        EXPECT_EQ(toVector(usable->raw.span()), toVector(bytesOf(*raw)));
    }
}

// ---------------------------------------------------------------- person boxes

constexpr std::size_t pointSize = 65;
// AES-GCM nonce length in bytes, after the 65-byte uncompressed point.
constexpr std::size_t nonceSize = 12;
// The GCM tag length, at the end of each box.
constexpr std::size_t tagSize = 16;
// GCM ciphertext is as long as the plaintext, so each UTF-8 byte adds one: "x" makes a 94-byte
// box.
constexpr std::size_t emptyBoxSize = pointSize + nonceSize + tagSize; // 93

class PersonBoxRoundTrip : public testing::TestWithParam<QString>
{
protected:
    TestKey member;
};

TEST_P(PersonBoxRoundTrip, OpensWithTheMembersOwnKey)
{
    const QString text = GetParam();
    auto first = sealForPerson(member.texts.devicePublic, text);
    auto second = sealForPerson(member.texts.devicePublic, text);
    ASSERT_TRUE(first.ok() && second.ok());
    // A new one-time key and nonce on each seal make two boxes of the same text differ.
    EXPECT_NE(*first, *second);

    for (const QString &boxText : {*first, *second}) {
        const auto box = decodeBase64(boxText);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(std::size_t(box->size()), emptyBoxSize + std::size_t(text.toUtf8().size()));
        // 0x04 is the prefix of an uncompressed point.
        EXPECT_EQ(std::uint8_t(box->at(0)), 0x04);
        auto opened = openSealed(member.key.raw.span(), boxText);
        ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
        EXPECT_EQ(*opened, text);
    }
}

// The 3000-character text checks that size grows only by the text's UTF-8 length, however long it
// is.
INSTANTIATE_TEST_SUITE_P(Texts, PersonBoxRoundTrip,
                         testing::Values(u"x"_qs, u"See you at six."_qs, u"Grüße aus Köln, 家族 👪"_qs, QString(3000, u'z')));

/** Builds a box by the documented layout with nothing but OpenSSL and the shared key derivation. */
QString handSealedBox(const QString &memberPublic, const QByteArray &plaintext)
{
    // Every result here is dereferenced unchecked, so a failure would crash rather than fail the
    // test.
    auto member = p256::publicKeyFromDer(*decodeBase64(memberPublic));
    auto oneTime = p256::generateKey();
    // The shared secret comes from ECDH between the one-time key and the member's public key.
    auto shared = p256::agree(oneTime->get(), member->get());
    const SecretBytes key = deriveBoxKey(shared->span());
    // A fixed nonce is used only together with a fresh one-time key, so the key and nonce pair
    // differ on every call.
    const aesgcm::Nonce nonce = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto sealed = aesgcm::seal(key.span().first<32>(), nonce, plaintext);
    // The layout is point ‖ nonce ‖ ciphertext ‖ tag, the same as the sizes checked in
    // PersonBoxRoundTrip.
    return encodeBase64(toByteArray(p256::publicPoint(oneTime->get())) + toByteArray(nonce) + sealed->ciphertext + toByteArray(sealed->tag));
}

TEST(PersonBox, AHandMadeBoxOpens)
{
    TestKey member;
    auto opened = openSealed(member.key.raw.span(), handSealedBox(member.texts.devicePublic, "Grüße"));
    ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
    EXPECT_EQ(*opened, u"Grüße"_qs);
}

TEST(PersonBox, OpensABoxMadeByAnotherImplementation)
{
    // Made with Python's "cryptography" package: ECDH with a one-time key,
    // HKDF-SHA256 (32 zero bytes of salt, "orbin-box-1"), AES-256-GCM.
    const Bytes scalar = fromHex("1c7e529a03d46bf188204eb7953ac60d71e82f5ca419d063bb468f12e5379c58");
    const QString box = u"BKO1OaW+IDjLq4p3xmY/pWLS4EnxQui7uew80tIPlpCqUx5esJ8+brXS4Dsjxx1z29lO6LRqA2CpVm7uda6f290ltZC6GAmLup+0SNIJTSZfRN2RLVlnJZQ8l+JBzeJGmDFgRA=="_qs;
    // Opening with just the scalar shows that the point, nonce and tag layout and the key
    // derivation agree with the other implementation.
    auto opened = openSealed(scalar, box);
    ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
    EXPECT_EQ(*opened, u"Grüße"_qs);
}

// SealedMessage is the user error "Sealed message"; Library is any error that is neither that kind
// nor a key change.
enum class Refusal { SealedMessage, Library };

struct OpenCase {
    const char *name;
    std::function<QString(const TestKey &member)> box;
    Refusal refusal;
};

// Each call seals "hello" anew, so two calls give different bytes.
QByteArray validBox(const TestKey &member)
{
    return *decodeBase64(*sealForPerson(member.texts.devicePublic, u"hello"_qs));
}

// A negative index counts from the end, so −1 is the last tag byte; the mask is XORed in to flip
// bits.
QString withByte(const TestKey &member, qsizetype index, std::uint8_t mask)
{
    QByteArray box = validBox(member);
    if (index < 0)
        index += box.size();
    box[index] = char(std::uint8_t(box[index]) ^ mask);
    return encodeBase64(box);
}

class PersonBoxRefused : public testing::TestWithParam<OpenCase>
{
protected:
    TestKey member;
};

TEST_P(PersonBoxRefused, WithTheRightKindOfError)
{
    // Each case builds its box from this fixture's member, so only the box is at fault.
    auto opened = openSealed(member.key.raw.span(), GetParam().box(member));
    ASSERT_FALSE(opened.ok());
    if (GetParam().refusal == Refusal::SealedMessage) {
        EXPECT_TRUE(opened.error().isOrbin());
        EXPECT_EQ(opened.error().description(), u"Sealed message"_qs);
    } else {
        EXPECT_FALSE(opened.error().isOrbin());
        EXPECT_FALSE(opened.error().isKeyChanged());
    }
}

// For "hello" the box is 98 bytes: point 0–64, nonce 65–76, ciphertext 77–81 and tag 82–97, which
// places the flipped bytes at 64, 70, 77 and the last one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersonBoxRefused,
    testing::Values(
        OpenCase{"EmptyText", [](const TestKey &m) { return *sealForPerson(m.texts.devicePublic, QString()); }, Refusal::SealedMessage},
        OpenCase{"NinetyTwoBytes", [](const TestKey &m) { return encodeBase64(validBox(m).left(92)); }, Refusal::SealedMessage},
        OpenCase{"Nothing", [](const TestKey &) { return QString(); }, Refusal::SealedMessage},
        OpenCase{"CompressedPrefix",
                 [](const TestKey &m) {
                     // 0x02 marks a compressed point, so the box no longer starts with the
                     // expected 0x04.
                     QByteArray box = validBox(m);
                     box[0] = 0x02;
                     return encodeBase64(box);
                 },
                 Refusal::SealedMessage},
        OpenCase{"NotBase64", [](const TestKey &m) { return encodeBase64(validBox(m)).replace(0, 1, u'!'); }, Refusal::SealedMessage},
        OpenCase{"UnpaddedBase64", [](const TestKey &m) { return QString::fromLatin1(validBox(m).toBase64(QByteArray::OmitTrailingEquals)); },
                 Refusal::SealedMessage},
        OpenCase{"InvalidUtf8", [](const TestKey &m) { return handSealedBox(m.texts.devicePublic, "\xff\xfe"); }, Refusal::SealedMessage},
        OpenCase{"FlippedCiphertextBit", [](const TestKey &m) { return withByte(m, 77, 0x01); }, Refusal::Library},
        OpenCase{"FlippedTagBit", [](const TestKey &m) { return withByte(m, -1, 0x80); }, Refusal::Library},
        OpenCase{"FlippedNonceBit", [](const TestKey &m) { return withByte(m, 70, 0x02); }, Refusal::Library},
        OpenCase{"PointOffTheCurve", [](const TestKey &m) { return withByte(m, 64, 0x01); }, Refusal::Library},
        OpenCase{"AnotherMembersBox", [](const TestKey &) { return *sealForPerson(TestKey().texts.devicePublic, u"hello"_qs); }, Refusal::Library}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PersonBox, TheBoxFormIsCheckedBeforeAnyKeyWork)
{
    // A scalar of zeros is no private key: any refusal other than the library's came before the key was built.
    const std::array<std::uint8_t, 32> zeros{};
    // A real box supplies the bytes for the malformed variants.
    TestKey member;
    QByteArray compressed = validBox(member);
    compressed[0] = 0x02;
    // Four malformed forms: one byte short of an empty box, compressed point, not base64, and
    // nothing.
    for (const QString &box : {encodeBase64(validBox(member).left(92)), encodeBase64(compressed), u"!not base64"_qs, QString()}) {
        auto opened = openSealed(zeros, box);
        ASSERT_FALSE(opened.ok());
        // Getting the form refusal while holding a zero scalar shows the form check ran before the
        // key was built.
        EXPECT_TRUE(opened.error().isOrbin()) << opened.error().description().toStdString();
        EXPECT_EQ(opened.error().description(), u"Sealed message"_qs);
    }
    // A box of the right form does reach the key, and the bad scalar is the library's refusal.
    auto opened = openSealed(zeros, encodeBase64(validBox(member)));
    ASSERT_FALSE(opened.ok());
    // A well-formed box does reach the key, and the zero scalar fails there with a library error.
    EXPECT_FALSE(opened.error().isOrbin());
}

TEST(PersonBox, SealingNeedsAP256KeyFromTheMember)
{
    // Text that is not base64 gives the user message that no key is confirmed.
    auto notBase64 = sealForPerson(u"!"_qs, u"hello"_qs);
    ASSERT_FALSE(notBase64.ok());
    EXPECT_TRUE(notBase64.error().isOrbin());
    EXPECT_EQ(notBase64.error().description(), u"That person has not confirmed a key yet."_qs);

    // A valid public key on another curve parses as DER but is not P-256.
    ossl::PKey secp384(EVP_EC_gen("secp384r1"));
    unsigned char *der = nullptr;
    // i2d_PUBKEY allocates the DER buffer, which owner frees.
    const int length = i2d_PUBKEY(secp384.get(), &der);
    ossl::Bytes owner(der);
    ASSERT_GT(length, 0);
    auto otherCurve = sealForPerson(encodeBase64(QByteArray(reinterpret_cast<const char *>(der), length)), u"hello"_qs);
    ASSERT_FALSE(otherCurve.ok());
    // This refusal comes from the key work and not from the user-facing check.
    EXPECT_FALSE(otherCurve.error().isOrbin());
}

// ---------------------------------------------------------------- deriveBoxKey

Bytes hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    // HMAC is fetched through EVP_MAC, with SHA-256 set as its digest parameter.
    std::unique_ptr<EVP_MAC, ossl::Free<EVP_MAC_free>> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    std::unique_ptr<EVP_MAC_CTX, ossl::Free<EVP_MAC_CTX_free>> ctx(EVP_MAC_CTX_new(mac.get()));
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    Bytes out(32);
    std::size_t length = 0;
    // Each step is checked with EXPECT, so a failure is reported but out is still returned.
    EXPECT_EQ(EVP_MAC_init(ctx.get(), key.data(), key.size(), params), 1);
    EXPECT_EQ(EVP_MAC_update(ctx.get(), data.data(), data.size()), 1);
    EXPECT_EQ(EVP_MAC_final(ctx.get(), out.data(), &length, out.size()), 1);
    return out;
}

TEST(DeriveBoxKey, IsOneHkdfBlockUnderTheBoxLabel)
{
    const Bytes shared = fromHex("8f1e6c2a35b7d94e0c1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f");
    // The HKDF extract step: an HMAC keyed with 32 zero bytes of salt over the shared secret.
    const Bytes prk = hmacSha256(Bytes(32, 0), shared);
    // The label followed by the block counter 0x01 is the input to the first expand block.
    const std::string_view label = "orbin-box-1\x01";
    const Bytes expected = hmacSha256(prk, std::span(reinterpret_cast<const std::uint8_t *>(label.data()), label.size()));
    // One expand block gives exactly the 32 bytes of the box key.
    EXPECT_EQ(toVector(deriveBoxKey(shared).span()), expected);
}

TEST(DeriveBoxKey, SharedSecretsAreTakenAsThirtyTwoBytes)
{
    // The bytes 1 to 32, so no byte is zero to begin with.
    Bytes shared(32);
    for (std::size_t i = 0; i < shared.size(); ++i)
        shared[i] = std::uint8_t(i + 1);
    Bytes withLeadingZero = shared;
    withLeadingZero[0] = 0;
    // Dropping the leading zero gives 31 bytes, which must derive the same key as the zero-led 32.
    const Bytes short31(withLeadingZero.begin() + 1, withLeadingZero.end());
    Bytes long33 = shared;
    // An extra leading byte 0xee makes 33 bytes, which must derive the same key as shared.
    long33.insert(long33.begin(), 0xee);

    EXPECT_EQ(toVector(deriveBoxKey(short31).span()), toVector(deriveBoxKey(withLeadingZero).span()));
    EXPECT_EQ(toVector(deriveBoxKey(long33).span()), toVector(deriveBoxKey(shared).span()));
    // Changing the first byte of a 32-byte secret does change the key, so the equalities above are
    // not just a constant result.
    EXPECT_NE(toVector(deriveBoxKey(shared).span()), toVector(deriveBoxKey(withLeadingZero).span()));
    EXPECT_EQ(deriveBoxKey(shared).size(), 32u);
}

} // namespace
