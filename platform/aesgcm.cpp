// SPDX-License-Identifier: MIT
#include "aesgcm.h"

#include "openssl.h"

#include <climits>

namespace aesgcm {

namespace {

// OpenSSL takes unsigned char pointers; this views the same bytes without copying.
auto *bytes(QByteArrayView view) { return reinterpret_cast<const unsigned char *>(view.data()); }

} // namespace

Result<Sealed> seal(std::span<const std::uint8_t, keySize> key, const Nonce &nonce, QByteArrayView plaintext)
{
    // OpenSSL takes lengths as int, so sizes near INT_MAX are refused before the int casts below.
    if (plaintext.size() > INT_MAX - 16)
        return PlatformError{QStringLiteral("text too long to seal")};
    ossl::CipherCtx ctx(EVP_CIPHER_CTX_new());
    Sealed out;
    // GCM adds no padding, so the ciphertext is as long as the plaintext and the final step writes
    // nothing past it.
    out.ciphertext.resize(plaintext.size());
    int written = 0;
    int finalWritten = 0;
    auto *cipher = reinterpret_cast<unsigned char *>(out.ciphertext.data());
    // The steps run in order and stop at the first failure, a null context included. The tag
    // exists only after the final step.
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1
        || EVP_EncryptUpdate(ctx.get(), cipher, &written, bytes(plaintext), int(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), cipher + written, &finalWritten) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), out.tag.data()) != 1)
        return ossl::lastError("sealing failed");
    return out;
}

Result<QByteArray> open(std::span<const std::uint8_t, keySize> key, std::span<const std::uint8_t, nonceSize> nonce,
                        QByteArrayView ciphertext, std::span<const std::uint8_t, tagSize> tag)
{
    if (ciphertext.size() > INT_MAX - 16)
        return PlatformError{QStringLiteral("sealed text too long")};
    ossl::CipherCtx ctx(EVP_CIPHER_CTX_new());
    // Room behind the text: the copy's JSON parser reads ahead of its end in
    // blocks, and with the room it parses the opened copy where it lies.
    QByteArray plain;
    plain.reserve(ciphertext.size() + spareAfterOpened);
    plain.resize(ciphertext.size());
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int written = 0;
    int finalWritten = 0;
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1
        || EVP_DecryptUpdate(ctx.get(), out, &written, bytes(ciphertext), int(ciphertext.size())) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), const_cast<std::uint8_t *>(tag.data())) != 1)
        return ossl::lastError("opening failed");
    // A failed final step is taken as a tag mismatch. The library's error queue is emptied so the
    // error does not linger, and the opened bytes are discarded.
    if (EVP_DecryptFinal_ex(ctx.get(), out + written, &finalWritten) != 1) {
        ERR_clear_error();
        return PlatformError{QStringLiteral("authentication failed: the sealed bytes do not match their tag")};
    }
    return plain;
}

} // namespace aesgcm
