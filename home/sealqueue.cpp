// SPDX-License-Identifier: MIT
#include "sealqueue.h"

#include <QEventLoop>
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
        // The lambda is built before the co_await, not inside it: GCC 12
        // miscompiles an init-capture that moves a coroutine local within a
        // co_await expression, and the job's copy was then freed twice.
        auto sealOnWorker = [vault, sealing = std::move(job)] { return vault->sealVault(sealing.passcode, sealing.pocket); };
        (void)co_await QtConcurrent::run(std::move(sealOnWorker));
    }
    if (self) {
        self->m_running = false;
        Q_EMIT self->settled();
    }
}

void SealQueue::waitUntilSettled()
{
    if (!m_running)
        return;
    QEventLoop loop;
    connect(this, &SealQueue::settled, &loop, &QEventLoop::quit);
    loop.exec();
}
