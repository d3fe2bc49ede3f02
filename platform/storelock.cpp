// SPDX-License-Identifier: MIT
#include "storelock.h"

#include "filesecurestore.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int callMs = 2000;
const QByteArray forwardWord = "forward\n";

} // namespace

StoreLock::StoreLock(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    if (!FileSecureStore::makePrivateFolder(m_folder))
        return;
    const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.lock"));
    // Close-on-exec: a helper process the app starts must not hold the store after it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    (void)::fchmod(fd, 0600);
    m_fd = fd;
    listen();
}

StoreLock::~StoreLock()
{
    if (m_server)
        m_server->close();
    if (m_fd >= 0)
        ::close(m_fd);
}

void StoreLock::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = m_folder + QStringLiteral("/.forward");
    // Only the holder listens, so a socket file there is a crashed holder's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return; // no calls then; a second start still ends on its own
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
                if (!caller->canReadLine())
                    return;
                if (caller->readLine() == forwardWord)
                    Q_EMIT calledForward();
                caller->disconnectFromServer();
            });
        }
    });
}

bool StoreLock::callHolder() const
{
    QLocalSocket socket;
    socket.connectToServer(m_folder + QStringLiteral("/.forward"));
    if (!socket.waitForConnected(callMs))
        return false;
    socket.write(forwardWord);
    if (!socket.waitForBytesWritten(callMs))
        return false;
    // The holder hangs up once it has read the call.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(callMs);
}
