// SPDX-License-Identifier: MIT
#pragma once

#include <openssl/crypto.h>

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/** Bytes of a key or passcode: wiped when they go out of scope. */
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : m_bytes(size) {}
    SecretBytes(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}
    // Copies the array's bytes into a new vector; an empty array gives an empty SecretBytes.
    static SecretBytes fromByteArray(const QByteArray &bytes)
    {
        return SecretBytes(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    }
    // A fresh copy has no earlier bytes to wipe, so the member-wise copy serves; only assignment
    // below must clear what it replaces.
    SecretBytes(const SecretBytes &) = default;
    SecretBytes &operator=(const SecretBytes &other)
    {
        if (this != &other) {
            // The old bytes are cleansed before the vector reuses or frees their buffer, so no
            // earlier secret lingers there, whatever the new size.
            wipe();
            m_bytes = other.m_bytes;
        }
        return *this;
    }
    // The moved-from vector is empty afterwards, so its destructor has nothing to wipe.
    SecretBytes(SecretBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) {}
    SecretBytes &operator=(SecretBytes &&other) noexcept
    {
        if (this != &other) {
            // The current buffer is released by the move, so it is cleansed first.
            wipe();
            m_bytes = std::move(other.m_bytes);
        }
        return *this;
    }
    ~SecretBytes() { wipe(); }

    std::uint8_t *data() { return m_bytes.data(); }
    const std::uint8_t *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    std::span<const std::uint8_t> span() const { return m_bytes; }
    // first and subspan keep std::span's rules: asking past the size is undefined, not clamped.
    std::span<const std::uint8_t> first(std::size_t n) const { return span().first(n); }
    std::span<const std::uint8_t> subspan(std::size_t offset, std::size_t n) const { return span().subspan(offset, n); }
    bool operator==(const SecretBytes &other) const { return m_bytes == other.m_bytes; }

private:
    void wipe()
    {
        // Skipped when empty, where data() may be null.
        if (!m_bytes.empty())
            OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    }
    std::vector<std::uint8_t> m_bytes;
};

/** Views a QByteArray as bytes without copying. */
inline std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    // Valid only while the QByteArray lives unchanged.
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

inline QByteArray toByteArray(std::span<const std::uint8_t> bytes)
{
    // The result is an ordinary QByteArray, outside SecretBytes' wiping.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}
