// SPDX-License-Identifier: MIT
#include "vaultrecord.h"

#include "platform/asciiscan.h"

#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** A string's bytes between its quotes, and whether it holds escapes. */
struct StringSpan {
    QByteArrayView bytes;
    bool escaped = false;
};

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    void skipSpace()
    {
        while (m_at != m_end && isSpace(*m_at))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }
    bool peek(char c)
    {
        skipSpace();
        return m_at != m_end && *m_at == c;
    }

    /** A string starting at the next quote; none when it is not one this scan vouches for. */
    std::optional<StringSpan> string()
    {
        if (!take('"'))
            return std::nullopt;
        const char *start = m_at;
        // The quick way for the long base64 strings: the closing quote and
        // any backslash before it are found by the library's vectorised search.
        const void *quote = std::memchr(m_at, '"', std::size_t(m_end - m_at));
        if (!quote)
            return std::nullopt;
        const char *close = static_cast<const char *>(quote);
        if (!std::memchr(start, '\\', std::size_t(close - start))) {
            m_at = close + 1;
            return StringSpan{QByteArrayView(start, close - start), false};
        }
        // Escapes: byte by byte. Control bytes are let through, as the JSON
        // reader of this Qt lets them through.
        for (m_at = start; m_at != m_end; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return StringSpan{QByteArrayView(start, m_at - 1 - start), true};
            }
            if (c != '\\')
                continue;
            if (++m_at == m_end)
                return std::nullopt;
            switch (*m_at) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                break;
            case 'u': {
                if (m_end - m_at < 5 || !isHex(m_at[1]) || !isHex(m_at[2]) || !isHex(m_at[3]) || !isHex(m_at[4]))
                    return std::nullopt;
                // Surrogates are left to the JSON reader's own rules.
                const bool surrogate = (m_at[1] == 'd' || m_at[1] == 'D') && !(m_at[2] >= '0' && m_at[2] <= '7');
                if (surrogate)
                    return std::nullopt;
                m_at += 4;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    const char *m_at;
    const char *m_end;
};

} // namespace

std::optional<VaultRecordScan> scanVaultRecord(QByteArrayView record)
{
    Scanner scan(record);
    if (!scan.take('{'))
        return std::nullopt;
    VaultRecordScan found;
    bool seenSalt = false, seenCheck = false, seenBox = false;
    if (!scan.peek('}')) {
        do {
            const auto key = scan.string();
            if (!key || !scan.take(':'))
                return std::nullopt;
            const auto value = scan.string();
            if (!value)
                return std::nullopt;
            // A key written with escapes, or beyond ASCII (the JSON reader drops a
            // byte-order mark that opens a text), could still name "box": the JSON
            // reader decides.
            if (key->escaped || asciiscan::orOfBytes(key->bytes) >= 0x80)
                return std::nullopt;
            const std::optional<QByteArrayView> plain = value->escaped ? std::nullopt : std::optional(value->bytes);
            auto keep = [&plain](bool &seen, std::optional<QByteArrayView> &slot) {
                slot = seen ? std::nullopt : plain;
                seen = true;
            };
            if (key->bytes == "salt")
                keep(seenSalt, found.salt);
            else if (key->bytes == "check")
                keep(seenCheck, found.check);
            else if (key->bytes == "box")
                keep(seenBox, found.box);
        } while (scan.take(','));
    }
    if (!scan.take('}') || !scan.atEnd())
        return std::nullopt;
    found.hasBox = seenBox;
    return found;
}
