// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

/** What the store reports for one operation; ItemNotFound is its "no item matched". */
enum class StoreStatus { Success, ItemNotFound, Failure };

/**
 * An item's bytes for reading: mapped from the file that holds them where
 * the store keeps files, a copy otherwise. The vault record is megabytes,
 * read while the first frame waits; copying it first would fault in as
 * much fresh memory as it is long.
 */
class StoredBytes
{
public:
    StoredBytes() = default;
    explicit StoredBytes(QByteArray copy) : m_copy(std::move(copy)) {}
    /** Mapped bytes; `mapping` lets go of them when the last holder goes. */
    StoredBytes(std::shared_ptr<const void> mapping, QByteArrayView mapped) : m_mapping(std::move(mapping)), m_mapped(mapped) {}

    QByteArrayView view() const { return m_mapping ? m_mapped : QByteArrayView(m_copy); }

private:
    std::shared_ptr<const void> m_mapping;
    QByteArrayView m_mapped;
    QByteArray m_copy;
};

/**
 * Small secret values addressed by service and account, readable only by this
 * user on this device. The desktop build keeps them in private files; phone
 * builds put the system keychain behind the same four operations.
 */
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual StoreStatus copyMatching(const QString &service, const QString &account, QByteArray &value) = 0;
    /** The same item, read where it lies when the store can; by default a copy. */
    virtual StoreStatus readMatching(const QString &service, const QString &account, StoredBytes &value)
    {
        QByteArray copy;
        const StoreStatus status = copyMatching(service, account, copy);
        if (status == StoreStatus::Success)
            value = StoredBytes(std::move(copy));
        return status;
    }
    /** Replaces the value of an existing item; ItemNotFound when there is none. */
    virtual StoreStatus update(const QString &service, const QString &account, const QByteArray &value) = 0;
    /** Adds a new item; fails when one exists already. */
    virtual StoreStatus add(const QString &service, const QString &account, const QByteArray &value) = 0;
    virtual StoreStatus remove(const QString &service, const QString &account) = 0;
};
