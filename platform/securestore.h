// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

/** What the store reports for one operation; ItemNotFound is its "no item matched". */
enum class StoreStatus { Success, ItemNotFound, Failure };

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
    /** Replaces the value of an existing item; ItemNotFound when there is none. */
    virtual StoreStatus update(const QString &service, const QString &account, const QByteArray &value) = 0;
    /** Adds a new item; fails when one exists already. */
    virtual StoreStatus add(const QString &service, const QString &account, const QByteArray &value) = 0;
    virtual StoreStatus remove(const QString &service, const QString &account) = 0;
};
