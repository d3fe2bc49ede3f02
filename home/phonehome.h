// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "copy/vault.h"
#include "home/sealqueue.h"
#include "sync/openedmessages.h"

#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>

/**
 * The root of the app: decides between first run, locked and open, holds the
 * open copy and its passcode for the life of the process, and has every
 * saved change sealed again.
 */
class PhoneHome : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY changed)
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
public:
    enum class Screen { Setup, Unlock, Tabs };
    Q_ENUM(Screen)

    /** Asks the vault once whether this phone is set up. */
    explicit PhoneHome(Vault &vault, QObject *parent = nullptr);

    bool locked() const { return m_locked; }
    const QString &passcode() const { return m_passcode; }
    const std::optional<Pocket> &pocket() const { return m_pocket; }
    /** What the open copy's refreshes opened of its sealed messages; a copy opened or admitted anew starts knowing nothing. */
    std::shared_ptr<OpenedMessages> openedMessages() const { return m_opened; }
    bool online() const { return m_online; }
    Screen screen() const;

    void setPocket(Pocket pocket);
    void setOnline(bool online);

    /** Admission has sealed the first copy. */
    void onReady(Pocket pocket, QString passcode);
    /** The unlock screen opened the copy. */
    void onOpen(Pocket pocket, QString passcode);

    /** Replaces the open copy and seals it anew in the background; the outcome is not reported. */
    void save(Pocket pocket);

    /**
     * On the way out: runs the event loop until every save is sealed, then
     * waits for every job on the workers (an unlock's or admission's key
     * derivation, a seal) to end and lets their results come back. Those
     * jobs use the vault and its store, which the caller destroys next.
     */
    void settle();

    Vault &vault() { return m_vault; }
    SealQueue &sealQueue() { return m_seals; }

Q_SIGNALS:
    void changed();

private:
    Vault &m_vault;
    SealQueue m_seals;
    bool m_locked;
    QString m_passcode;
    std::optional<Pocket> m_pocket;
    std::shared_ptr<OpenedMessages> m_opened = std::make_shared<OpenedMessages>();
    bool m_online = false;
};

/**
 * Opens the sealed copy with the passcode exactly as typed, on a worker, and
 * on success installs the copy's device key before handing the copy back.
 */
[[nodiscard]] QCoro::Task<Result<Pocket>> openCopy(Vault &vault, QString passcode);
