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

private:
    SecureStore &m_store;
};
