// SPDX-License-Identifier: MIT
// The low-level SHA-256 interface is deprecated in OpenSSL 3 but still
// shipped; it is the only one that exposes the compression function, which
// is what makes each iteration cheap.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace {

constexpr std::size_t blockSize = 64;
constexpr std::size_t digestSize = 32;

/** SHA-256 states after absorbing the HMAC key XOR ipad and XOR opad. */
struct HmacStates {
    SHA256_CTX inner;
    SHA256_CTX outer;
    ~HmacStates() { OPENSSL_cleanse(this, sizeof *this); }
};

void prepareStates(QByteArrayView password, HmacStates &states)
{
    std::array<std::uint8_t, blockSize> key{};
    if (std::size_t(password.size()) > blockSize) {
        SHA256(reinterpret_cast<const unsigned char *>(password.data()), std::size_t(password.size()), key.data());
    } else if (!password.isEmpty()) {
        std::memcpy(key.data(), password.data(), std::size_t(password.size()));
    }
    std::array<std::uint8_t, blockSize> pad;
    for (std::size_t i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA256_Init(&states.inner);
    SHA256_Update(&states.inner, pad.data(), blockSize);
    for (std::size_t i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&states.outer);
    SHA256_Update(&states.outer, pad.data(), blockSize);
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(pad.data(), pad.size());
}

/**
 * A 64-byte block holding a 32-byte digest followed by SHA-256 padding for a
 * message of 96 bytes (one key block plus the digest): the whole input of one
 * compression in an HMAC over a 32-byte message.
 */
struct PaddedDigest {
    std::array<std::uint8_t, blockSize> block{};
    PaddedDigest()
    {
        block[digestSize] = 0x80;
        const std::uint64_t bits = (blockSize + digestSize) * 8;
        for (int i = 0; i < 8; ++i)
            block[blockSize - 1 - i] = std::uint8_t(bits >> (8 * i));
    }
    ~PaddedDigest() { OPENSSL_cleanse(block.data(), block.size()); }
};

void storeState(const SHA256_CTX &ctx, std::uint8_t *out)
{
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = std::uint8_t(ctx.h[i] >> 24);
        out[4 * i + 1] = std::uint8_t(ctx.h[i] >> 16);
        out[4 * i + 2] = std::uint8_t(ctx.h[i] >> 8);
        out[4 * i + 3] = std::uint8_t(ctx.h[i]);
    }
}

/** U := HMAC(password, U) for a 32-byte U held in `padded`, two compressions. */
void hmacOfDigest(const HmacStates &states, PaddedDigest &padded, SHA256_CTX &work)
{
    work = states.inner;
    SHA256_Transform(&work, padded.block.data());
    storeState(work, padded.block.data());
    work = states.outer;
    SHA256_Transform(&work, padded.block.data());
    storeState(work, padded.block.data());
}

/** Block i of the output: U1 = HMAC(P, S ‖ INT(i)), then XOR of U1 … Uc. */
void deriveBlock(const HmacStates &states, QByteArrayView salt, std::uint32_t index, std::uint32_t iterations, std::uint8_t *out)
{
    SHA256_CTX work = states.inner;
    const std::uint8_t counter[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16), std::uint8_t(index >> 8), std::uint8_t(index)};
    SHA256_Update(&work, salt.data(), std::size_t(salt.size()));
    SHA256_Update(&work, counter, sizeof counter);
    PaddedDigest padded;
    SHA256_Final(padded.block.data(), &work);
    work = states.outer;
    SHA256_Update(&work, padded.block.data(), digestSize);
    SHA256_Final(padded.block.data(), &work);

    std::array<std::uint8_t, digestSize> sum;
    std::memcpy(sum.data(), padded.block.data(), digestSize);
    for (std::uint32_t i = 1; i < iterations; ++i) {
        hmacOfDigest(states, padded, work);
        for (std::size_t j = 0; j < digestSize; ++j)
            sum[j] ^= padded.block[j];
    }
    std::memcpy(out, sum.data(), digestSize);
    OPENSSL_cleanse(sum.data(), sum.size());
    OPENSSL_cleanse(&work, sizeof work);
}

} // namespace

Result<SecretBytes> pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, std::uint32_t iterations, std::size_t length)
{
    if (iterations == 0 || length == 0)
        return PlatformError{QStringLiteral("PBKDF2 needs at least one iteration and one byte")};
    HmacStates states;
    prepareStates(password, states);
    const std::size_t blocks = (length + digestSize - 1) / digestSize;
    SecretBytes whole(blocks * digestSize);
    for (std::size_t b = 0; b < blocks; ++b)
        deriveBlock(states, salt, std::uint32_t(b + 1), iterations, whole.data() + b * digestSize);
    return SecretBytes(whole.first(length));
}
