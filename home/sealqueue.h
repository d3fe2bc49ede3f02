// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "copy/vault.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

/**
 * Seals copies on a worker, one at a time. Saves may come faster than one
 * seal (a PBKDF2 derivation) takes: a save that arrives while a seal runs
 * waits, and a newer save replaces the one waiting, so the store always ends
 * with the copy of the latest save and no older copy can overwrite it.
 */
class SealQueue : public QObject
{
    Q_OBJECT
public:
    explicit SealQueue(Vault &vault, QObject *parent = nullptr);

    void seal(Pocket pocket, QString passcode);
    bool idle() const { return !m_running; }
    /**
     * Runs the event loop until every save handed in so far is sealed. The
     * app calls it on its way out, so a change made just before closing is
     * not lost with the process.
     */
    void waitUntilSettled();

Q_SIGNALS:
    /** Every save handed in so far has been sealed or dropped as superseded. */
    void settled();

private:
    struct Job {
        Pocket pocket;
        QString passcode;
    };
    QCoro::Task<> drain();

    Vault &m_vault;
    std::optional<Job> m_waiting;
    bool m_running = false;
};
