// SPDX-License-Identifier: MIT
#include "hkdf.h"

#include "openssl.h"

// OpenSSL's HKDF is fetched and set up afresh on every call, in its default extract-then-expand
// mode. A failed fetch leaves the context null as well, so the one check below covers both
// failures.
Result<SecretBytes> hkdfSha256(std::span<const std::uint8_t> inputKey, std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> info, std::size_t length)
{
    ossl::Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    ossl::KdfCtx ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        return ossl::lastError("HKDF unavailable");
    // The name sits in a mutable local array because the param constructor takes a plain char
    // pointer. Length 0 lets the library measure the string itself.
    char digest[] = "SHA256";
    // OSSL_PARAM wants mutable pointers; the library only reads them.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t *>(inputKey.data()), inputKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t *>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t *>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    // The output is sized before deriving. HKDF over SHA-256 yields at most 255 × 32 = 8160 bytes,
    // so asking for more makes the derive fail.
    SecretBytes out(length);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
        return ossl::lastError("HKDF failed");
    return out;
}
