// SPDX-License-Identifier: MIT
#include "sealqueue.h"

#include <QPointer>
#include <QtConcurrent>

#include <QCoroFuture>

SealQueue::SealQueue(Vault &vault, QObject *parent)
    : QObject(parent)
    , m_vault(vault)
{
}

void SealQueue::seal(Pocket pocket, QString passcode)
{
    m_waiting = Job{std::move(pocket), std::move(passcode)};
    if (!m_running) {
        m_running = true;
        drain();
    }
}

QCoro::Task<> SealQueue::drain()
{
    QPointer<SealQueue> self(this);
    Vault *vault = &m_vault;
    while (self && self->m_waiting) {
        Job job = std::move(*self->m_waiting);
        self->m_waiting.reset();
        // A failed seal is not reported: the store keeps the last copy sealed
        // successfully and the next save writes the whole copy again.
        (void)co_await QtConcurrent::run([vault, job = std::move(job)] { return vault->sealVault(job.passcode, job.pocket); });
    }
    if (self) {
        self->m_running = false;
        Q_EMIT self->settled();
    }
}
