// SPDX-License-Identifier: MIT
#pragma once

#include "home/phonehome.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/** The unlock screen's state: the typed passcode, the note and whether the copy is opening. */
class UnlockScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PhoneHome *home READ home WRITE setHome NOTIFY homeChanged REQUIRED)
    Q_PROPERTY(QString pass READ pass WRITE setPass NOTIFY passChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY busyChanged)
public:
    explicit UnlockScreen(QObject *parent = nullptr);

    PhoneHome *home() const { return m_home; }
    void setHome(PhoneHome *home);
    QString pass() const { return m_pass; }
    void setPass(const QString &pass);
    QString note() const { return m_note; }
    bool busy() const { return m_busy; }
    QString buttonTitle() const;

    /** Opens the copy with the passcode exactly as typed; a second press while opening does nothing. */
    Q_INVOKABLE void unlock();

Q_SIGNALS:
    void homeChanged();
    void passChanged();
    void noteChanged();
    void busyChanged();

private:
    QCoro::Task<> runUnlock(QString passcode);
    void setBusy(bool busy);

    QPointer<PhoneHome> m_home;
    QString m_pass;
    QString m_note = QStringLiteral("The copy on this phone opens with the computer off.");
    bool m_busy = false;
};
