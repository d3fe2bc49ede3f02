// SPDX-License-Identifier: MIT
#pragma once

#include "platform/securestore.h"

#include <QString>

#include <optional>

namespace account {
inline const QString vault = QStringLiteral("orbin.phone.vault");
inline const QString link = QStringLiteral("orbin.phone.link");
} // namespace account

/** The phone's items in the secure store, all under the service "orbin.phone". */
class SecureItems
{
public:
    explicit SecureItems(SecureStore &store) : m_store(store) {}

    /** None when the item is missing, unreadable or not UTF-8. */
    std::optional<QString> readSecureItem(const QString &account);
    /** Update-or-add. */
    bool writeSecureItem(const QString &account, const QString &text);
    void deleteSecureItem(const QString &account);

    /**
     * The same item as its UTF-8 bytes, with the same rule (none when missing,
     * unreadable or not UTF-8), and written from bytes: the vault record is
     * megabytes of base64, and a text copy of it would cost twice that; read
     * where it lies when the store can map it.
     */
    std::optional<StoredBytes> readSecureBytes(const QString &account);
    bool writeSecureBytes(const QString &account, const QByteArray &utf8);

private:
    SecureStore &m_store;
};
