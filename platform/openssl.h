// SPDX-License-Identifier: MIT
#pragma once

// One owning alias per OpenSSL type, so no object outlives its scope unfreed.

#include "error.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>

#include <memory>

namespace ossl {

// The deleter is templated on the free function itself, so it holds no state. Each alias below
// stays the size of a plain pointer, and one template serves every OpenSSL type.
template<auto freeFn>
struct Free {
    template<typename T>
    void operator()(T *p) const { freeFn(p); }
};

using PKey = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Free<EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Free<EVP_CIPHER_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Free<EVP_MD_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Free<EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Free<EVP_KDF_CTX_free>>;
using BigNum = std::unique_ptr<BIGNUM, Free<BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Free<BN_CTX_free>>;
using EcGroup = std::unique_ptr<EC_GROUP, Free<EC_GROUP_free>>;
using EcPoint = std::unique_ptr<EC_POINT, Free<EC_POINT_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, Free<ECDSA_SIG_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Free<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Free<OSSL_PARAM_free>>;
using Bytes = std::unique_ptr<unsigned char, Free<[](unsigned char *p) { OPENSSL_free(p); }>>;

/** The library's description of its most recent failure; drains the thread's error queue. */
inline PlatformError lastError(const char *fallback)
{
    // Takes the first queued code and clears the rest, so leftovers from this failure never turn
    // up in a later report.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    // An empty queue, as when a check fails before the library is called, gives the caller's own
    // text.
    if (code == 0)
        return PlatformError{QString::fromUtf8(fallback)};
    // ERR_error_string_n cuts the text to fit and always terminates it, so 256 only caps its
    // length.
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return PlatformError{QString::fromUtf8(text)};
}

} // namespace ossl
