// SPDX-License-Identifier: MIT
#pragma once

#include "securestore.h"

#include <functional>

class QFile;

/**
 * The desktop secure store: one file per account in a folder per service, the
 * folders 0700 and the files 0600. Every write goes to a temporary file in the
 * same folder, is flushed to disk and renamed over the old file, and the folder
 * is flushed too, so a crash or a full disk mid-write leaves the old value or
 * the new one, never neither. Opening the store sweeps the temporaries that
 * crashed writes left behind; a writer holds a lock on its temporary until the
 * rename, so a second process opening the store meanwhile leaves it alone.
 * Every folder the store makes is 0700 whatever the process umask.
 */
class FileSecureStore final : public SecureStore
{
public:
    /** The points a write passes, in order; tests interrupt it at any one of them. */
    enum class WriteStep { CreateTemporary, WriteFirstHalf, WriteSecondHalf, SyncFile, Rename, SyncFolder };
    /** Called before each step; returning false stops the write dead, as a crash would. */
    using Interruption = std::function<bool(WriteStep)>;

    explicit FileSecureStore(QString folder);

    /** The app's private data folder (XDG data home). */
    static QString defaultFolder();
    /** Makes the folder and any missing above it, each 0700 whatever the umask; false when it cannot. */
    static bool makePrivateFolder(const QString &path);

    StoreStatus copyMatching(const QString &service, const QString &account, QByteArray &value) override;
    StoreStatus readMatching(const QString &service, const QString &account, StoredBytes &value) override;
    StoreStatus update(const QString &service, const QString &account, const QByteArray &value) override;
    StoreStatus add(const QString &service, const QString &account, const QByteArray &value) override;
    StoreStatus remove(const QString &service, const QString &account) override;

    void setInterruption(Interruption interruption) { m_interruption = std::move(interruption); }

private:
    QString itemPath(const QString &service, const QString &account) const;
    /** The item's file opened for reading, or why it could not be. */
    StoreStatus openItem(const QString &service, const QString &account, QFile &file) const;
    bool ensureFolder(const QString &path) const;
    StoreStatus writeAtomically(const QString &service, const QString &account, const QByteArray &value);
    bool proceed(WriteStep step) const { return !m_interruption || m_interruption(step); }

    QString m_folder;
    Interruption m_interruption;
};
