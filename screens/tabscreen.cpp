// SPDX-License-Identifier: MIT
#include "tabscreen.h"

#include "home/phonehome.h"
#include "link/urlescape.h"
#include "outbox/keptmeanwhile.h"
#include "outbox/outboxgate.h"
#include "platform/clock.h"
#include "platform/sleeper.h"
#include "platform/workerresult.h"
#include "screens/pagerows.h"
#include "sync/refreshcycle.h"

#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto onlineSleep = 12s;
constexpr auto offlineSleep = 20s;
// While the computer stays on and nothing waits, the copy is refreshed about once a minute.
constexpr qint64 refreshAge = 60;

/** The copy with the found computer's address, and its key when the copy has none yet. */
Pocket pointedAt(Pocket pocket, const FoundDoor &found)
{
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
    connect(&m_services.home, &PhoneHome::changed, this, &TabScreen::changed);
}

TabScreen::~TabScreen()
{
    stop();
    m_lookCancellation.cancel();
}

const Pocket &TabScreen::pocket() const
{
    const auto &open = m_services.home.pocket();
    return open ? *open : m_noCopy;
}

void TabScreen::setSection(int section)
{
    if (m_section == section || section < 0 || section > 3)
        return;
    m_section = section;
    Q_EMIT changed();
}

bool TabScreen::online() const
{
    return m_services.home.online();
}

QString TabScreen::door() const
{
    return pocket().door;
}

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
    const QString &name = pocket().name;
    const bool nameless = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'+'; });
    return nameless ? QStringLiteral("OrbinHaveN") : plusName(name);
}

int TabScreen::waitingCount() const
{
    return int(pocket().outbox.size());
}

QString TabScreen::lookTitle() const
{
    return m_busy ? QStringLiteral("Looking…") : QStringLiteral("Look for the computer");
}

void TabScreen::setOnline(bool online)
{
    m_services.home.setOnline(online);
}

void TabScreen::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

void TabScreen::save(Pocket pocket)
{
    ++m_revision;
    m_services.home.save(std::move(pocket));
    Q_EMIT changed();
}

QCoro::Task<Pocket> TabScreen::saveKeptMeanwhile(Pocket handed, Pocket result)
{
    QPointer<TabScreen> self(this);
    for (;;) {
        const int revision = m_revision;
        auto merging = workerResult(
            QtConcurrent::run([handed, result, current = pocket()] { return mergeKeptMeanwhile(handed, result, current); }));
        Pocket merged = co_await merging;
        if (!self)
            co_return merged;
        if (m_revision == revision) {
            save(merged);
            co_return merged;
        }
        // The open copy changed while the merge ran: merge again from it.
    }
}

void TabScreen::onOpen(QString path)
{
    if (!online() || path.isEmpty())
        return;
    m_platformPath = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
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
    if (m_closing == waitingForSends)
        return;
    m_closing = waitingForSends;
    Q_EMIT changed();
}

QCoro::Task<TabScreen::GatePass> TabScreen::sendPending(Pocket handed)
{
    QPointer<TabScreen> self(this);
    const SendInFlight sending(this);
    QNetworkAccessManager &network = m_services.network;
    OutboxGate &gate = m_services.gate;
    const int revision = m_revision;
    auto passing = gate.sendPending(network, handed);
    Pocket sent = co_await passing;
    if (!self)
        co_return GatePass{std::move(sent), true};
    const bool changedMeanwhile = m_revision != revision;
    if (std::optional<Pocket> outcome = withPassOutcome(handed, sent, pocket()))
        save(std::move(*outcome));
    co_return GatePass{std::move(sent), changedMeanwhile};
}

QCoro::Task<> TabScreen::runLook()
{
    const Running running(this);
    QPointer<TabScreen> self(this);
    m_busy = true;
    // Raised first, so that a watcher turn already on the network drops its result.
    ++m_revision;
    m_status = tabText::looking;
    Q_EMIT changed();

    const std::optional<FoundDoor> found = co_await m_services.discovery.find(pocket().sealPublic, &m_lookCancellation);
    if (!self)
        co_return;
    if (found) {
        setOnline(true);
        const Pocket handed = pointedAt(pocket(), *found);
        QNetworkAccessManager &network = m_services.network;
        GatePass pass = co_await sendPending(handed);
        if (!self)
            co_return;
        Pocket result = std::move(pass.sent);
        // Closing: what was sent is saved already, the refresh would be thrown away.
        if (!m_lookCancellation.isCancelled())
            result = co_await refreshCopy(network, std::move(result), m_services.home.openedMessages());
        if (!self)
            co_return;
        // The user may have kept or accepted something while this ran: merge, never overwrite.
        const Pocket saved = co_await saveKeptMeanwhile(handed, std::move(result));
        if (!self)
            co_return;
        m_status = tabText::platformStatus(saved.outbox.size());
    } else {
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
        if (!co_await sleeper.sleep(pause, cancellation))
            co_return;
    }
}

QCoro::Task<> TabScreen::watcherTurn(QPointer<Cancellation> cancellation)
{
    QPointer<TabScreen> self(this);
    const Pocket snapshot = pocket();
    const bool wasOnline = online();
    const int revision = m_revision;
    if (m_busy)
        co_return; // the user's look is running; the watcher only sleeps meanwhile

    const Discovery discovery = m_services.discovery;
    std::optional<FoundDoor> found;
    if (const QString door = trimmedDoor(snapshot.door); !door.isEmpty())
        found = co_await discovery.probe(door, snapshot.sealPublic, cancellation);
    if (!found && self && cancellation && !cancellation->isCancelled())
        found = co_await discovery.find(snapshot.sealPublic, cancellation);

    const auto stale = [&] { return !self || !cancellation || cancellation->isCancelled() || m_revision != revision || m_busy; };
    if (stale())
        co_return;

    if (!found) {
        if (wasOnline || m_status.startsWith(QLatin1String("Opening"))) {
            setOnline(false);
            setStatus(tabText::offStatus(snapshot.outbox.size()));
        }
        co_return;
    }

    const qint64 now = m_services.clock.secondsSinceEpoch();
    const bool due = !wasOnline || !snapshot.outbox.isEmpty() || found->url != snapshot.door || !m_lastRefresh
        || now - *m_lastRefresh > refreshAge;
    if (!due)
        co_return;

    QNetworkAccessManager &network = m_services.network;
    const GatePass pass = co_await sendPending(pointedAt(snapshot, *found));
    // The user's newer change wins: a copy refreshed from an older snapshot
    // would be dropped, so none is fetched. What the pass sent is saved already.
    if (!self || !cancellation || cancellation->isCancelled() || pass.copyChangedMeanwhile)
        co_return;
    const int passed = m_revision;
    Pocket refreshed = co_await refreshCopy(network, pass.sent, m_services.home.openedMessages());
    if (!self || !cancellation || cancellation->isCancelled())
        co_return;
    if (m_revision != passed)
        co_return;
    const qsizetype waiting = refreshed.outbox.size();
    save(std::move(refreshed));
    setOnline(true);
    setStatus(tabText::platformStatus(waiting));
    m_lastRefresh = m_services.clock.secondsSinceEpoch();
}
