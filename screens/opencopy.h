// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "screens/presetsingleton.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include <QCoroTask>

class OutboxGate;
class OpenedMessages;
class PhoneHome;
class QNetworkAccessManager;

/**
 * What the screens need of the open copy: reading it, saving it, saving the
 * outcome of work that ran meanwhile without losing what was kept in the
 * meantime, and the network and the gate its items go out through. main()
 * builds one and hands it to the tabs and to every place page.
 */
class OpenCopy : public QObject, public PresetSingleton<OpenCopy>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    /** A pass through the gate, its outcome saved already. */
    struct GatePass {
        Pocket sent;               // the copy handed in, as the gate gave it back
        bool copyChangedMeanwhile; // a save came while the pass ran, before its outcome was saved
    };

    OpenCopy(PhoneHome &home, QNetworkAccessManager &network, OutboxGate &gate, QObject *parent = nullptr);

    /** The open copy; an empty one before a copy is open. */
    const Pocket &pocket() const;
    /** The open copy of `copy`, and an empty one without it. */
    static const Pocket &of(const OpenCopy *copy);
    bool isOpen() const;
    bool online() const;
    void setOnline(bool online);
    QNetworkAccessManager &network() const { return m_network; }
    /** What refreshes of this copy opened already, so a refresh opens only what is new. */
    std::shared_ptr<OpenedMessages> openedMessages() const;

    /** Counts every save, and every start of work whose result a save made meanwhile must win over. */
    int revision() const { return m_revision; }
    /** Work started that a result fetched from an older copy must not overwrite. */
    void raiseRevision();

    /** Makes the copy the open one and seals it in the background; nothing waits for the seal. */
    void save(Pocket pocket);
    /**
     * Saves the result of work that started from `handed` (a pass, a refresh)
     * merged with what the open copy gained meanwhile (`mergeKeptMeanwhile`),
     * never overwriting it. The merge runs on a worker; a save made while it
     * runs is merged in too. The copy saved; unsaved when this object went away.
     */
    [[nodiscard]] QCoro::Task<Pocket> saveKeptMeanwhile(Pocket handed, Pocket result);
    /**
     * `handed` through the gate; what the computer took leaves the open copy's
     * outbox in a save as soon as the pass ends (`withPassOutcome`), before
     * any refresh, so nothing it took is ever sent again, whenever the app
     * ends. Counted in `sendsInFlight` until then.
     */
    [[nodiscard]] QCoro::Task<GatePass> sendPending(Pocket handed);
    /** Passes through the gate on the network, or whose outcome is not saved yet. */
    int sendsInFlight() const { return m_sendsInFlight; }

Q_SIGNALS:
    /** The open copy, the online flag or the revision changed. */
    void changed();
    /** The last send in flight has its outcome saved. */
    void sendsSettled();

private:
    /** Counts a pass from the gate to the save of its outcome. */
    class SendInFlight
    {
    public:
        explicit SendInFlight(OpenCopy *copy) : m_copy(copy) { ++copy->m_sendsInFlight; }
        ~SendInFlight()
        {
            if (m_copy && --m_copy->m_sendsInFlight == 0)
                Q_EMIT m_copy->sendsSettled();
        }
        SendInFlight(const SendInFlight &) = delete;
        SendInFlight &operator=(const SendInFlight &) = delete;

    private:
        QPointer<OpenCopy> m_copy;
    };

    PhoneHome &m_home;
    QNetworkAccessManager &m_network;
    OutboxGate &m_gate;
    int m_revision = 0;
    int m_sendsInFlight = 0;
};
