// SPDX-License-Identifier: MIT
#include "secureitems.h"

#include "platform/asciiscan.h"

#include <QStringDecoder>

namespace {

// Every item shares this one service name, and each is told apart only by its account.
const QString service = QStringLiteral("orbin.phone");

/** Whether the bytes are UTF-8; plain ASCII, the usual case, is told without decoding. */
bool isUtf8(QByteArrayView bytes)
{
    if (asciiscan::orOfBytes(bytes) < 0x80)
        return true;
    // Stateless, so a multi-byte sequence cut off at the end counts as an error instead of being
    // held for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

std::optional<QString> SecureItems::readSecureItem(const QString &account)
{
    QByteArray value;
    // Any status other than Success, including a missing item, gives none.
    if (m_store.copyMatching(service, account, value) != StoreStatus::Success)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(value);
    // Bytes that are not valid UTF-8 read as if the item were missing.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool SecureItems::writeSecureItem(const QString &account, const QString &text)
{
    const QByteArray value = text.toUtf8();
    const StoreStatus updated = m_store.update(service, account, value);
    // Update comes first, and only ItemNotFound falls back to add; any other update failure
    // returns false without trying add.
    if (updated == StoreStatus::ItemNotFound)
        return m_store.add(service, account, value) == StoreStatus::Success;
    return updated == StoreStatus::Success;
}

void SecureItems::deleteSecureItem(const QString &account)
{
    // The store's status is ignored, so deleting a missing item is not an error.
    m_store.remove(service, account);
}

std::optional<StoredBytes> SecureItems::readSecureBytes(const QString &account)
{
    StoredBytes value;
    // The bytes are kept as stored; for an all-ASCII record, isUtf8 skips decoding entirely.
    if (m_store.readMatching(service, account, value) != StoreStatus::Success || !isUtf8(value.view()))
        return std::nullopt;
    return value;
}

bool SecureItems::writeSecureBytes(const QString &account, const QByteArray &utf8)
{
    const StoreStatus updated = m_store.update(service, account, utf8);
    if (updated == StoreStatus::ItemNotFound)
        return m_store.add(service, account, utf8) == StoreStatus::Success;
    return updated == StoreStatus::Success;
}
