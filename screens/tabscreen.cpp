// SPDX-License-Identifier: MIT
#include "tabscreen.h"

#include "link/urlescape.h"
#include "platform/clock.h"
#include "platform/sleeper.h"
#include "screens/pageactions.h"
#include "screens/pagerows.h"
#include "screens/placepage.h"
#include "screens/theme.h"
#include "sync/refreshcycle.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

// The watcher waits 12 s before its next turn while the computer is on, and 20 s while it is off.
constexpr auto onlineSleep = 12s;
constexpr auto offlineSleep = 20s;
// While the computer stays on and nothing waits, the copy is refreshed about once a minute.
constexpr qint64 refreshAge = 60;

/** The copy with the found computer's address, and its key when the copy has none yet. */
Pocket pointedAt(Pocket pocket, const FoundDoor &found)
{
    // The address always follows what was found; a key already in the copy is kept, and the found
    // key only fills an empty one.
    pocket.door = found.url;
    if (pocket.sealPublic.isEmpty())
        pocket.sealPublic = found.publicKey;
    return pocket;
}

} // namespace

QString tabText::platformStatus(qsizetype waiting)
{
    if (waiting == 0)
        return QStringLiteral("Platform on this phone");
    return QStringLiteral("Platform on this phone · %1 still waiting").arg(waiting);
}

QString tabText::waitingLine(qsizetype waiting)
{
    return waiting == 0 ? QString() : QStringLiteral("%1 waiting for the computer").arg(waiting);
}

// For example, over the list with the computer on, the bar shows the list's title and a Platform
// button; with it off, only the title, and Action None means no button.
HomeBar HomeBar::of(bool platformShown, bool online, const QString &listTitle)
{
    if (platformShown)
        return {.title = QStringLiteral("Orbin"), .trailingText = QStringLiteral("Saved copy"), .action = Action::ShowSavedCopy};
    if (online)
        return {.title = listTitle, .trailingText = QStringLiteral("Platform"), .action = Action::ShowPlatform};
    return {.title = listTitle};
}

QColor onlineDotColor(bool online)
{
    return online ? Theme::paletteGreen : Theme::dimmedCream;
}

QString tabText::offStatus(qsizetype waiting)
{
    if (waiting == 0)
        return QStringLiteral("Computer off · copy on this phone");
    return QStringLiteral("Computer off · %1 waiting").arg(waiting);
}

TabScreen::TabScreen(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // Every property notifies through changed, so relaying the copy's signal makes QML re-read
    // online, door, the titles and the waiting counts whenever the copy changes.
    connect(&m_services.copy, &OpenCopy::changed, this, &TabScreen::changed);
}

TabScreen::~TabScreen()
{
    stop();
    m_lookCancellation.cancel();
}

const Pocket &TabScreen::pocket() const
{
    return m_services.copy.pocket();
}

void TabScreen::setSection(int section)
{
    // Only sections 0 to 3 exist; setSection(4) or setSection(-1) is ignored, as is setting the
    // current one, so no signal fires.
    if (m_section == section || section < 0 || section > 3)
        return;
    m_section = section;
    Q_EMIT changed();
}

bool TabScreen::online() const
{
    return m_services.copy.online();
}

QString TabScreen::door() const
{
    return pocket().door;
}

// A saved address is needed as well as the online flag: with an empty door there is no platform to
// show.
bool TabScreen::platformShown() const
{
    return online() && !m_showingCopy && !door().isEmpty();
}

QString TabScreen::homeTabTitle() const
{
    return online() && !m_showingCopy ? QStringLiteral("Orbin") : QStringLiteral("Copy");
}

QString TabScreen::listTitle() const
{
    // A name of plus signs alone is still a name: it reads "+" as a note of that name does.
    const QString &name = pocket().name;
    return name.isEmpty() ? QStringLiteral("OrbinHaveN") : plusName(name);
}

