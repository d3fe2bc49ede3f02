// SPDX-License-Identifier: MIT
#include "phonehome.h"

#include "home/devicekey.h"

#include <QtConcurrent>

#include <QCoroFuture>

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

void PhoneHome::setPocket(Pocket pocket)
{
    m_pocket = std::move(pocket);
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
    m_pocket = std::move(pocket);
    m_locked = true;
    m_online = true;
    Q_EMIT changed();
}

void PhoneHome::onOpen(Pocket pocket, QString passcode)
{
    m_passcode = std::move(passcode);
    m_pocket = std::move(pocket);
    Q_EMIT changed();
}

void PhoneHome::save(Pocket pocket)
{
    m_seals.seal(pocket, m_passcode);
    setPocket(std::move(pocket));
}

QCoro::Task<Result<Pocket>> openCopy(Vault &vault, QString passcode)
{
    Vault *source = &vault;
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto openOnWorker = [source, passcode] { return source->openVault(passcode); };
    auto opened = co_await QtConcurrent::run(std::move(openOnWorker));
    if (opened)
        installDeviceKey(*opened);
    co_return opened;
}
