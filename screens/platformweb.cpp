// SPDX-License-Identifier: MIT
#include "platformweb.h"
#include "pagerows.h"

#include "web/hidescript.h"
#include "web/navigationpolicy.h"

namespace {

constexpr int loadLimitMs = 60 * 1000;

// Chromium's net::ERR_ABORTED: a navigation that was stopped, replaced by
// another or refused by the navigation policy. WebEngine 6.4 reports these as
// stopped loads; should one come as a failure, it is still no failure.
constexpr int abortedNavigation = -3;

bool isCancellation(const QWebEngineLoadingInfo &info)
{
    // A load that ends uncommitted without any error (one replaced by a load
    // of the same address, as a page's window.open answered in this view can
    // be) is reported as failed with no error at all: nothing failed either.
    if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain)
        return true;
    return info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain && info.errorCode() == abortedNavigation;
}

// WebEngine reports a page the computer answered with an HTTP error (404,
// 500) as a failed load; the computer answered, and its page shows.
bool isAnsweredPage(const QWebEngineLoadingInfo &info)
{
    return info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
}

// Written by documentScript once the main document is parsed (its pictures
// may still be coming). It runs in a world of its own, out of the page's
// reach, so a page's own console cannot silence it.
constexpr QStringView documentReady = u"orbin:document-ready";

} // namespace

PlatformWeb::PlatformWeb(QObject *parent)
    : QObject(parent)
{
    // WebEngine has no per-request time-out; this one bounds each load this
    // object starts.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(loadLimitMs);
    connect(&m_deadline, &QTimer::timeout, this, &PlatformWeb::timedOut);
}

void PlatformWeb::setDoor(const QString &door)
{
    if (door == m_coordinator.door())
        return;
    m_coordinator.update(door, m_coordinator.path(), m_coordinator.attempt());
    Q_EMIT addressChanged();
    update();
}

void PlatformWeb::setPath(const QString &path)
{
    if (path == m_coordinator.path())
        return;
    m_coordinator.update(m_coordinator.door(), path, m_coordinator.attempt());
    Q_EMIT addressChanged();
    update();
}

void PlatformWeb::setFailed(bool failed)
{
    if (failed == m_coordinator.failed())
        return;
    m_coordinator.setFailed(failed);
    Q_EMIT failedChanged();
}

QString PlatformWeb::hideScript() const
{
    return ::hideScript();
}

QString PlatformWeb::documentScript() const
{
    return QStringLiteral("console.info('%1');").arg(documentReady);
}

void PlatformWeb::setLoadTimeout(int milliseconds)
{
    if (milliseconds == m_deadline.interval())
        return;
    m_deadline.setInterval(milliseconds);
    Q_EMIT loadTimeoutChanged();
}

QString PlatformWeb::prompt() const
{
    return m_questions.isEmpty() ? QString() : m_questions.first().text;
}

void PlatformWeb::start()
{
    m_started = true;
    update();
}

void PlatformWeb::tryAgain()
{
    m_coordinator.tryAgain();
    Q_EMIT failedChanged();
    Q_EMIT attemptChanged();
    update();
}

bool PlatformWeb::allowNavigation(const QUrl &url)
{
    const NavigationAnswer answer = navigationPolicy(url);
    if (answer.decision == NavigationDecision::CancelAndLoad)
        loadLater(answer.load);
    return answer.decision == NavigationDecision::Allow;
}

void PlatformWeb::openNewWindow(const QUrl &url)
{
    if (const auto target = newWindowTarget(url))
        loadLater(*target);
}

void PlatformWeb::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loadStarted = m_deadline.isActive();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // How WebEngine 6.4 reports a navigation that was stopped, replaced
        // or refused by the policy (ERR_ABORTED): never a failure. Whatever
        // replaced it reports for itself, and the deadline keeps running for it.
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_deadline.stop();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (isCancellation(info))
            return;
        m_deadline.stop();
        if (!isAnsweredPage(info))
            setFailed(true);
        return;
    }
}

void PlatformWeb::consoleMessage(const QString &message)
{
    // The time-out is for the computer's answer, not for its last picture:
    // once the document has come, a slow image never replaces it with the panel.
    if (message == documentReady && m_loadStarted)
        m_deadline.stop();
}

void PlatformWeb::askForMedia(const QUrl &origin, int feature, bool camera, bool microphone)
{
    const QString what = camera && microphone ? QStringLiteral("the camera and the microphone")
                         : camera             ? QStringLiteral("the camera")
                                              : QStringLiteral("the microphone");
    // A host name may hold right-to-left text of its own: kept apart from the question around it.
    const QString who = origin.host().isEmpty() ? QStringLiteral("This page") : isolated(origin.host());
    m_questions.append({origin, feature, QStringLiteral("%1 would like to use %2.").arg(who, what)});
    if (m_questions.size() == 1)
        Q_EMIT promptChanged();
}

void PlatformWeb::answerMedia(bool allow)
{
    if (m_questions.isEmpty())
        return;
    const MediaQuestion question = m_questions.takeFirst();
    Q_EMIT promptChanged();
    Q_EMIT mediaAnswered(question.origin, question.feature, allow);
}

void PlatformWeb::update()
{
    if (!m_started)
        return;
    if (const auto url = m_coordinator.loadStep())
        load(*url);
}

void PlatformWeb::load(const QUrl &url)
{
    m_loadStarted = false;
    m_deadline.start();
    Q_EMIT loadRequested(url);
}

void PlatformWeb::loadLater(const QUrl &url)
{
    // The view is in the middle of asking; it takes the new load once it has its answer.
    QMetaObject::invokeMethod(
        this, [this, url] { load(url); }, Qt::QueuedConnection);
}

void PlatformWeb::timedOut()
{
    // A load that was replaced by one the user started, which has finished
    // since, leaves nothing to stop.
    if (!m_viewLoading)
        return;
    setFailed(true);
    Q_EMIT stopRequested();
}