int TabScreen::waitingCount() const
{
    return int(pocket().outbox.size());
}

QString TabScreen::lookTitle() const
{
    return m_busy ? QStringLiteral("Looking…") : QStringLiteral("Look for the computer");
}

QStringList TabScreen::places() const
{
    return placeListNames();
}

void TabScreen::setOnline(bool online)
{
    m_services.copy.setOnline(online);
}

void TabScreen::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

void TabScreen::onOpen(QString path)
{
    const std::optional<QString> opened = rowPath(path);
    // Paths that rowPath rejects, and any open while offline, leave the tabs as they are.
    if (!online() || !opened)
        return;
    m_platformPath = *opened;
    m_showingCopy = false;
    m_section = 0;
    Q_EMIT changed();
    Q_EMIT platformOpened();
}

void TabScreen::showSavedCopy()
{
    m_showingCopy = true;
    Q_EMIT changed();
}

void TabScreen::showPlatform()
{
    m_platformPath = QStringLiteral("/directory");
    m_showingCopy = false;
    Q_EMIT changed();
}

void TabScreen::homeBarTrailing()
{
    switch (homeBar().action) {
    case HomeBar::Action::ShowSavedCopy:
        showSavedCopy();
        break;
    case HomeBar::Action::ShowPlatform:
        showPlatform();
        break;
    case HomeBar::Action::None:
        break;
    }
}

void TabScreen::look()
{
    if (m_busy)
        return;
    runLook();
}

void TabScreen::start()
{
    if (m_watch)
        return;
    // The token is a child of this screen and is handed on as a guarded pointer, so the loop also
    // ends if the token is deleted.
    m_watch = new Cancellation(this);
    runWatcher(m_watch);
}

void TabScreen::stop()
{
    if (!m_watch)
        return;
    m_watch->cancel();
    // The loop sees the cancellation, or finds it gone, at its next step.
    m_watch->deleteLater();
    m_watch = nullptr;
}

void TabScreen::close(bool waitingForSends)
{
    stop();
    m_lookCancellation.cancel();
    // The watcher and any look end on every call; only the note's flag is guarded, so a repeat
    // call emits no signal.
    if (m_closing == waitingForSends)
        return;
    m_closing = waitingForSends;
    Q_EMIT changed();
}

