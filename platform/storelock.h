// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

/**
 * One app per store. Two processes on the same store would each seal their
 * own copy over the other's, and each would lose the other's notes and
 * outbox items; so the process that opens the store holds an flock on
 * "<folder>/.lock" for its whole life. The kernel lets go of the lock when
 * the holder ends, however it ends, so a crashed app never blocks the next
 * start. The holder also listens on "<folder>/.forward", where a second
 * start asks it to bring its window forward.
 */
class StoreLock : public QObject
{
    Q_OBJECT
public:
    /** Makes the folder (0700) when missing and tries to take the lock, without waiting. */
    explicit StoreLock(QString folder, QObject *parent = nullptr);
    ~StoreLock() override;
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    /** This process holds the store. */
    bool held() const { return m_fd >= 0; }
    /**
     * Another process holds the store. False also when the lock could not be
     * tried at all (no folder, no lock file): then the store cannot be
     * written either, and the start goes on to say so in its own screens.
     */
    bool heldElsewhere() const { return m_heldElsewhere; }

    /** From a start that does not hold the store: asks the holder to come forward; true when it took the call. */
    bool callHolder() const;

Q_SIGNALS:
    /** A second start asked this holder to come forward. */
    void calledForward();

private:
    void listen();

    QString m_folder;
    int m_fd = -1;
    bool m_heldElsewhere = false;
    QLocalServer *m_server = nullptr;
};
