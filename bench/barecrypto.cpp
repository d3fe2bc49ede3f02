// SPDX-License-Identifier: MIT
#include "barecrypto.h"

#include "platform/openssl.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <vector>

// Any failing step (derive set-up, ECDH or HKDF) returns false at once, and `key` is then not to
// be used. Sealing and opening call this with the two sides of the same key pair, so both reach
// the same 32 bytes.
bool bareBoxKey(EVP_PKEY *own, EVP_PKEY *peer, std::array<unsigned char, 32> &key)
{
    ossl::PKeyCtx derive(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    // A P-256 ECDH secret is 32 bytes; the derive call writes the length it actually used back
    // into `sharedSize`.
    unsigned char shared[32];
    std::size_t sharedSize = sizeof shared;
    if (EVP_PKEY_derive_init(derive.get()) != 1 || EVP_PKEY_derive_set_peer(derive.get(), peer) != 1
        || EVP_PKEY_derive(derive.get(), shared, &sharedSize) != 1)
        return false;

    ossl::Kdf hkdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    ossl::KdfCtx kdf(EVP_KDF_CTX_new(hkdf.get()));
    // The salt is 32 zero bytes on both sides: nothing about it travels in the box.
    unsigned char salt[32] = {};
    char label[] = "orbin-box-1";
    // `sizeof label - 1` leaves out the terminating zero, so the HKDF info is the 11 bytes of
    // "orbin-box-1".
    OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared, sharedSize),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt, sizeof salt),
                               OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, label, sizeof label - 1), OSSL_PARAM_construct_end()};
    return EVP_KDF_derive(kdf.get(), key.data(), key.size(), parameters) == 1;
}

ossl::PKey readDer(const QByteArray &der)
{
    // d2i_PUBKEY moves `cursor` forward as it reads; on bytes that are not a public key it gives
    // null, which the wrapper holds as empty.
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    return ossl::PKey(d2i_PUBKEY(nullptr, &cursor, long(der.size())));
}

bool bareSeal(EVP_PKEY *member, const QByteArray &plain)
{
    // A fresh key is made for every box, and only its public point goes into the box.
    ossl::PKey oneTime(EVP_EC_gen("P-256"));
    if (!member || !oneTime)
        return false;

    std::array<unsigned char, 32> key;
    if (!bareBoxKey(oneTime.get(), member, key))
        return false;

    // Box layout: a 65-byte uncompressed point, a 12-byte nonce, the ciphertext, then a 16-byte
    // tag. For example, a 10-byte text gives 65 + 12 + 10 + 16 = 103 bytes.
    std::vector<unsigned char> box(std::size_t(65 + 12 + plain.size() + 16));
    std::size_t pointSize = 0;
    if (EVP_PKEY_get_octet_string_param(oneTime.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, box.data(), 65, &pointSize) != 1
        || RAND_bytes(box.data() + 65, 12) != 1)
        return false;
    ossl::CipherCtx cipher(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    const auto *plainBytes = reinterpret_cast<const unsigned char *>(plain.constData());
    // GCM ciphertext is as long as the text, so the tag goes at 77 + plain.size(). The box is
    // dropped afterwards; only the work done and whether it succeeded count.
    return EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), box.data() + 65) == 1
           && EVP_EncryptUpdate(cipher.get(), box.data() + 77, &written, plainBytes, int(plain.size())) == 1
           && EVP_EncryptFinal_ex(cipher.get(), box.data() + 77 + written, &last) == 1
           && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, 16, box.data() + 77 + plain.size()) == 1;
}

bool bareSign(EVP_PKEY *key, const QByteArray &text)
{
    ossl::MdCtx context(EVP_MD_CTX_new());
    // 80 bytes is room enough for a DER-encoded P-256 ECDSA signature.
    unsigned char signature[80];
    std::size_t size = sizeof signature;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    return EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1
           && EVP_DigestSign(context.get(), signature, &size, bytes, std::size_t(text.size())) == 1;
}

bool bareOpen(EVP_PKEY *own, const QByteArray &box)
{
    // 93 bytes is the smallest possible box: a point, a nonce and a tag around an empty text.
    if (box.size() < 65 + 12 + 16)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(box.constData());
    // For example, a 120-byte box holds 120 - 93 = 27 bytes of text.
    const std::size_t textSize = std::size_t(box.size()) - 65 - 12 - 16;

    // The box's first 65 bytes are read as the sender's one-time point on P-256.
    OSSL_PARAM pointParams[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>("prime256v1"), 0),
                                OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<unsigned char *>(bytes), 65),
                                OSSL_PARAM_construct_end()};
    ossl::PKeyCtx fromData(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *rawSender = nullptr;
    if (EVP_PKEY_fromdata_init(fromData.get()) != 1 || EVP_PKEY_fromdata(fromData.get(), &rawSender, EVP_PKEY_PUBLIC_KEY, pointParams) != 1)
        return false;
    ossl::PKey sender(rawSender);

    std::array<unsigned char, 32> key;
    if (!bareBoxKey(own, sender.get(), key))
        return false;

    ossl::CipherCtx cipher(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> plain(textSize + 16);
    int written = 0;
    int last = 0;
    return EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes + 65) == 1
           && EVP_DecryptUpdate(cipher.get(), plain.data(), &written, bytes + 77, int(textSize)) == 1
           && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char *>(bytes + 77 + textSize)) == 1
           && EVP_DecryptFinal_ex(cipher.get(), plain.data() + written, &last) == 1;
}
