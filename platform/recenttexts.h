// SPDX-License-Identifier: MIT
#pragma once

#include "platform/utf8text.h"

#include <QString>

#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <string_view>

/**
 * The last few short texts of one column, handed out again instead of
 * made anew: a household's names repeat row after row, and a QString
 * shared is one allocation (and one free) fewer.
 */
class RecentTexts
{
public:
    static constexpr std::size_t longest = 32;

    ~RecentTexts()
    {
        for (Entry &entry : m_entries)
            OPENSSL_cleanse(entry.bytes, sizeof entry.bytes);
    }

    QString text(std::string_view bytes)
    {
        if (bytes.size() > longest)
            return utf8Text(bytes);
        for (const Entry &entry : m_entries)
            if (entry.size == bytes.size() && !entry.text.isNull() && std::memcmp(entry.bytes, bytes.data(), bytes.size()) == 0)
                return entry.text;
        Entry &entry = m_entries[m_next++ % m_entries.size()];
        std::memcpy(entry.bytes, bytes.data(), bytes.size());
        entry.size = bytes.size();
        entry.text = utf8Text(bytes);
        return entry.text;
    }

private:
    struct Entry {
        char bytes[longest];
        std::size_t size = 0;
        QString text;
    };
    std::array<Entry, 4> m_entries;
    std::size_t m_next = 0;
};
