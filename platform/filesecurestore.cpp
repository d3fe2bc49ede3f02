// SPDX-License-Identifier: MIT
#include "filesecurestore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

int lockFile(int fd, int how)
{
    int result;
    do
        result = ::flock(fd, how);
    while (result != 0 && errno == EINTR);
    return result;
}

/**
 * Removes a temporary whose writer is gone. A writer holds the lock on its
 * temporary from creation until the rename, and a process that dies lets go
 * of it, so a temporary that can be locked at once is a leftover. The name
 * is removed only while it still names the file that was locked.
 */
void removeIfAbandoned(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    if (lockFile(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlink(path.constData());
    }
    ::close(fd);
}

void removeLeftoverTemporaries(const QString &folder)
{
    QDir dir(folder);
    for (const QString &service : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir serviceDir(dir.filePath(service));
        for (const QString &name : serviceDir.entryList({QStringLiteral("*") + temporaryMark + QStringLiteral("*")}, QDir::Files | QDir::Hidden))
            removeIfAbandoned(QFile::encodeName(serviceDir.filePath(name)));
    }
}

/** A new temporary file, open and locked by this writer until it is closed. */
class LockedTemporary
{
public:
    /** Creates the file from the mkstemp pattern; check `isOpen`. */
    explicit LockedTemporary(const QByteArray &pattern)
    {
        // A store opening elsewhere may sweep the file between its creation and
        // the lock; it is then gone from the folder, and another name is taken.
        for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
            m_path = pattern;
            // mkstemp creates the file 0600 and never reuses a name another writer holds.
            const int fd = ::mkostemp(m_path.data(), O_CLOEXEC);
            if (fd < 0)
                return;
            struct stat info {};
            // mkstemp asks for 0600, which the umask may still narrow; the
            // mode is set on the open file, so the item is 0600 whatever it is.
            if (::fchmod(fd, 0600) == 0 && lockFile(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0)
                m_fd = fd;
            else
                ::close(fd);
        }
    }
    ~LockedTemporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedTemporary(const LockedTemporary &) = delete;
    LockedTemporary &operator=(const LockedTemporary &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QByteArray &path() const { return m_path; }

    /** A write that failed for real: the temporary goes at once. */
    StoreStatus abandon()
    {
        ::unlink(m_path.constData());
        return StoreStatus::Failure;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

/**
 * Makes the folder and any missing folders above it, each 0700 whatever the
 * umask: mkdir's mode is only ever narrowed by the umask, and the chmod
 * settles what a narrower one took away. Folders that exist are left alone.
 */
bool makePrivateFolders(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        return ::chmod(path.constData(), 0700) == 0;
    if (errno == EEXIST)
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0)
        return false;
    if (!makePrivateFolders(path.first(slash)))
        return false;
    if (::mkdir(path.constData(), 0700) == 0)
        return ::chmod(path.constData(), 0700) == 0;
    return errno == EEXIST;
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

bool FileSecureStore::makePrivateFolder(const QString &path)
{
    return makePrivateFolders(QFile::encodeName(path));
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
        if (!makePrivateFolders(native))
            return false;
        // The store's own two folders are made private even when they were there before.
        if (::chmod(native.constData(), 0700) != 0)
            return false;
    }
    return true;
}

StoreStatus FileSecureStore::openItem(const QString &service, const QString &account, QFile &file) const
{
    const QString path = itemPath(service, account);
    if (path.isEmpty())
        return StoreStatus::Failure;
    file.setFileName(path);
    if (!file.exists())
        return StoreStatus::ItemNotFound;
    return file.open(QIODevice::ReadOnly) ? StoreStatus::Success : StoreStatus::Failure;
}

StoreStatus FileSecureStore::copyMatching(const QString &service, const QString &account, QByteArray &value)
{
    QFile file;
    if (const StoreStatus opened = openItem(service, account, file); opened != StoreStatus::Success)
        return opened;
    value = file.readAll();
    return file.error() == QFile::NoError ? StoreStatus::Success : StoreStatus::Failure;
}

StoreStatus FileSecureStore::readMatching(const QString &service, const QString &account, StoredBytes &value)
{
    QFile file;
    if (const StoreStatus opened = openItem(service, account, file); opened != StoreStatus::Success)
        return opened;
    // An item is only ever replaced by renaming a new file over it, never
    // written where it lies, so the mapped bytes stay those of this read.
    // The pages are mapped in one call, not one fault at a time as the scan
    // reaches them.
    if (const qint64 size = file.size(); size > 0) {
        void *mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.handle(), 0);
        if (mapped != MAP_FAILED) {
            std::shared_ptr<const void> mapping(mapped, [size](const void *bytes) { ::munmap(const_cast<void *>(bytes), std::size_t(size)); });
            value = StoredBytes(std::move(mapping), QByteArrayView(static_cast<const char *>(mapped), qsizetype(size)));
            return StoreStatus::Success;
        }
    }
    QByteArray copy = file.readAll();
    if (file.error() != QFile::NoError)
        return StoreStatus::Failure;
    value = StoredBytes(std::move(copy));
    return StoreStatus::Success;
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
    const QByteArray pattern = QFile::encodeName(folder + u'/' + account + temporaryMark + QStringLiteral("XXXXXX"));

    if (!proceed(WriteStep::CreateTemporary))
        return StoreStatus::Failure;
    // The temporary stays open, and so locked, until it has been renamed over
    // the item: a store opening in another process meanwhile leaves it alone.
    // Leaving early closes it as a crash would, and the next opening sweeps it.
    LockedTemporary temporary(pattern);
    if (!temporary.isOpen())
        return StoreStatus::Failure;
    const qsizetype half = value.size() / 2;
    if (!proceed(WriteStep::WriteFirstHalf))
        return StoreStatus::Failure;
    if (!writeAll(temporary.fd(), value.constData(), half))
        return temporary.abandon();
    if (!proceed(WriteStep::WriteSecondHalf))
        return StoreStatus::Failure;
    if (!writeAll(temporary.fd(), value.constData() + half, value.size() - half))
        return temporary.abandon();
    if (!proceed(WriteStep::SyncFile))
        return StoreStatus::Failure;
    // The flush reports any write error; closing after it has nothing left to report.
    if (::fsync(temporary.fd()) != 0)
        return temporary.abandon();
    if (!proceed(WriteStep::Rename))
        return StoreStatus::Failure;
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return temporary.abandon();
    if (!proceed(WriteStep::SyncFolder))
        return StoreStatus::Failure;
    // The rename is in place; a failed flush of the folder only weakens durability.
    syncFolder(nativeFolder);
    return StoreStatus::Success;
}
