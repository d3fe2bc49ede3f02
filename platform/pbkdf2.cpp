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
constexpr std::size_t stateWords = 8;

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

void storeWords(const std::uint32_t *words, std::uint8_t *out)
{
    for (std::size_t i = 0; i < stateWords; ++i) {
        out[4 * i] = std::uint8_t(words[i] >> 24);
        out[4 * i + 1] = std::uint8_t(words[i] >> 16);
        out[4 * i + 2] = std::uint8_t(words[i] >> 8);
        out[4 * i + 3] = std::uint8_t(words[i]);
    }
}

void loadWords(const std::uint8_t *in, std::uint32_t *words)
{
    for (std::size_t i = 0; i < stateWords; ++i)
        words[i] = std::uint32_t(in[4 * i]) << 24 | std::uint32_t(in[4 * i + 1]) << 16 | std::uint32_t(in[4 * i + 2]) << 8 | in[4 * i + 3];
}

/**
 * One output block's chain: U (as the start of a padded 64-byte block, so that
 * an HMAC over it is exactly two compressions) and the XOR of all U so far,
 * kept as state words so each iteration skips a byte-order round trip.
 */
struct Chain {
    std::array<std::uint8_t, blockSize> block{};
    std::array<std::uint32_t, stateWords> sum{};
    SHA256_CTX work;

    Chain()
    {
        // The message hashed by the outer compression is one key block plus a digest: 96 bytes.
        block[digestSize] = 0x80;
        const std::uint64_t bits = (blockSize + digestSize) * 8;
        for (int i = 0; i < 8; ++i)
            block[blockSize - 1 - std::size_t(i)] = std::uint8_t(bits >> (8 * i));
    }
    ~Chain() { OPENSSL_cleanse(this, sizeof *this); }

    /** U1 = HMAC(P, S ‖ INT(index)). */
    void start(const HmacStates &states, QByteArrayView salt, std::uint32_t index)
    {
        const std::uint8_t counter[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16), std::uint8_t(index >> 8), std::uint8_t(index)};
        work = states.inner;
        SHA256_Update(&work, salt.data(), std::size_t(salt.size()));
        SHA256_Update(&work, counter, sizeof counter);
        SHA256_Final(block.data(), &work);
        work = states.outer;
        SHA256_Update(&work, block.data(), digestSize);
        SHA256_Final(block.data(), &work);
        loadWords(block.data(), sum.data());
    }

    void compressFrom(const SHA256_CTX &state)
    {
        std::memcpy(work.h, state.h, sizeof work.h);
        SHA256_Transform(&work, block.data());
        storeWords(work.h, block.data());
    }

    void addToSum()
    {
        for (std::size_t i = 0; i < stateWords; ++i)
            sum[i] ^= work.h[i];
    }

    void finish(std::uint8_t *out, std::size_t length) const
    {
        std::array<std::uint8_t, digestSize> bytes;
        storeWords(sum.data(), bytes.data());
        std::memcpy(out, bytes.data(), length);
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

/**
 * Runs up to two chains together. Consecutive compressions then belong to
 * independent chains, so the processor can overlap one's tail with the
 * other's head instead of waiting on a single dependency chain; the vault's
 * 64 bytes are exactly two chains.
 */
template<std::size_t N>
void runChains(const HmacStates &states, std::array<Chain, N> &chains, std::uint32_t iterations)
{
    for (std::uint32_t i = 1; i < iterations; ++i) {
        for (Chain &chain : chains)
            chain.compressFrom(states.inner);
        for (Chain &chain : chains) {
            chain.compressFrom(states.outer);
            chain.addToSum();
        }
    }
}

} // namespace

Result<SecretBytes> pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, std::uint32_t iterations, std::size_t length)
{
    if (iterations == 0 || length == 0)
        return PlatformError{QStringLiteral("PBKDF2 needs at least one iteration and one byte")};
    HmacStates states;
    prepareStates(password, states);
    SecretBytes out(length);
    std::size_t done = 0;
    std::uint32_t index = 1;
    while (done < length) {
        const std::size_t remaining = length - done;
        if (remaining > digestSize) {
            std::array<Chain, 2> pair;
            pair[0].start(states, salt, index);
            pair[1].start(states, salt, index + 1);
            runChains(states, pair, iterations);
            pair[0].finish(out.data() + done, digestSize);
            pair[1].finish(out.data() + done + digestSize, std::min(remaining - digestSize, digestSize));
            done += std::min(remaining, 2 * digestSize);
            index += 2;
        } else {
            std::array<Chain, 1> single;
            single[0].start(states, salt, index);
            runChains(states, single, iterations);
            single[0].finish(out.data() + done, remaining);
            done = length;
        }
    }
    return out;
}
