// SPDX-License-Identifier: MIT
#include "phonehome.h"

#include "home/devicekey.h"
#include "platform/workerresult.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent>

PhoneHome::PhoneHome(Vault &vault, QObject *parent)
    : QObject(parent)
    , m_vault(vault)
    , m_seals(vault)
    , m_locked(vault.isSetUp())
{
}

PhoneHome::Screen PhoneHome::screen() const
{
    if (!m_locked)
        return Screen::Setup;
    return m_pocket ? Screen::Tabs : Screen::Unlock;
}

namespace {

/**
 * Lets go of a copy on a worker. A refresh replaces tens of thousands of
 * rows, and freeing the copy they replace, text by text, would hold the
 * interface thread for longer than a frame.
 */
void releaseOnWorker(std::optional<Pocket> old)
{
    if (!old)
        return;
    auto release = [old = std::move(old)]() mutable { std::optional<Pocket> released = std::exchange(old, std::nullopt); };
    (void)QtConcurrent::run(std::move(release));
}

} // namespace

void PhoneHome::setPocket(Pocket pocket)
{
    releaseOnWorker(std::exchange(m_pocket, std::move(pocket)));
    Q_EMIT changed();
}

void PhoneHome::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    Q_EMIT changed();
}

void PhoneHome::onReady(Pocket pocket, QString passcode)
{
    m_passcode = std::move(passcode);
    releaseOnWorker(std::exchange(m_pocket, std::move(pocket)));
    m_opened = std::make_shared<OpenedMessages>();
    m_locked = true;
    m_online = true;
    Q_EMIT changed();
}

void PhoneHome::onOpen(Pocket pocket, QString passcode)
{
    m_passcode = std::move(passcode);
    releaseOnWorker(std::exchange(m_pocket, std::move(pocket)));
    m_opened = std::make_shared<OpenedMessages>();
    Q_EMIT changed();
}

void PhoneHome::save(Pocket pocket)
{
    m_seals.seal(pocket, m_passcode);
    setPocket(std::move(pocket));
}

void PhoneHome::settle()
{
    QThreadPool *workers = QThreadPool::globalInstance();
    // A job that comes back may start another (a finished derivation hands
    // its copy on, a save seals it): a few rounds settle every chain there is.
    for (int round = 0; round < 4; ++round) {
        m_seals.waitUntilSettled();
        workers->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_seals.idle() && workers->activeThreadCount() == 0)
            break;
    }
    // Whatever the last round started ends here, before the vault goes.
    workers->waitForDone();
}

QCoro::Task<Result<Pocket>> openCopy(Vault &vault, QString passcode)
{
    Vault *source = &vault;
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto openOnWorker = [source, passcode] { return source->openVault(passcode); };
    auto opening = workerResult(QtConcurrent::run(std::move(openOnWorker)));
    auto opened = co_await opening;
    if (opened)
        installDeviceKey(*opened);
    co_return opened;
}
