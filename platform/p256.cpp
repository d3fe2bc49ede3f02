// SPDX-License-Identifier: MIT
#include "p256.h"

#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>

namespace p256 {

// privateKeyFromScalar compares scalars against this to keep them in [1, n-1].
const std::array<std::uint8_t, 32> groupOrder = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

namespace {

// isP256 also accepts "P-256", so either spelling of the reported group name passes.
constexpr char curveName[] = "prime256v1";

bool isP256(const EVP_PKEY *key)
{
    if (!EVP_PKEY_is_a(key, "EC"))
        return false;
    char name[64] = {};
    std::size_t length = 0;
    // A group name too long for the 64-byte buffer makes this call fail, and the key is then
    // refused.
    if (EVP_PKEY_get_group_name(key, name, sizeof name, &length) != 1)
        return false;
    return std::strcmp(name, curveName) == 0 || std::strcmp(name, "P-256") == 0;
}

// One builder for both kinds of key: selection says whether a key pair or only a public half is
// imported. A failure at any of the three steps gives one error.
Result<ossl::PKey> keyFromParams(const OSSL_PARAM *params, int selection)
{
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 || EVP_PKEY_fromdata(ctx.get(), &raw, selection, const_cast<OSSL_PARAM *>(params)) != 1)
        return ossl::lastError("invalid P-256 key");
    return ossl::PKey(raw);
}

} // namespace

Result<ossl::PKey> generateKey()
{
    EVP_PKEY *raw = EVP_EC_gen(curveName);
    if (!raw)
        return ossl::lastError("P-256 key generation failed");
    return ossl::PKey(raw);
}

Result<SecretBytes> rawScalar(const EVP_PKEY *key)
{
    BIGNUM *bn = nullptr;
    // The library allocates this BIGNUM for the caller. It is wrapped at once, so BN_clear_free
    // wipes it on every return.
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &bn) != 1)
        return ossl::lastError("no private scalar");
    ossl::BigNum scalar(bn);
    SecretBytes out(scalarSize);
    // BN_bn2binpad left-pads to 32 bytes, so a scalar of value 1 comes out as 31 zero bytes and
    // then 0x01. It returns -1 when the value does not fit.
    if (BN_bn2binpad(scalar.get(), out.data(), int(scalarSize)) != int(scalarSize))
        return ossl::lastError("private scalar too long");
    return out;
}

Result<ossl::PKey> privateKeyFromScalar(std::span<const std::uint8_t> scalar)
{
    if (scalar.size() != scalarSize)
        return PlatformError{QStringLiteral("invalid P-256 private key length")};
    // Both numbers are read big-endian. A 32-byte scalar equal to groupOrder compares equal and is
    // refused below, as is an all-zero one.
    ossl::BigNum d(BN_bin2bn(scalar.data(), int(scalar.size()), nullptr));
    ossl::BigNum n(BN_bin2bn(groupOrder.data(), int(groupOrder.size()), nullptr));
    if (!d || !n)
        return ossl::lastError("out of memory");
    if (BN_is_zero(d.get()) || BN_cmp(d.get(), n.get()) >= 0)
        return PlatformError{QStringLiteral("invalid P-256 private key")};

    // The import wants the public point beside the scalar: Q = d·G.
    ossl::EcGroup group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    ossl::BnCtx bnCtx(BN_CTX_new());
    ossl::EcPoint q(group ? EC_POINT_new(group.get()) : nullptr);
    // 65 bytes: the 0x04 prefix, then X and Y at 32 bytes each. point2oct returns the length it
    // wrote, and any other length counts as failure.
    Point point{};
    if (!group || !bnCtx || !q || EC_POINT_mul(group.get(), q.get(), d.get(), nullptr, nullptr, bnCtx.get()) != 1
        || EC_POINT_point2oct(group.get(), q.get(), POINT_CONVERSION_UNCOMPRESSED, point.data(), point.size(), bnCtx.get()) != point.size())
        return ossl::lastError("invalid P-256 private key");

    ossl::ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0) != 1
        || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()) != 1
        || OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
        return ossl::lastError("out of memory");
    // Copies the group name, d and the point into one block owned by Params. The builder can go
    // after this.
    ossl::Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params)
        return ossl::lastError("out of memory");
    // KEYPAIR imports the scalar and the point together, so the key can both sign and hand out its
    // public half.
    return keyFromParams(params.get(), EVP_PKEY_KEYPAIR);
}

QByteArray publicKeyDer(const EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    // Given a null output pointer, i2d allocates the buffer itself. A failure returns an empty
    // array, which callers must read as no key.
    const int length = i2d_PUBKEY(const_cast<EVP_PKEY *>(key), &der);
    if (length <= 0)
        return {};
    ossl::Bytes owner(der);
    return QByteArray(reinterpret_cast<const char *>(der), length);
}

Result<ossl::PKey> publicKeyFromDer(const QByteArray &der)
{
    // d2i moves the cursor past what it consumed, so comparing it with end below detects trailing
    // bytes.
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    const auto *end = cursor + der.size();
    ossl::PKey key(d2i_PUBKEY(nullptr, &cursor, long(der.size())));
    if (!key)
        return ossl::lastError("not a DER public key");
    // Bytes after the key would let two different key texts name one key.
    if (cursor != end)
        return PlatformError{QStringLiteral("trailing bytes after the DER public key")};
    // d2i_PUBKEY takes keys of any algorithm and curve, so the curve is checked separately.
    if (!isP256(key.get()))
        return PlatformError{QStringLiteral("not a P-256 public key")};
    return key;
}

