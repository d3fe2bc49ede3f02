// SPDX-License-Identifier: MIT
#include "setupscreen.h"

#include "home/phonehome.h"
#include "link/admission.h"

#include <QPointer>

namespace {

/**
 * Overwrites a typed secret before letting it go. A text still shared with
 * another holder (the home keeps the passcode) is only released.
 */
void wipe(QString &secret)
{
    // Filling a shared text would first make a private copy and overwrite only that, so the fill
    // runs only while this string alone holds its characters.
    if (secret.isDetached())
        secret.fill(QChar(0));
    secret.clear();
}

} // namespace

// Found decides first: with no computer found the form is at Search whatever confirmed says; found
// but not confirmed gives Words, and both give Phone.
SetupScreen::Section SetupScreen::sectionFor(bool found, bool confirmed)
{
    if (!found)
        return Search;
    return confirmed ? Phone : Words;
}

SetupScreen::SetupScreen(PhoneHome &home, Vault &vault, QNetworkAccessManager &network, Discovery discovery, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_vault(vault)
    , m_network(network)
    , m_discovery(discovery)
{
}

SetupScreen::~SetupScreen()
{
    m_cancellation.cancel();
    wipe(m_pass);
    wipe(m_again);
}

void SetupScreen::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void SetupScreen::setPass(const QString &pass)
{
    if (m_pass == pass)
        return;
    m_pass = pass;
    Q_EMIT passChanged();
}

void SetupScreen::setAgain(const QString &again)
{
    if (m_again == again)
        return;
    m_again = again;
    Q_EMIT againChanged();
}

QString SetupScreen::lookTitle() const
{
    return m_busy ? QStringLiteral("Looking…") : QStringLiteral("Look again");
}

QString SetupScreen::admitTitle() const
{
    return m_busy ? QStringLiteral("Admitting this phone…") : QStringLiteral("Set up this phone");
}

void SetupScreen::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void SetupScreen::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SetupScreen::search()
{
    // Busy is set by both the search and the admission, so neither can start while the other runs.
    if (m_busy)
        return;
    runSearch();
}

void SetupScreen::confirmWords()
{
    if (m_door.isEmpty() || m_confirmed)
        return;
    m_confirmed = true;
    Q_EMIT foundChanged();
}

void SetupScreen::admitPhone()
{
    if (m_busy)
        return;
    runAdmission();
}

QCoro::Task<> SetupScreen::runSearch()
{
    // The screen can be destroyed while the search awaits; this guard tells the coroutine not to
    // touch it after resuming.
    QPointer<SetupScreen> self(this);
    setBusy(true);
    setNote(setupText::looking);
    const std::optional<FoundDoor> found = co_await m_discovery.find(QString(), &m_cancellation);
    if (!self)
        co_return;
    // A new search always goes back to the words, even when the same computer answers.
    m_door = found ? found->url : QString();
    // With nothing found the door, words and key are all emptied, so section() falls back to
    // Search.
    m_words = found ? found->words : QStringList();
    m_sealPublic = found ? found->publicKey : QString();
    m_confirmed = false;
    Q_EMIT foundChanged();
    setNote(found ? setupText::found : setupText::notFound);
    setBusy(false);
}

QCoro::Task<> SetupScreen::runAdmission()
{
    QPointer<SetupScreen> self(this);
    setBusy(true);
    setNote(admissionText::admitting);
    // The form is a snapshot: edits made to the fields while the admission awaits do not change
    // what is sent.
    AdmitForm form{.door = m_door,
                   .words = m_words,
                   .sealPublic = m_sealPublic,
                   .confirmed = m_confirmed,
                   .name = m_name,
                   .pass = m_pass,
                   .again = m_again};
    Result<Pocket> admitted = co_await admit(m_network, m_vault, form);
    if (!self)
        co_return;
    // On failure the error's description becomes the note and busy clears, so the user can correct
    // the form and try again.
    if (!admitted) {
        setNote(admitted.error().description());
        setBusy(false);
        co_return;
    }
    // busy stays set: the home replaces this screen with the open copy.
    m_home.onReady(std::move(admitted).value(), form.pass);
    // The form's copies are released first: while they share the members' text, wiping a member
    // would only clear it; once they are released, a member no longer held elsewhere is
    // overwritten in place.
    wipe(form.pass);
    wipe(form.again);
    wipe(m_pass);
    wipe(m_again);
}
