// SPDX-License-Identifier: MIT
#include "filesecurestore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString temporaryMark = QStringLiteral(".partial-");

// Service and account become file names, so only plain names are accepted:
// nothing that could climb out of the folder or hide among the temporaries.
// Any ".." is refused, not only a whole "..": no name should even look like a climb.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(temporaryMark) && !name.contains(QLatin1String(".."));
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void removeLeftoverTemporaries(const QString &folder)
{
    QDir dir(folder);
    for (const QString &service : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir serviceDir(dir.filePath(service));
        for (const QString &name : serviceDir.entryList({QStringLiteral("*") + temporaryMark + QStringLiteral("*")}, QDir::Files | QDir::Hidden))
            serviceDir.remove(name);
    }
}

} // namespace

FileSecureStore::FileSecureStore(QString folder)
    : m_folder(std::move(folder))
{
    // A write cut short by a crash leaves its temporary behind; the item itself is whole.
    removeLeftoverTemporaries(m_folder);
}

QString FileSecureStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secure");
}

QString FileSecureStore::itemPath(const QString &service, const QString &account) const
{
    if (!isPlainName(service) || !isPlainName(account))
        return {};
    return m_folder + u'/' + service + u'/' + account;
}

bool FileSecureStore::ensureFolder(const QString &path) const
{
    for (const QString &folder : {m_folder, path}) {
        const QByteArray native = QFile::encodeName(folder);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            if (errno != ENOENT || !QDir().mkpath(folder))
                return false;
        }
        if (::chmod(native.constData(), 0700) != 0)
            return false;
    }
    return true;
}

StoreStatus FileSecureStore::copyMatching(const QString &service, const QString &account, QByteArray &value)
{
    const QString path = itemPath(service, account);
    if (path.isEmpty())
        return StoreStatus::Failure;
    QFile file(path);
    if (!file.exists())
        return StoreStatus::ItemNotFound;
    if (!file.open(QIODevice::ReadOnly))
        return StoreStatus::Failure;
    value = file.readAll();
    return file.error() == QFile::NoError ? StoreStatus::Success : StoreStatus::Failure;
}

StoreStatus FileSecureStore::update(const QString &service, const QString &account, const QByteArray &value)
{
    const QString path = itemPath(service, account);
    if (path.isEmpty())
        return StoreStatus::Failure;
    if (!QFile::exists(path))
        return StoreStatus::ItemNotFound;
    return writeAtomically(service, account, value);
}

StoreStatus FileSecureStore::add(const QString &service, const QString &account, const QByteArray &value)
{
    const QString path = itemPath(service, account);
    if (path.isEmpty() || QFile::exists(path))
        return StoreStatus::Failure;
    return writeAtomically(service, account, value);
}

StoreStatus FileSecureStore::remove(const QString &service, const QString &account)
{
    const QString path = itemPath(service, account);
    if (path.isEmpty())
        return StoreStatus::Failure;
    if (!QFile::exists(path))
        return StoreStatus::ItemNotFound;
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return StoreStatus::Failure;
    syncFolder(QFile::encodeName(m_folder + u'/' + service));
    return StoreStatus::Success;
}

StoreStatus FileSecureStore::writeAtomically(const QString &service, const QString &account, const QByteArray &value)
{
    const QString folder = m_folder + u'/' + service;
    if (!ensureFolder(folder))
        return StoreStatus::Failure;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray target = QFile::encodeName(folder + u'/' + account);
    QByteArray temporary = QFile::encodeName(folder + u'/' + account + temporaryMark + QStringLiteral("XXXXXX"));

    if (!proceed(WriteStep::CreateTemporary))
        return StoreStatus::Failure;
    // mkstemp creates the file 0600 and never reuses a name another writer holds.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return StoreStatus::Failure;
    auto abandon = [&] {
        ::close(fd);
        ::unlink(temporary.constData());
        return StoreStatus::Failure;
    };
    const qsizetype half = value.size() / 2;
    if (!proceed(WriteStep::WriteFirstHalf))
        return ::close(fd), StoreStatus::Failure;
    if (!writeAll(fd, value.constData(), half))
        return abandon();
    if (!proceed(WriteStep::WriteSecondHalf))
        return ::close(fd), StoreStatus::Failure;
    if (!writeAll(fd, value.constData() + half, value.size() - half))
        return abandon();
    if (!proceed(WriteStep::SyncFile))
        return ::close(fd), StoreStatus::Failure;
    if (::fsync(fd) != 0)
        return abandon();
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        return StoreStatus::Failure;
    }
    if (!proceed(WriteStep::Rename))
        return StoreStatus::Failure;
    if (::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return StoreStatus::Failure;
    }
    if (!proceed(WriteStep::SyncFolder))
        return StoreStatus::Failure;
    // The rename is in place; a failed flush of the folder only weakens durability.
    syncFolder(nativeFolder);
    return StoreStatus::Success;
}
