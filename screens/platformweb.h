// SPDX-License-Identifier: MIT
#pragma once

#include "web/coordinator.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QtQml/qqmlregistration.h>

/**
 * The bridge between the platform's web view and the rules in web/: it
 * decides what loads and when, which navigations may go on, answers new
 * windows and camera or microphone requests, and keeps the failure state
 * that shows the panel. The view only carries out what it asks for.
 */
class PlatformWeb : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString door READ door WRITE setDoor NOTIFY addressChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY addressChanged)
    Q_PROPERTY(int attempt READ attempt NOTIFY attemptChanged)
    Q_PROPERTY(bool failed READ failed WRITE setFailed NOTIFY failedChanged)
    Q_PROPERTY(QString hideScript READ hideScript CONSTANT)
    /** The script that tells, on the console, that a page's main document has come. */
    Q_PROPERTY(QString documentScript READ documentScript CONSTANT)
    /** How long one load the view was asked for may take, in milliseconds. */
    Q_PROPERTY(int loadTimeout READ loadTimeout WRITE setLoadTimeout NOTIFY loadTimeoutChanged)
    /** Whether the view is loading a page right now; bound to the view. */
    Q_PROPERTY(bool viewLoading MEMBER m_viewLoading NOTIFY viewLoadingChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY promptChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY promptChanged)
public:
    explicit PlatformWeb(QObject *parent = nullptr);

    QString door() const { return m_coordinator.door(); }
    void setDoor(const QString &door);
    QString path() const { return m_coordinator.path(); }
    void setPath(const QString &path);
    int attempt() const { return m_coordinator.attempt(); }
    bool failed() const { return m_coordinator.failed(); }
    void setFailed(bool failed);
    QString hideScript() const;
    QString documentScript() const;
    int loadTimeout() const { return m_deadline.interval(); }
    void setLoadTimeout(int milliseconds);
    bool asking() const { return !m_questions.isEmpty(); }
    QString prompt() const;

    /** The view exists with its script in place: the first load step. */
    Q_INVOKABLE void start();
    /** The panel's button: away with the panel, and the page loads again. */
    Q_INVOKABLE void tryAgain();

    /** Whether the view may follow a navigation; a rewritten one is loaded instead. */
    Q_INVOKABLE bool allowNavigation(const QUrl &url);
    /** A link or script asked for a window: it opens in this view, if anywhere. */
    Q_INVOKABLE void openNewWindow(const QUrl &url);
    Q_INVOKABLE void loadingChanged(const QWebEngineLoadingInfo &info);
    /** A line a page (or documentScript) wrote on the console. */
    Q_INVOKABLE void consoleMessage(const QString &message);

    /** A page wants the camera, the microphone or both; the user is asked. */
    Q_INVOKABLE void askForMedia(const QUrl &origin, int feature, bool camera, bool microphone);
    /** The user's answer to the question shown. */
    Q_INVOKABLE void answerMedia(bool allow);

Q_SIGNALS:
    void addressChanged();
    void attemptChanged();
    void failedChanged();
    void loadTimeoutChanged();
    void viewLoadingChanged();
    void promptChanged();

    /** The view is to load this address. */
    void loadRequested(const QUrl &url);
    /** The view is to stop loading. */
    void stopRequested();
    /** The view is to pass the user's answer on to the page. */
    void mediaAnswered(const QUrl &origin, int feature, bool granted);

private:
    struct MediaQuestion {
        QUrl origin;
        int feature;
        QString text;
    };

    void update();
    void load(const QUrl &url);
    void loadLater(const QUrl &url);
    void timedOut();

    Coordinator m_coordinator{{}, {}, 0};
    bool m_started = false;
    bool m_viewLoading = false;
    // The view has started the load the deadline runs for, so a document
    // that comes now is that load's and not the one it replaced.
    bool m_loadStarted = false;
    QTimer m_deadline;
    QList<MediaQuestion> m_questions;
};
