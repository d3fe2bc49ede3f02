// SPDX-License-Identifier: MIT
#include "unlockscreen.h"

// Holds the unlock screen's passcode, note and busy flag for QML, each setter signalling only on a
// real change. unlock() sets busy and starts runUnlock, which opens the home's vault with the
// passcode. On failure it shows the error as the note and clears busy; on success it hands the
// opened copy and passcode to the home.
UnlockScreen::UnlockScreen(QObject *parent)
    : QObject(parent)
{
}

void UnlockScreen::setHome(PhoneHome *home)
{
    if (m_home == home)
        return;
    m_home = home;
    Q_EMIT homeChanged();
}

void UnlockScreen::setPass(const QString &pass)
{
    if (m_pass == pass)
        return;
    m_pass = pass;
    Q_EMIT passChanged();
}

QString UnlockScreen::buttonTitle() const
{
    return m_busy ? QStringLiteral("Opening…") : QStringLiteral("Unlock");
}

void UnlockScreen::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void UnlockScreen::unlock()
{
    // Busy blocks a second open while one is awaited, and runUnlock reads the vault through the
    // home without checking it.
    if (m_busy || !m_home)
        return;
    setBusy(true);
    runUnlock(m_pass);
}

QCoro::Task<> UnlockScreen::runUnlock(QString passcode)
{
    // Guarded pointers, since the screen or the home may be destroyed while the open is awaited.
    QPointer<UnlockScreen> self(this);
    QPointer<PhoneHome> home = m_home;
    auto opened = co_await openCopy(home->vault(), passcode);
    if (!self)
        co_return;
    if (!opened) {
        m_note = opened.error().description();
        Q_EMIT noteChanged();
        setBusy(false);
        co_return;
    }
    // busy stays set: this screen is replaced by the open copy.
    if (home)
        home->onOpen(std::move(opened).value(), passcode);
}