Point publicPoint(const EVP_PKEY *key)
{
    Point point{};
    std::size_t length = 0;
    // A key without a 65-byte public point gives all zeros, whose first byte is not the 0x04 that
    // starts an uncompressed point.
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &length) != 1 || length != point.size())
        point.fill(0);
    return point;
}

// The fixed span extent makes the 65-byte length a compile-time rule. Only the group and the point
// are pushed, for a public-only import.
Result<ossl::PKey> publicKeyFromPoint(std::span<const std::uint8_t, pointSize> point)
{
    ossl::ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0) != 1
        || OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
        return ossl::lastError("out of memory");
    ossl::Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params)
        return ossl::lastError("out of memory");
    return keyFromParams(params.get(), EVP_PKEY_PUBLIC_KEY);
}

namespace {

/** r ‖ s out of the DER form the library gives. */
Result<Signature> fromDer(const unsigned char *der, std::size_t length)
{
    // A copy of the pointer, because d2i advances it.
    const unsigned char *cursor = der;
    ossl::EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &cursor, long(length)));
    if (!sig)
        return ossl::lastError("signing failed");
    Signature out{};
    // DER drops leading zero bytes, so an r that encodes in 31 bytes is padded back to 32 here.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out.data(), 32) != 32 || BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out.data() + 32, 32) != 32)
        return ossl::lastError("signing failed");
    return out;
}

} // namespace

Result<ossl::PKeyCtx> prepareSigner(const EVP_PKEY *privateKey)
{
    // No digest is set on this context, so it signs the bytes it is given as they are. That is why
    // the prepared sign hashes the message first.
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY *>(privateKey), nullptr));
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1)
        return ossl::lastError("signing failed");
    return ctx;
}

Result<Signature> sign(const EVP_PKEY_CTX *prepared, QByteArrayView message)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char *>(message.data()), std::size_t(message.size()), digest.data());
    // The copy is this call's own: the prepared context is only read, whichever thread signs.
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_dup(const_cast<EVP_PKEY_CTX *>(prepared)));
    std::array<unsigned char, 80> der{}; // the longest DER form of a P-256 signature is 72 bytes
    // In-out: the room available on entry, the length actually written on return.
    std::size_t length = der.size();
    if (!ctx || EVP_PKEY_sign(ctx.get(), der.data(), &length, digest.data(), digest.size()) != 1)
        return ossl::lastError("signing failed");
    return fromDer(der.data(), length);
}

// Asks for the length in two passes. The first call, with no buffer, gives the longest possible
// form. The second writes the signature and lowers length to its real size.
Result<Signature> sign(const EVP_PKEY *privateKey, QByteArrayView message)
{
    ossl::MdCtx ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, const_cast<EVP_PKEY *>(privateKey)) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(message.data()), std::size_t(message.size())) != 1)
        return ossl::lastError("signing failed");
    std::vector<unsigned char> der(length);
    if (EVP_DigestSign(ctx.get(), der.data(), &length, reinterpret_cast<const unsigned char *>(message.data()), std::size_t(message.size())) != 1)
        return ossl::lastError("signing failed");

    return fromDer(der.data(), length);
}

bool verify(const EVP_PKEY *publicKey, QByteArrayView message, const Signature &signature)
{
    ossl::EcdsaSig sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On failure they are freed
    // here, and BN_free of null does nothing.
    BIGNUM *r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM *s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char *der = nullptr;
    // DigestVerify wants the DER form, so r ‖ s is encoded back into it.
    const int length = i2d_ECDSA_SIG(sig.get(), &der);
    if (length <= 0)
        return false;
    ossl::Bytes derOwner(der);
    ossl::MdCtx ctx(EVP_MD_CTX_new());
    const bool good = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, const_cast<EVP_PKEY *>(publicKey)) == 1
        && EVP_DigestVerify(ctx.get(), der, std::size_t(length), reinterpret_cast<const unsigned char *>(message.data()), std::size_t(message.size())) == 1;
    // A signature that does not verify leaves entries on the queue. Clearing them stops a later
    // lastError from reporting them as its own.
    ERR_clear_error();
    return good;
}

Result<SecretBytes> agree(const EVP_PKEY *privateKey, const EVP_PKEY *peerPublic)
{
    ossl::PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY *>(privateKey), nullptr));
    std::size_t length = 0;
    // The first derive, with no buffer, reports the shared secret's length. The second writes it
    // and may lower length.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), const_cast<EVP_PKEY *>(peerPublic)) != 1
        || EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1)
        return ossl::lastError("key agreement failed");
    SecretBytes shared(length);
    if (EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1)
        return ossl::lastError("key agreement failed");
    // When fewer bytes were written than reserved, only the first length bytes are returned.
    if (length != shared.size())
        return SecretBytes(shared.first(length));
    return shared;
}

} // namespace p256
