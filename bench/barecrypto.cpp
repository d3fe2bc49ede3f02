// SPDX-License-Identifier: MIT
#include "barecrypto.h"

#include "platform/openssl.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

bool bareBoxKey(EVP_PKEY *own, EVP_PKEY *peer, std::array<unsigned char, 32> &key)
{
    ossl::PKeyCtx derive(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    unsigned char shared[32];
    std::size_t sharedSize = sizeof shared;
    if (EVP_PKEY_derive_init(derive.get()) != 1 || EVP_PKEY_derive_set_peer(derive.get(), peer) != 1
        || EVP_PKEY_derive(derive.get(), shared, &sharedSize) != 1)
        return false;

    ossl::Kdf hkdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    ossl::KdfCtx kdf(EVP_KDF_CTX_new(hkdf.get()));
    unsigned char salt[32] = {};
    char label[] = "orbin-box-1";
    OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared, sharedSize),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt, sizeof salt),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, label, sizeof label - 1), OSSL_PARAM_construct_end()};
    return EVP_KDF_derive(kdf.get(), key.data(), key.size(), parameters) == 1;
}
