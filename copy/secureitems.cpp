// SPDX-License-Identifier: MIT
#include "secureitems.h"

#include <QStringDecoder>

namespace {
const QString service = QStringLiteral("orbin.phone");
}

std::optional<QString> SecureItems::readSecureItem(const QString &account)
{
    QByteArray value;
    if (m_store.copyMatching(service, account, value) != StoreStatus::Success)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(value);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool SecureItems::writeSecureItem(const QString &account, const QString &text)
{
    const QByteArray value = text.toUtf8();
    const StoreStatus updated = m_store.update(service, account, value);
    if (updated == StoreStatus::ItemNotFound)
        return m_store.add(service, account, value) == StoreStatus::Success;
    return updated == StoreStatus::Success;
}

void SecureItems::deleteSecureItem(const QString &account)
{
    m_store.remove(service, account);
}
