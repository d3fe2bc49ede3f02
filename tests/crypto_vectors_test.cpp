// SPDX-License-Identifier: MIT
// The crypto adapters against published vectors and against OpenSSL's own
// high-level calls: a mistake in our hand-rolled PBKDF2 or in how we feed the
// library would otherwise only show up as a copy that no longer opens.

#include "platform/aesgcm.h"
#include "platform/base64.h"
#include "platform/hkdf.h"
#include "platform/p256.h"
#include "platform/pbkdf2.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Spaces and newlines are stripped first, so long vectors can be split across string pieces; the
// remaining digits are read two at a time, for example "0a 0b" becomes {0x0a, 0x0b}, and an odd
// trailing digit is dropped by the i + 1 bound.
std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ' && c != '\n')
            digits.push_back(c);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Copies the bytes into a std::vector so that results compare with EXPECT_EQ against decoded hex,
// and a failure prints the bytes.
std::vector<std::uint8_t> toVector(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Goes through bytesOf so that QByteArray results land in the same vector form as the span
// overload.
std::vector<std::uint8_t> toVector(const QByteArray &bytes)
{
    return toVector(bytesOf(bytes));
}

// ---------------------------------------------------------------- PBKDF2

struct Pbkdf2Vector {
    const char *name;
    const char *password;
    const char *salt;
    std::uint32_t iterations;
    // Hex of the expected key; its decoded length is also the output length the test requests.
    const char *derived;
};

class Pbkdf2Published : public testing::TestWithParam<Pbkdf2Vector> {};

// The requested length is taken from the expected bytes, so both vectors ask for 64 bytes, which
// is two SHA-256 blocks, and a wrong second block would show.
TEST_P(Pbkdf2Published, MatchesRfc7914)
{
    const auto &v = GetParam();
    const auto expected = fromHex(v.derived);
    auto derived = pbkdf2HmacSha256(v.password, v.salt, v.iterations, expected.size());
    // On failure the adapter's own error text goes into the test log rather than a bare false.
    ASSERT_TRUE(derived.ok()) << derived.error().description().toStdString();
    EXPECT_EQ(toVector(derived->span()), expected);
}

// The name lambda turns each vector's name field into the test's suffix, so each name must be
// unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Vectors, Pbkdf2Published,
                         testing::Values(Pbkdf2Vector{"OneIteration", "passwd", "salt", 1,
                                                      "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                                      "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
                                         Pbkdf2Vector{"EightyThousand", "Password", "NaCl", 80000,
                                                      "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                                      "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct Pbkdf2Shape {
    const char *name;
    // Held as std::string so that lengths such as std::string(64, 'p') and an empty password can
    // be built inline.
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    // Output length in bytes; values that are not multiples of 32 exercise the cut last block.
    std::size_t length;
};

class Pbkdf2AgainstOpenSsl : public testing::TestWithParam<Pbkdf2Shape> {};

TEST_P(Pbkdf2AgainstOpenSsl, GivesTheSameBytes)
{
    const auto &v = GetParam();
    std::vector<std::uint8_t> expected(v.length);
    // OpenSSL's one-shot PBKDF2 returns 1 on success; the int casts are within range because every
    // shape here is small.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(v.password.data(), int(v.password.size()), reinterpret_cast<const unsigned char *>(v.salt.data()),
                                int(v.salt.size()), int(v.iterations), EVP_sha256(), int(v.length), expected.data()),
              1);
    // Explicit sizes are passed so that an empty string and the non-ASCII bytes go through as raw
    // bytes, with nothing stopping at a terminator.
    auto derived = pbkdf2HmacSha256(QByteArrayView(v.password.data(), qsizetype(v.password.size())),
                                    QByteArrayView(v.salt.data(), qsizetype(v.salt.size())), v.iterations, v.length);
    ASSERT_TRUE(derived.ok());
    EXPECT_EQ(toVector(derived->span()), expected);
}

// Password lengths around the HMAC block size (64) decide whether the key is
// padded or hashed first; salt lengths around 55/56/64 move the first HMAC's
// padding across a block boundary; output lengths that are not a multiple of
// 32 cut the last block, and odd block counts leave one chain to run alone.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Pbkdf2AgainstOpenSsl,
    testing::Values(Pbkdf2Shape{"EmptyPassword", "", "0123456789abcdef", 2048, 64},
                    Pbkdf2Shape{"EmptySalt", "1234", "", 2048, 64},
                    Pbkdf2Shape{"ShortPassword", "1234", "0123456789abcdef", 4096, 64},
                    Pbkdf2Shape{"PasswordOfOneBlock", std::string(64, 'p'), "0123456789abcdef", 2048, 64},
                    Pbkdf2Shape{"PasswordOneOverABlock", std::string(65, 'p'), "0123456789abcdef", 2048, 64},
                    Pbkdf2Shape{"PasswordOfSeveralBlocks", std::string(200, 'q'), "0123456789abcdef", 2048, 64},
                    Pbkdf2Shape{"NonAsciiPassword", "p\xc3\xa4sscode \xe5\xae\xb6", "0123456789abcdef", 2048, 64},
                    Pbkdf2Shape{"SaltFillingFirstBlock", "1234", std::string(51, 's'), 2048, 64},
                    Pbkdf2Shape{"SaltCrossingPadding", "1234", std::string(52, 's'), 2048, 64},
                    Pbkdf2Shape{"SaltOfOneBlock", "1234", std::string(64, 's'), 2048, 64},
                    Pbkdf2Shape{"LongSalt", "1234", std::string(150, 's'), 2048, 64},
                    Pbkdf2Shape{"OddLength", "1234", "0123456789abcdef", 3000, 40},
                    Pbkdf2Shape{"ShorterThanABlock", "1234", "0123456789abcdef", 3000, 17},
                    Pbkdf2Shape{"OneByteIntoSecondBlock", "1234", "0123456789abcdef", 3000, 33},
                    Pbkdf2Shape{"ThreeBlocks", "1234", "0123456789abcdef", 2000, 96},
                    Pbkdf2Shape{"FiveBlocksCut", "1234", "0123456789abcdef", 1000, 130},
                    Pbkdf2Shape{"OneIteration", "1234", "0123456789abcdef", 1, 64},
                    Pbkdf2Shape{"TwoIterations", "1234", "0123456789abcdef", 2, 64}),
    [](const auto &info) { return std::string(info.param.name); });

// The record's base64 is decoded from its bytes, everything else's from its
// text; both must keep the one strict rule.
TEST(Base64, BytesAndTextDecodeAlike)
{
    // Each entry becomes a QByteArray built from a C string, so it ends at its first NUL, and
    // "QUJD\0" is read as "QUJD". Valid and invalid inputs are mixed because only agreement
    // between the two decoders is checked here.
    const char *const texts[] = {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "AAAAAAAAAAAAAAAAAAAAAA==", "+/+/", "QR==", "QUJ=",
                                 "QQ=", "QQ", "Q===", "====", "QQ==QUJD", "QU=D", "=QUJ", "QU JD", "QUJD\n", "QUJD\r\n", "QU-_",
                                 "QUJ\xc3\xa9", "QUJD\0", "QUJDRA=A", "AA=="};
    for (const char *text : texts) {
        const QByteArray bytes(text);
        // fromLatin1 maps each byte to one character, so both decoders see sequences of the same
        // length.
        const auto fromText = decodeBase64(QString::fromLatin1(bytes));
        const auto fromBytes = decodeBase64(QByteArrayView(bytes));
        // The outcome must match even when both refuse; the contents are compared only when both
        // succeed.
        EXPECT_EQ(fromBytes.has_value(), fromText.has_value()) << text;
        if (fromBytes && fromText)
            EXPECT_EQ(*fromBytes, *fromText) << text;
    }
    QByteArray every;
    for (int i = 0; i < 256; ++i)
        every.append(char(i));
    // Steps of 37 give lengths 0, 37, 74, 111, 148, 185 and 222, whose remainders modulo 3 are 0,
    // 1 and 2, so all three padding forms that Qt's encoder writes are read back.
    for (qsizetype length = 0; length < every.size(); length += 37)
        EXPECT_EQ(decodeBase64(QByteArrayView(every.left(length).toBase64())), every.left(length));
}

// Only standard base64 with its closing "=" reads: no white space anywhere
// (OpenSSL's own decoder passes over it at the ends), no "=" but at the end.
TEST(Base64, StrictRule)
{
    // The empty text maps to an empty QByteArray rather than nullopt: empty input is valid and
    // decodes to no bytes.
    const std::pair<const char *, std::optional<QByteArray>> cases[] = {
        {"", QByteArray()},
        {"QQ==", QByteArray("A")},
        {"QUI=", QByteArray("AB")},
        {"QUJD", QByteArray("ABC")},
        {"QUJDRA==", QByteArray("ABCD")},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
        {"QQ=", std::nullopt},
        {"QQ", std::nullopt},
        {"Q===", std::nullopt},
        {"====", std::nullopt},
        {"QQ==QUJD", std::nullopt},
        {"QU=D", std::nullopt},
        {"=QUJ", std::nullopt},
        {" QUJDQQ=", std::nullopt},
        {"QUJD    ", std::nullopt},
        {"QUJD\n\n\n\n", std::nullopt},
        {"\r\nQU", std::nullopt},
        {"QU\nD", std::nullopt},
        {"QU JDQQ=", std::nullopt},
        {"QU-_", std::nullopt},
        {"QUJDRA=A", std::nullopt},
        {"QUJ\xe9", std::nullopt},
    };
    for (const auto &[text, decoded] : cases) {
        // Both overloads are checked against the same expectation, so the byte path and the text
        // path cannot drift apart.
        EXPECT_EQ(decodeBase64(QByteArrayView(text)), decoded) << text;
        EXPECT_EQ(decodeBase64(QString::fromLatin1(text)), decoded) << text;
    }
    // U+0130 cannot be expressed in the byte overload, so only the QString path can meet a
    // character above Latin-1, and it must refuse it rather than narrowing it.
    EXPECT_EQ(decodeBase64(u"QU\u0130D"_qs), std::nullopt) << "beyond Latin-1";
}

TEST(Pbkdf2, RefusesNothingToDo)
{
    // Zero iterations must fail rather than return the bare salt-derived block.
    EXPECT_FALSE(pbkdf2HmacSha256("1234", "salt", 0, 64).ok());
    // A zero output length is also a failure, not an empty success.
    EXPECT_FALSE(pbkdf2HmacSha256("1234", "salt", 1, 0).ok());
}

// ---------------------------------------------------------------- HKDF

TEST(Hkdf, MatchesRfc5869CaseOne)
{
    // This is the standard first case: 22 bytes of 0x0b, a 13-byte salt and 10 bytes of info. The
    // 42-byte output means one full 32-byte block plus 10 bytes cut from a second.
    const std::vector<std::uint8_t> ikm(22, 0x0b);
    const auto salt = fromHex("000102030405060708090a0b0c");
    const auto info = fromHex("f0f1f2f3f4f5f6f7f8f9");
    auto okm = hkdfSha256(ikm, salt, info, 42);
    ASSERT_TRUE(okm.ok());
    EXPECT_EQ(toVector(okm->span()), fromHex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
}

// ---------------------------------------------------------------- AES-GCM

// McGrew and Viega, "The Galois/Counter Mode of Operation", test case 15:
// 256-bit key, 96-bit IV, 64 bytes of plaintext, no associated data.
struct GcmCase15 {
    // The fields stay plain vectors so the tamper cases can change single bytes before the spans
    // are built.
    std::vector<std::uint8_t> key = fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    std::vector<std::uint8_t> iv = fromHex("cafebabefacedbaddecaf888");
    std::vector<std::uint8_t> plain = fromHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
        "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    std::vector<std::uint8_t> cipher = fromHex(
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
        "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
    std::vector<std::uint8_t> tag = fromHex("b094dac5d93471bdec1a502270e3cc6c");

    // Builds the fixed-extent span that the adapter takes, from the start of key at call time, so
    // any change to key shows in the next call.
    std::span<const std::uint8_t, aesgcm::keySize> keySpan() const { return std::span(key).first<aesgcm::keySize>(); }
    aesgcm::Nonce nonce() const
    {
        // Starts from zero and copies iv over its front; because this runs on each call, a changed
        // iv reaches open.
        aesgcm::Nonce n{};
        std::copy(iv.begin(), iv.end(), n.begin());
        return n;
    }
};

TEST(AesGcm, SealMatchesTestCase15)
{
    const GcmCase15 v;
    auto sealed = aesgcm::seal(v.keySpan(), v.nonce(), toByteArray(v.plain));
    ASSERT_TRUE(sealed.ok());
    // seal returns the ciphertext and the tag separately, so each is compared against its own
    // published value.
    EXPECT_EQ(toVector(sealed->ciphertext), v.cipher);
    EXPECT_EQ(toVector(sealed->tag), v.tag);
}

TEST(AesGcm, OpenMatchesTestCase15)
{
    const GcmCase15 v;
    // The tag is handed over as a fixed-extent span, separate from the ciphertext.
    auto plain = aesgcm::open(v.keySpan(), v.nonce(), toByteArray(v.cipher), std::span(v.tag).first<aesgcm::tagSize>());
    ASSERT_TRUE(plain.ok()) << plain.error().description().toStdString();
    EXPECT_EQ(toVector(*plain), v.plain);
}

TEST(AesGcm, SealsEmptyPlaintextToATagOnly)
{
    const GcmCase15 v;
    // With no plaintext the output is only the tag, which still has to authenticate under the same
    // key and nonce in open below.
    auto sealed = aesgcm::seal(v.keySpan(), v.nonce(), {});
    ASSERT_TRUE(sealed.ok());
    EXPECT_TRUE(sealed->ciphertext.isEmpty());
    auto plain = aesgcm::open(v.keySpan(), v.nonce(), {}, sealed->tag);
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain->isEmpty());
}

struct Tamper {
    const char *name;
    // The lambdas in the cases capture nothing, so each converts to this plain function pointer.
    void (*apply)(GcmCase15 &);
};

class AesGcmTamper : public testing::TestWithParam<Tamper> {};

TEST_P(AesGcmTamper, OpenRefusesWithTheLibrarysError)
{
    // A fresh copy of the vector for each case, so one case's change never leaks into another.
    GcmCase15 v;
    GetParam().apply(v);
    auto plain = aesgcm::open(v.keySpan(), v.nonce(), toByteArray(v.cipher), std::span(v.tag).first<aesgcm::tagSize>());
    // Each change must make open fail. The failure must report neither isOrbin nor isKeyChanged,
    // so these cases stay apart from those two kinds of error.
    ASSERT_FALSE(plain.ok());
    EXPECT_FALSE(plain.error().isOrbin());
    EXPECT_FALSE(plain.error().isKeyChanged());
}

// The cases are: the first and last tag bytes, one bit in the middle and one at the end of the
// ciphertext, a ciphertext one byte short (63 bytes), the last key byte, and the first nonce byte.
INSTANTIATE_TEST_SUITE_P(Cases, AesGcmTamper,
                         testing::Values(Tamper{"FirstTagByte", [](GcmCase15 &v) { v.tag[0] ^= 0x01; }},
                                         Tamper{"LastTagByte", [](GcmCase15 &v) { v.tag[15] ^= 0x80; }},
                                         Tamper{"CiphertextBit", [](GcmCase15 &v) { v.cipher[33] ^= 0x04; }},
                                         Tamper{"LastCiphertextBit", [](GcmCase15 &v) { v.cipher.back() ^= 0x01; }},
                                         Tamper{"CiphertextCut", [](GcmCase15 &v) { v.cipher.pop_back(); }},
                                         Tamper{"WrongKey", [](GcmCase15 &v) { v.key[31] ^= 0x01; }},
                                         Tamper{"WrongNonce", [](GcmCase15 &v) { v.iv[0] ^= 0x01; }}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- P-256

std::vector<std::uint8_t> groupOrderPlus(int delta)
{
    // Loads the published big-endian order and adds or subtracts a small delta. It is written back
    // padded to 32 bytes so that results keep the width the scalar check expects; for example,
    // delta -1 gives the largest valid scalar.
    ossl::BigNum n(BN_bin2bn(p256::groupOrder.data(), int(p256::groupOrder.size()), nullptr));
    if (delta >= 0)
        BN_add_word(n.get(), static_cast<BN_ULONG>(delta));
    else
        BN_sub_word(n.get(), static_cast<BN_ULONG>(-delta));
    std::vector<std::uint8_t> out(32);
    BN_bn2binpad(n.get(), out.data(), 32);
    return out;
}

TEST(P256, GroupOrderIsTheCurvesOrder)
{
    ossl::EcGroup group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    ossl::BigNum ours(BN_bin2bn(p256::groupOrder.data(), 32, nullptr));
    // BN_cmp returns 0 only when the two numbers are equal, so the constant must match the order
    // OpenSSL has for the named curve.
    EXPECT_EQ(BN_cmp(EC_GROUP_get0_order(group.get()), ours.get()), 0);
}

TEST(P256, ScalarOutAndInGivesTheSameKey)
{
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    // Exports the secret scalar; it must be exactly scalarSize bytes before it is fed back.
    auto scalar = p256::rawScalar(key->get());
    ASSERT_TRUE(scalar.ok());
    ASSERT_EQ(scalar->size(), p256::scalarSize);

    auto again = p256::privateKeyFromScalar(scalar->span());
    ASSERT_TRUE(again.ok());
    // The key rebuilt from the scalar must give the same public key in both the DER form and the
    // raw point form, and then the same scalar again.
    EXPECT_EQ(p256::publicKeyDer(again->get()), p256::publicKeyDer(key->get()));
    EXPECT_EQ(p256::publicPoint(again->get()), p256::publicPoint(key->get()));
    auto scalarAgain = p256::rawScalar(again->get());
    ASSERT_TRUE(scalarAgain.ok());
    EXPECT_EQ(*scalarAgain, *scalar);
}

TEST(P256, SmallScalarsKeepTheirLeadingZeros)
{
    // The scalar 1 has 31 leading zero bytes. A minimal big-endian encoding would be one byte, so
    // this checks that the export pads back to the full 32.
    std::vector<std::uint8_t> one(32, 0);
    one[31] = 1;
    auto key = p256::privateKeyFromScalar(one);
    ASSERT_TRUE(key.ok());
    auto scalar = p256::rawScalar(key->get());
    ASSERT_TRUE(scalar.ok());
    EXPECT_EQ(toVector(scalar->span()), one);
}

TEST(P256, PublicFormsReadBack)
{
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    const QByteArray der = p256::publicKeyDer(key->get());
    // 91 bytes is the public-key structure for a P-256 key holding an uncompressed point: a fixed
    // header plus the 65-byte point.
    EXPECT_EQ(der.size(), 91);
    auto fromDer = p256::publicKeyFromDer(der);
    ASSERT_TRUE(fromDer.ok());
    EXPECT_EQ(p256::publicPoint(fromDer->get()), p256::publicPoint(key->get()));

    const p256::Point point = p256::publicPoint(key->get());
    // 0x04 marks the uncompressed form, that is, the prefix followed by x and then y.
    EXPECT_EQ(point[0], 0x04);
    auto fromPoint = p256::publicKeyFromPoint(point);
    ASSERT_TRUE(fromPoint.ok());
    // Going from the point back to DER must reproduce the same bytes, so the two forms are exact
    // inverses for this key.
    EXPECT_EQ(p256::publicKeyDer(fromPoint->get()), der);
}

struct ScalarCase {
    const char *name;
    std::vector<std::uint8_t> scalar;
    // Whether privateKeyFromScalar should succeed for this input.
    bool accepted;
};

class P256Scalar : public testing::TestWithParam<ScalarCase> {};

TEST_P(P256Scalar, AcceptsOnlyOneToNMinusOne)
{
    // Only the success or failure of construction is checked; the resulting key is not used.
    EXPECT_EQ(p256::privateKeyFromScalar(GetParam().scalar).ok(), GetParam().accepted);
}

// The order itself, the order plus one and all 0xff bytes are at or above the order. The 31-byte
// and 33-byte inputs are refused for their length alone. Thirty-two bytes of 0x11 are in range
// because the order's leading byte is 0xff.
INSTANTIATE_TEST_SUITE_P(Cases, P256Scalar,
                         testing::Values(ScalarCase{"Zero", std::vector<std::uint8_t>(32, 0), false},
                                         ScalarCase{"GroupOrder", groupOrderPlus(0), false},
                                         ScalarCase{"AboveGroupOrder", groupOrderPlus(1), false},
                                         ScalarCase{"AllOnes", std::vector<std::uint8_t>(32, 0xff), false},
                                         ScalarCase{"ShortByOneByte", std::vector<std::uint8_t>(31, 0x11), false},
                                         ScalarCase{"LongByOneByte", std::vector<std::uint8_t>(33, 0x11), false},
                                         ScalarCase{"Empty", {}, false},
                                         ScalarCase{"GroupOrderMinusOne", groupOrderPlus(-1), true},
                                         ScalarCase{"Mid", std::vector<std::uint8_t>(32, 0x11), true}),
                         [](const auto &info) { return std::string(info.param.name); });

QByteArray derOfCurve(const char *curve)
{
    // Makes a key on another named curve so that a well-formed public key which is not P-256 can
    // be offered.
    ossl::PKey key(EVP_EC_gen(curve));
    unsigned char *der = nullptr;
    // With der set to null, i2d_PUBKEY allocates the output itself and stores it in der; a failed
    // keygen yields length 0.
    const int length = key ? i2d_PUBKEY(key.get(), &der) : 0;
    ossl::Bytes owner(der);
    // An empty result signals failure, which the test asserts against before using it.
    return length > 0 ? QByteArray(reinterpret_cast<const char *>(der), length) : QByteArray();
}

QByteArray derOfEd25519()
{
    // An Ed25519 key gives a well-formed public key that is not an EC key at all.
    ossl::PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    unsigned char *der = nullptr;
    const int length = key ? i2d_PUBKEY(key.get(), &der) : 0;
    ossl::Bytes owner(der);
    return length > 0 ? QByteArray(reinterpret_cast<const char *>(der), length) : QByteArray();
}

TEST(P256, PublicKeyFromDerRefusesOtherKeysAndGarbage)
{
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    const QByteArray good = p256::publicKeyDer(key->get());

    const QByteArray secp384 = derOfCurve("secp384r1");
    ASSERT_FALSE(secp384.isEmpty());
    const QByteArray secp256k1 = derOfCurve("secp256k1");
    ASSERT_FALSE(secp256k1.isEmpty());
    const QByteArray ed25519 = derOfEd25519();
    ASSERT_FALSE(ed25519.isEmpty());

    QByteArray offCurve = good;
    // The last DER byte is the last byte of y, so flipping its low bit leaves the structure valid
    // while moving the point off the curve.
    offCurve[offCurve.size() - 1] = char(offCurve.back() ^ 0x01);

    const std::pair<const char *, QByteArray> refused[] = {
        {"secp384r1", secp384},
        {"secp256k1", secp256k1},
        {"Ed25519", ed25519},
        {"empty", QByteArray()},
        {"garbage", QByteArray("definitely not DER")},
        {"truncated", good.left(good.size() - 1)},
        {"point off the curve", offCurve},
        {"trailing bytes", good + QByteArray("\x00", 1)},
    };
    // SCOPED_TRACE labels each failure with the case name. Every input must be refused without
    // reporting isOrbin.
    for (const auto &[name, der] : refused) {
        SCOPED_TRACE(name);
        auto read = p256::publicKeyFromDer(der);
        ASSERT_FALSE(read.ok());
        EXPECT_FALSE(read.error().isOrbin());
    }
}

TEST(P256, PublicKeyFromPointRefusesPointsOffTheCurve)
{
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    const p256::Point good = p256::publicPoint(key->get());

    p256::Point offCurve = good;
    // Index 64 is the last byte of y in the 65-byte point.
    offCurve[64] ^= 0x01;
    p256::Point compressedPrefix = good;
    // The prefix 0x02 claims the compressed form, yet the full 64 coordinate bytes follow.
    compressedPrefix[0] = 0x02;
    p256::Point zeros{};
    zeros[0] = 0x04;
    // x = p, beyond the field; y borrowed from a real point.
    p256::Point xIsPrime = good;
    const auto prime = fromHex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    // Overwrites x, bytes 1 to 32 after the prefix, with the field prime.
    std::copy(prime.begin(), prime.end(), xIsPrime.begin() + 1);

    const std::pair<const char *, p256::Point> refused[] = {
        {"y flipped", offCurve},
        {"prefix 0x02 with a full point", compressedPrefix},
        {"all zero coordinates", zeros},
        {"x equal to the field prime", xIsPrime},
    };
    for (const auto &[name, point] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(p256::publicKeyFromPoint(point).ok());
    }
}

TEST(P256, SignaturesVerifyOnlyForTheirMessageAndKey)
{
    auto key = p256::generateKey();
    auto other = p256::generateKey();
    ASSERT_TRUE(key.ok() && other.ok());
    auto prepared = p256::prepareSigner(key->get());
    ASSERT_TRUE(prepared.ok());
    // The key's own context built for each signature, and the one prepared once: one algorithm.
    const std::vector<std::pair<const char *, Result<p256::Signature>>> signed_ = {
        {"context per signature", p256::sign(key->get(), "message")},
        {"prepared context", p256::sign(prepared->get(), "message")},
    };
    for (const auto &[name, signature] : signed_) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(signature.ok());
        EXPECT_TRUE(p256::verify(key->get(), "message", *signature));
        // A one-letter change in the message, a different key, and a flipped bit in byte 5 of the
        // signature must each fail verification.
        EXPECT_FALSE(p256::verify(key->get(), "messagE", *signature));
        EXPECT_FALSE(p256::verify(other->get(), "message", *signature));
        p256::Signature flipped = *signature;
        flipped[5] ^= 0x10;
        EXPECT_FALSE(p256::verify(key->get(), "message", flipped));
    }
}

TEST(P256, OnePreparedSignerServesThreadsAtOnce)
{
    auto key = p256::generateKey();
    ASSERT_TRUE(key.ok());
    auto prepared = p256::prepareSigner(key->get());
    ASSERT_TRUE(prepared.ok());
    // Four threads each sign 50 times with one prepared context.
    constexpr int threadCount = 4;
    constexpr int perThread = 50;
    // Each thread writes only its own slot, so the counters need no lock, and they are read only
    // after every join.
    std::vector<int> verified(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop variable changes; everything else is shared by
        // reference and outlives the threads through the joins below.
        threads.emplace_back([&, t] {
            const QByteArray message = "thread " + QByteArray::number(t);
            for (int i = 0; i < perThread; ++i) {
                auto signature = p256::sign(prepared->get(), message);
                // A signature counts only if it was made and also verifies, so any corruption
                // under concurrent use lowers that thread's count.
                if (signature.ok() && p256::verify(key->get(), message, *signature))
                    ++verified[std::size_t(t)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Every slot must reach 50, as in {50, 50, 50, 50}.
    EXPECT_EQ(verified, std::vector<int>(threadCount, perThread));
}

TEST(P256, BothSidesAgreeOnTheSharedSecret)
{
    auto a = p256::generateKey();
    auto b = p256::generateKey();
    ASSERT_TRUE(a.ok() && b.ok());
    // The agreement is run in both directions with the roles swapped; the two results must be
    // equal and 32 bytes long.
    auto ab = p256::agree(a->get(), b->get());
    auto ba = p256::agree(b->get(), a->get());
    ASSERT_TRUE(ab.ok() && ba.ok());
    EXPECT_EQ(ab->size(), 32u);
    EXPECT_EQ(*ab, *ba);
}

} // namespace
