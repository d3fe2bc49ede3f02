// SPDX-License-Identifier: MIT
#include "vault.h"

#include "copy/pocketform.h"
#include "copy/pocketjson.h"
#include "copy/vaultrecord.h"
#include "platform/asciiscan.h"
#include "platform/aesgcm.h"
#include "platform/base64.h"
#include "platform/pbkdf2.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <cstring>
#include <utility>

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

/** The record's text as the JSON reader was always given it: decoded as UTF-8 (a leading byte-order mark dropped) and encoded again. */
QByteArray asTextBytes(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return QString(utf8.decode(bytes)).toUtf8();
}

/** The record's three entries straight from its bytes when it is plain; otherwise as the JSON reader reads them. */
Result<VaultRecord> readRecord(QByteArrayView bytes)
{
    const auto scan = scanVaultRecord(bytes);
    const auto plain = [](const std::optional<QByteArrayView> &value) { return value && asciiscan::orOfBytes(*value) < 0x80; };
    if (scan && plain(scan->salt) && plain(scan->check) && plain(scan->box)) {
        auto salt = decodeBase64(*scan->salt);
        auto box = decodeBase64(*scan->box);
        if (!salt || !box || !decodeBase64(*scan->check))
            return OrbinError{vaultText::notSetUp};
        return VaultRecord{std::move(*salt), QString::fromLatin1(*scan->check), std::move(*box)};
    }
    return readRecord(QString::fromUtf8(asTextBytes(bytes)));
}

/** The record: {"box","check","salt"} in the JSON reader's key order, written straight into one buffer. */
QByteArray recordBytes(QByteArrayView salt, const QString &check, QByteArrayView box)
{
    const QByteArray head = "{\"box\":\"";
    const QByteArray tail = "\",\"check\":\"" + check.toLatin1() + "\",\"salt\":\"" + salt.toByteArray().toBase64() + "\"}";
    const qsizetype encoded = (box.size() + 2) / 3 * 4;
    // One more byte: the encoder ends with a NUL, which the tail then covers.
    QByteArray record(head.size() + encoded + tail.size() + 1, Qt::Uninitialized);
    std::memcpy(record.data(), head.constData(), std::size_t(head.size()));
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(record.data() + head.size()), reinterpret_cast<const unsigned char *>(box.data()), int(box.size()));
    std::memcpy(record.data() + head.size() + encoded, tail.constData(), std::size_t(tail.size()));
    record.chop(1);
    return record;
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
    (void)migrateAndReadRecord();
}

std::optional<StoredBytes> Vault::migrateAndReadRecord()
{
    // The record read to see whether it is there is the one the caller reads next.
    std::optional<StoredBytes> record = m_items.readSecureBytes(account::vault);
    if (!record) {
        if (auto legacyRecord = m_preferences.text(legacy::vault)) {
            (void)m_items.writeSecureItem(account::vault, *legacyRecord);
            record = m_items.readSecureBytes(account::vault);
        }
    }
    if (!m_items.readSecureItem(account::link)) {
        if (auto mac = m_preferences.text(legacy::link); mac && !mac->isEmpty())
            (void)m_items.writeSecureItem(account::link, *mac);
    }
    removeLegacyPreferences();
    return record;
}

void Vault::removeLegacyPreferences()
{
    for (const QString &key : {legacy::vault, legacy::link, legacy::door, legacy::name})
        m_preferences.remove(key);
}

bool Vault::isSetUp()
{
    const std::optional<StoredBytes> stored = migrateAndReadRecord();
    if (!stored)
        return false;
    const QByteArrayView record = stored->view();
    // Runs while the first frame waits: a plain record is scanned where it
    // lies, and only anything else is handed to the JSON reader.
    bool holdsBox = false;
    if (const auto scan = scanVaultRecord(record)) {
        holdsBox = scan->hasBox;
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(asTextBytes(record));
        // A record that does not read stays where it is: setup overwrites it later.
        if (!document.isObject())
            return false;
        holdsBox = document.object().contains(u"box");
    }
    if (holdsBox)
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

    QByteArray plaintext = writePocketJson(pocket);
    aesgcm::Nonce nonce{};
    auto sealed = m_random.fill(nonce) ? aesgcm::seal(boxKeyOf(*material), nonce, plaintext) : Result<aesgcm::Sealed>(OrbinError{vaultText::cannotLock});
    OPENSSL_cleanse(plaintext.data(), std::size_t(plaintext.size()));
    if (!sealed)
        return OrbinError{vaultText::cannotLock};

    QByteArray box;
    box.reserve(smallestBox + sealed->ciphertext.size());
    box.append(toByteArray(nonce)).append(std::exchange(sealed->ciphertext, {})).append(toByteArray(sealed->tag));
    if (!m_items.writeSecureBytes(account::vault, recordBytes(salt, checkOf(*material), box)))
        return OrbinError{vaultText::cannotLock};

    (void)m_items.writeSecureItem(account::link, pocket.mac);
    removeLegacyPreferences();
    return {};
}

Result<Pocket> Vault::openVault(const QString &passcode)
{
    // The record's bytes go as soon as its entries are out.
    Result<VaultRecord> record = [this]() -> Result<VaultRecord> {
        const std::optional<StoredBytes> bytes = migrateAndReadRecord();
        if (!bytes)
            return OrbinError{vaultText::notSetUp};
        return readRecord(bytes->view());
    }();
    if (!record)
        return record.error();

    auto material = deriveVaultKey(passcode, record->salt);
    if (!material)
        return OrbinError{vaultText::cannotOpen};
    // The check rejects a wrong passcode before any AES work.
    if (checkOf(*material) != record->check)
        return OrbinError{vaultText::wrongPasscode};
    QByteArray box = std::exchange(record->box, {});
    if (box.size() < smallestBox)
        return OrbinError{vaultText::wrongPasscode};

    const auto bytes = bytesOf(box);
    const auto nonce = bytes.first<aesgcm::nonceSize>();
    const auto tag = bytes.last<aesgcm::tagSize>();
    const auto ciphertext = QByteArrayView(box).sliced(qsizetype(aesgcm::nonceSize), box.size() - smallestBox);
    auto plaintext = aesgcm::open(boxKeyOf(*material), nonce, ciphertext, tag);
    box = QByteArray();
    if (!plaintext)
        return OrbinError{vaultText::wrongPasscode};

    PocketReading reading = readPocketJson(*plaintext, m_items, m_random);
    OPENSSL_cleanse(plaintext->data(), std::size_t(plaintext->size()));
    if (reading.jsonError)
        return PlatformError{*reading.jsonError};
    if (!reading.pocket)
        return OrbinError{vaultText::wrongPasscode};
    return std::move(*reading.pocket);
}
