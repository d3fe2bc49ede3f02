// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "copy/secureitems.h"
#include "platform/error.h"
#include "platform/legacypreferences.h"
#include "platform/randomsource.h"
#include "platform/secretbytes.h"

namespace vaultText {
inline const QString notSetUp = QStringLiteral("This phone has not been set up.");
inline const QString wrongPasscode = QStringLiteral("That passcode does not open this phone.");
inline const QString cannotOpen = QStringLiteral("This phone could not open its copy.");
inline const QString cannotLock = QStringLiteral("This phone could not lock its copy.");
} // namespace vaultText

/** 64 bytes: the box key (0–31) and the check value (32–63). */
Result<SecretBytes> deriveVaultKey(const QString &passcode, QByteArrayView salt);

/**
 * The copy sealed under the passcode in the secure item "orbin.phone.vault",
 * as {"salt", "check", "box"}. Every call may run on any thread; two seals
 * at once each write a whole record, and their order is the caller's concern.
 */
class Vault
{
public:
    Vault(SecureStore &store, LegacyPreferences &preferences, RandomSource &random = systemRandom());

    bool isSetUp();
    Result<Pocket> openVault(const QString &passcode);
    Result<void> sealVault(const QString &passcode, const Pocket &pocket);

    /** Moves data of older builds out of the plain preferences. */
    void migrateLegacyStore();
    void removeLegacyPreferences();

    SecureItems &items() { return m_items; }

private:
    /** The migration, then the record's bytes as they stand after it. */
    std::optional<StoredBytes> migrateAndReadRecord();

    SecureItems m_items;
    LegacyPreferences &m_preferences;
    RandomSource &m_random;
};