QCoro::Task<> TabScreen::runLook()
{
    // Counted from here until the coroutine ends, so idle() stays false across every await below.
    const Running running(this);
    QPointer<TabScreen> self(this);
    m_busy = true;
    // Raised first, so that a watcher turn already on the network drops its result.
    m_services.copy.raiseRevision();
    m_status = tabText::looking;
    Q_EMIT changed();

    const std::optional<FoundDoor> found = co_await m_services.discovery.find(pocket().sealPublic, &m_lookCancellation);
    if (!self)
        co_return;
    if (found) {
        setOnline(true);
        const Pocket handed = pointedAt(pocket(), *found);
        OpenCopy &copy = m_services.copy;
        OpenCopy::GatePass pass = co_await copy.sendPending(handed);
        if (!self)
            co_return;
        Pocket result = std::move(pass.sent);
        // Closing: what was sent is saved already, the refresh would be thrown away.
        if (!m_lookCancellation.isCancelled())
            result = co_await refreshCopy(copy.network(), std::move(result), copy.openedMessages());
        if (!self)
            co_return;
        // The user may have kept or accepted something while this ran: merge, never overwrite.
        const Pocket saved = co_await copy.saveKeptMeanwhile(handed, std::move(result));
        if (!self)
            co_return;
        // The count comes from the saved copy; for example, two items left in its outbox read
        // "Platform on this phone · 2 still waiting".
        m_status = tabText::platformStatus(saved.outbox.size());
    } else {
        // Nothing found: offline, with the outbox counted from the copy as it is now; zero items
        // gives "Computer off · copy on this phone".
        setOnline(false);
        m_status = tabText::offStatus(pocket().outbox.size());
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> TabScreen::runWatcher(QPointer<Cancellation> cancellation)
{
    const Running running(this);
    QPointer<TabScreen> self(this);
    Sleeper &sleeper = m_services.sleeper;
    while (self && cancellation && !cancellation->isCancelled()) {
        co_await watcherTurn(cancellation);
        if (!self || !cancellation || cancellation->isCancelled())
            co_return;
        const auto pause = online() ? onlineSleep : offlineSleep;
        // A false result from the sleep ends the loop without another turn.
        if (!co_await sleeper.sleep(pause, cancellation))
            co_return;
    }
}

QCoro::Task<> TabScreen::watcherTurn(QPointer<Cancellation> cancellation)
{
    QPointer<TabScreen> self(this);
    // The copy, the online flag and the revision are taken before any await, so the checks after
    // the network compare against how things stood when the turn began.
    const Pocket snapshot = pocket();
    const bool wasOnline = online();
    const int revision = this->revision();
    if (m_busy)
        co_return; // the user's look is running; the watcher only sleeps meanwhile

    const Discovery discovery = m_services.discovery;
    std::optional<FoundDoor> found;
    // The saved address is probed first; only when that finds nothing, or no address is saved,
    // does a full search run.
    if (const QString door = trimmedDoor(snapshot.door); !door.isEmpty())
        found = co_await discovery.probe(door, snapshot.sealPublic, cancellation);
    if (!found && self && cancellation && !cancellation->isCancelled())
        found = co_await discovery.find(snapshot.sealPublic, cancellation);

    // The turn's result is dropped if the screen or token went away, the token was cancelled, the
    // revision moved (a look raises it first), or a look began.
    const auto stale = [&] { return !self || !cancellation || cancellation->isCancelled() || this->revision() != revision || m_busy; };
    if (stale())
        co_return;

    if (!found) {
        // Offline is written only when the flag was on, or on the first turn while the status
        // still reads "Opening…", so an off status already shown is not rewritten.
        if (wasOnline || m_status.startsWith(QLatin1String("Opening"))) {
            setOnline(false);
            setStatus(tabText::offStatus(snapshot.outbox.size()));
        }
        co_return;
    }

    const qint64 now = m_services.clock.secondsSinceEpoch();
    // Due when the computer just came back, something waits, it answered at another address, no
    // refresh has run yet, or over 60 s have passed; for example, 45 s since the last refresh, an
    // empty outbox and the same address skip this turn.
    const bool due = !wasOnline || !snapshot.outbox.isEmpty() || found->url != snapshot.door || !m_lastRefresh
        || now - *m_lastRefresh > refreshAge;
    if (!due)
        co_return;

    OpenCopy &copy = m_services.copy;
    const OpenCopy::GatePass pass = co_await copy.sendPending(pointedAt(snapshot, *found));
    // The user's newer change wins: a copy refreshed from an older snapshot
    // would be dropped, so none is fetched. What the pass sent is saved already.
    if (!self || !cancellation || cancellation->isCancelled() || pass.copyChangedMeanwhile)
        co_return;
    // If the revision differs from this value after the refresh, the copy changed meanwhile and
    // the refreshed copy is dropped instead of saved over it.
    const int passed = this->revision();
    Pocket refreshed = co_await refreshCopy(copy.network(), pass.sent, copy.openedMessages());
    if (!self || !cancellation || cancellation->isCancelled())
        co_return;
    if (this->revision() != passed)
        co_return;
    // Counted before refreshed is moved into save.
    const qsizetype waiting = refreshed.outbox.size();
    copy.save(std::move(refreshed));
    setOnline(true);
    setStatus(tabText::platformStatus(waiting));
    // Set only after a refresh has been saved, from the clock read now, so a turn that failed or
    // was dropped leaves the next one due.
    m_lastRefresh = m_services.clock.secondsSinceEpoch();
}
