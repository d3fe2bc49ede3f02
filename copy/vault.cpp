// SPDX-License-Identifier: MIT
#include "vault.h"

#include "copy/pocketform.h"
#include "platform/aesgcm.h"
#include "platform/base64.h"
#include "platform/pbkdf2.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr std::uint32_t vaultIterations = 310'000;
constexpr std::size_t derivedSize = 64;
constexpr std::size_t saltSize = 16;
constexpr qsizetype smallestBox = qsizetype(aesgcm::nonceSize + aesgcm::tagSize);

namespace legacy {
const QString vault = QStringLiteral("orbin.phone.vault");
const QString link = QStringLiteral("orbin.device.link");
const QString door = QStringLiteral("orbin.door.home");
const QString name = QStringLiteral("orbin.device.name");
} // namespace legacy

std::span<const std::uint8_t, 32> boxKeyOf(const SecretBytes &material)
{
    return material.first(32).first<32>();
}

QString checkOf(const SecretBytes &material)
{
    return encodeBase64(toByteArray(material.subspan(32, 32)));
}

struct VaultRecord {
    QByteArray salt;
    QString check;
    QByteArray box;
};

Result<VaultRecord> readRecord(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return PlatformError{parseError.errorString()};
    if (!document.isObject())
        return OrbinError{vaultText::notSetUp};
    const QJsonObject object = document.object();
    const QJsonValue salt = object.value(u"salt");
    const QJsonValue check = object.value(u"check");
    const QJsonValue box = object.value(u"box");
    if (!salt.isString() || !check.isString() || !box.isString())
        return OrbinError{vaultText::notSetUp};
    auto saltBytes = decodeBase64(salt.toString());
    auto boxBytes = decodeBase64(box.toString());
    // The check is compared as text, but a record whose check could never
    // match is not a sealed copy: asking for the passcode would be pointless.
    if (!saltBytes || !boxBytes || !decodeBase64(check.toString()))
        return OrbinError{vaultText::notSetUp};
    return VaultRecord{*saltBytes, check.toString(), *boxBytes};
}

} // namespace

Result<SecretBytes> deriveVaultKey(const QString &passcode, QByteArrayView salt)
{
    QByteArray password = passcode.toUtf8();
    // Older builds handed the passcode over as a C string: it ends at the first NUL.
    if (const qsizetype nul = password.indexOf('\0'); nul >= 0)
        password.truncate(nul);
    auto material = pbkdf2HmacSha256(password, salt, vaultIterations, derivedSize);
    OPENSSL_cleanse(password.data(), std::size_t(password.size()));
    if (!material)
        return OrbinError{vaultText::cannotOpen};
    return material;
}

Vault::Vault(SecureStore &store, LegacyPreferences &preferences, RandomSource &random)
    : m_items(store)
    , m_preferences(preferences)
    , m_random(random)
{
}

void Vault::migrateLegacyStore()
{
    if (!m_items.readSecureItem(account::vault)) {
        if (auto record = m_preferences.text(legacy::vault))
            (void)m_items.writeSecureItem(account::vault, *record);
    }
    if (!m_items.readSecureItem(account::link)) {
        if (auto mac = m_preferences.text(legacy::link); mac && !mac->isEmpty())
            (void)m_items.writeSecureItem(account::link, *mac);
    }
    removeLegacyPreferences();
}

void Vault::removeLegacyPreferences()
{
    for (const QString &key : {legacy::vault, legacy::link, legacy::door, legacy::name})
        m_preferences.remove(key);
}

bool Vault::isSetUp()
{
    migrateLegacyStore();
    const auto text = m_items.readSecureItem(account::vault);
    if (!text)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // A record that does not read stays where it is: setup overwrites it later.
    if (!document.isObject())
        return false;
    if (document.object().contains(u"box"))
        return true;
    m_items.deleteSecureItem(account::vault);
    return false;
}

Result<void> Vault::sealVault(const QString &passcode, const Pocket &pocket)
{
    QByteArray salt(saltSize, Qt::Uninitialized);
    if (!m_random.fill(std::span(reinterpret_cast<std::uint8_t *>(salt.data()), saltSize)))
        return OrbinError{vaultText::cannotLock};
    auto material = deriveVaultKey(passcode, salt);
    if (!material)
        return material.error();

    QByteArray plaintext = QJsonDocument(encodePocket(pocket)).toJson(QJsonDocument::Compact);
    aesgcm::Nonce nonce{};
    auto sealed = m_random.fill(nonce) ? aesgcm::seal(boxKeyOf(*material), nonce, plaintext) : Result<aesgcm::Sealed>(OrbinError{vaultText::cannotLock});
    OPENSSL_cleanse(plaintext.data(), std::size_t(plaintext.size()));
    if (!sealed)
        return OrbinError{vaultText::cannotLock};

    QByteArray box = toByteArray(nonce) + sealed->ciphertext + toByteArray(sealed->tag);
    const QJsonObject record{{u"salt"_qs, encodeBase64(salt)}, {u"check"_qs, checkOf(*material)}, {u"box"_qs, encodeBase64(box)}};
    if (!m_items.writeSecureItem(account::vault, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))))
        return OrbinError{vaultText::cannotLock};

    (void)m_items.writeSecureItem(account::link, pocket.mac);
    removeLegacyPreferences();
    return {};
}

Result<Pocket> Vault::openVault(const QString &passcode)
{
    migrateLegacyStore();
    const auto text = m_items.readSecureItem(account::vault);
    if (!text)
        return OrbinError{vaultText::notSetUp};
    auto record = readRecord(*text);
    if (!record)
        return record.error();

    auto material = deriveVaultKey(passcode, record->salt);
    if (!material)
        return OrbinError{vaultText::cannotOpen};
    // The check rejects a wrong passcode before any AES work.
    if (checkOf(*material) != record->check)
        return OrbinError{vaultText::wrongPasscode};
    const QByteArray &box = record->box;
    if (box.size() < smallestBox)
        return OrbinError{vaultText::wrongPasscode};

    const auto bytes = bytesOf(box);
    const auto nonce = bytes.first<aesgcm::nonceSize>();
    const auto tag = bytes.last<aesgcm::tagSize>();
    const auto ciphertext = box.mid(qsizetype(aesgcm::nonceSize), box.size() - smallestBox);
    auto plaintext = aesgcm::open(boxKeyOf(*material), nonce, ciphertext, tag);
    if (!plaintext)
        return OrbinError{vaultText::wrongPasscode};

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext, &parseError);
    OPENSSL_cleanse(plaintext->data(), std::size_t(plaintext->size()));
    if (parseError.error != QJsonParseError::NoError)
        return PlatformError{parseError.errorString()};
    if (!document.isObject())
        return OrbinError{vaultText::wrongPasscode};
    return decodePocket(document.object(), m_items, m_random);
}
