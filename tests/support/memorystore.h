// SPDX-License-Identifier: MIT
#pragma once

#include "platform/securestore.h"

#include <QHash>
#include <QMutex>

#include <functional>

/** A secure store in memory; a test can make any operation fail. */
class MemoryStore final : public SecureStore
{
public:
    // Counts the read under the account alone, before the lookup, so misses count too and the same
    // account under two services shares one count.
    StoreStatus copyMatching(const QString &service, const QString &account, QByteArray &value) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_reads[account];
        auto it = m_items.find(key(service, account));
        if (it == m_items.end())
            return StoreStatus::ItemNotFound;
        value = *it;
        return StoreStatus::Success;
    }
    // Only replaces an item that exists and never inserts one; failWrites is checked first, so it
    // wins even when the item is missing.
    StoreStatus update(const QString &service, const QString &account, const QByteArray &value) override
    {
        QMutexLocker lock(&m_mutex);
        if (failWrites)
            return StoreStatus::Failure;
        auto it = m_items.find(key(service, account));
        if (it == m_items.end())
            return StoreStatus::ItemNotFound;
        *it = value;
        ++writes;
        return StoreStatus::Success;
    }
    // A duplicate gets Failure rather than an overwrite, so a caller that wants to store either
    // way has to combine add and update.
    StoreStatus add(const QString &service, const QString &account, const QByteArray &value) override
    {
        QMutexLocker lock(&m_mutex);
        if (failWrites || m_items.contains(key(service, account)))
            return StoreStatus::Failure;
        m_items.insert(key(service, account), value);
        ++writes;
        return StoreStatus::Success;
    }
    StoreStatus remove(const QString &service, const QString &account) override
    {
        QMutexLocker lock(&m_mutex);
        // Ignores failWrites, so removal works even while writes are made to fail.
        return m_items.remove(key(service, account)) ? StoreStatus::Success : StoreStatus::ItemNotFound;
    }

    /** Direct access for arranging and checking, under service "orbin.phone". */
    void put(const QString &account, const QByteArray &value)
    {
        QMutexLocker lock(&m_mutex);
        // Inserts or overwrites, and skips both failWrites and the writes count.
        m_items.insert(key(QStringLiteral("orbin.phone"), account), value);
    }
    std::optional<QByteArray> get(const QString &account) const
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_items.find(key(QStringLiteral("orbin.phone"), account));
        if (it == m_items.end())
            return std::nullopt;
        return *it;
    }

    /** How many times an account was read, whether or not it was there. */
    int readsOf(const QString &account) const
    {
        QMutexLocker lock(&m_mutex);
        return m_reads.value(account);
    }

    // Affects only update and add.
    bool failWrites = false;
    // Counts only successful update and add calls, not put.
    int writes = 0;

private:
    // ("orbin.phone", "x") becomes "orbin.phone\nx", so put and get reach the same items the
    // interface methods use under that service.
    static QString key(const QString &service, const QString &account) { return service + u'\n' + account; }
    // Mutable so that the const get and readsOf can still lock it.
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    QHash<QString, int> m_reads;
};
