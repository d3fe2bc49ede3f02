// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

/**
 * SIGTERM, SIGINT and SIGHUP, which a logout, Ctrl+C or a closed terminal
 * send, brought onto the event loop: the app then ends as closing its window
 * does, with what was kept sealed first. The handler only writes one byte
 * into a pipe, the one thing a signal handler may safely do here; the pipe's
 * reading end wakes the event loop. One instance at a time; the signals go
 * back to their default action when it goes.
 */
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    /** The handlers are in place. */
    bool installed() const { return m_notifier != nullptr; }

Q_SIGNALS:
    /** One of the signals arrived (each arrival once, in order). */
    void received(int signal);

private:
    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
