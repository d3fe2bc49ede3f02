// SPDX-License-Identifier: MIT
#include "endsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A POSIX handler is given nothing but the signal's number, so the pipe it
// writes to has to be where it can find it: this one file-local value, set
// before the handlers are installed and cleared after they are removed.
std::atomic<int> handlerWriteFd{-1};

void onEndingSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = handlerWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe means enough is already waiting to end the app.
        (void)::write(fd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    handlerWriteFd.store(fds[1]);

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals)
        ::sigaction(signal, &action, nullptr);

    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(m_readFd, &number, 1) == 1)
            Q_EMIT received(int(number));
    });
}

EndSignals::~EndSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals)
        ::sigaction(signal, &action, nullptr);
    const int writeFd = handlerWriteFd.exchange(-1);
    if (writeFd >= 0)
        ::close(writeFd);
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
}
