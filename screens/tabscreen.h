// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "link/discovery.h"
#include "platform/cancellation.h"
#include "screens/opencopy.h"
#include "screens/presetsingleton.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class Clock;
class Sleeper;

namespace tabText {
inline const QString opening = QStringLiteral("Opening the copy on this phone");
inline const QString looking = QStringLiteral("Looking on this Wi-Fi");
/** "Platform on this phone", with " · N still waiting" while the outbox holds N items. */
QString platformStatus(qsizetype waiting);
/** "Computer off · copy on this phone", or "Computer off · N waiting". */
QString offStatus(qsizetype waiting);
/** Shown while the window, asked to close, waits for a send on the network. */
inline const QString finishingSend = QStringLiteral("Finishing the send to the computer before closing.");
/** "N waiting for the computer" under the status while the outbox holds N items; empty while it holds none. */
QString waitingLine(qsizetype waiting);
} // namespace tabText

/** The home tab's navigation bar: its title, and its one trailing button with what that does. */
struct HomeBar {
    /** What the trailing button does; with None there is no button. */
    enum class Action { None, ShowSavedCopy, ShowPlatform };

    QString title;
    QString trailingText;
    Action action = Action::None;

    /**
     * Over the platform: "Orbin", and "Saved copy" back to the list. Over the
     * list: the list's title, and "Platform" while the computer is on.
     */
    static HomeBar of(bool platformShown, bool online, const QString &listTitle);
    bool operator==(const HomeBar &) const = default;
};

/** The dot beside the status: green while the computer is on, dimmed cream while it is off. */
QColor onlineDotColor(bool online);

/**
 * The open copy's tabs: the online state, the watcher that keeps looking for
 * the computer while the tabs are on screen, the user's look, and the home
 * tab's list of places and the platform it opens.
 */
class TabScreen : public QObject, public PresetSingleton<TabScreen>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(bool showingCopy READ showingCopy NOTIFY changed)
    Q_PROPERTY(QString platformPath READ platformPath NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString door READ door NOTIFY changed)
    Q_PROPERTY(bool platformShown READ platformShown NOTIFY changed)
    Q_PROPERTY(QString homeTabTitle READ homeTabTitle NOTIFY changed)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(QString waitingLine READ waitingLine NOTIFY changed)
    Q_PROPERTY(QColor onlineDotColor READ onlineDotColor NOTIFY changed)
    Q_PROPERTY(QString homeBarTitle READ homeBarTitle NOTIFY changed)
    Q_PROPERTY(QString homeBarTrailingText READ homeBarTrailingText NOTIFY changed)
    Q_PROPERTY(QString lookTitle READ lookTitle NOTIFY changed)
    Q_PROPERTY(QString closingNote READ closingNote NOTIFY changed)
    /** The places the home tab lists. */
    Q_PROPERTY(QStringList places READ places CONSTANT)
public:
    /** What the tabs work with; main() hands in the real ones, tests their own. */
    struct Services {
        OpenCopy &copy;
        Discovery discovery;
        Clock &clock;
        Sleeper &sleeper;
    };

    explicit TabScreen(Services services, QObject *parent = nullptr);
    ~TabScreen() override;

    QString status() const { return m_status; }
    bool busy() const { return m_busy; }
    int revision() const { return m_services.copy.revision(); }
    int section() const { return m_section; }
    void setSection(int section);
    bool showingCopy() const { return m_showingCopy; }
    QString platformPath() const { return m_platformPath; }
    bool online() const;
    QString door() const;
    /** The home tab shows the computer's platform rather than the saved copy. */
    bool platformShown() const;
    QString homeTabTitle() const;
    QString listTitle() const;
    int waitingCount() const;
    QString waitingLine() const { return tabText::waitingLine(waitingCount()); }
    QColor onlineDotColor() const { return ::onlineDotColor(online()); }
    HomeBar homeBar() const { return HomeBar::of(platformShown(), online(), listTitle()); }
    QString homeBarTitle() const { return homeBar().title; }
    QString homeBarTrailingText() const { return homeBar().trailingText; }
    QString lookTitle() const;
    QStringList places() const;
    bool watching() const { return !m_watch.isNull(); }
    /** No look and no watcher turn is still on its way; the services may go. */
    bool idle() const { return m_running == 0; }
    /** Passes through the gate on the network, or whose outcome is not saved yet. */
    int sendsInFlight() const { return m_services.copy.sendsInFlight(); }
    QString closingNote() const { return m_closing ? tabText::finishingSend : QString(); }
    /**
     * The window is closing: ends the watcher and any look, so no new pass
     * starts; `waitingForSends` shows the note that it waits for a send.
     */
    void close(bool waitingForSends);

    /** The open copy the tabs save through; the same object every place page is handed. */
    OpenCopy &copy() const { return m_services.copy; }

    /** Shows the platform at the path on the home tab, only while online, with no page left over it. */
    Q_INVOKABLE void onOpen(QString path);
    /** "Look for the computer": one search at once, then sending and refreshing. Ignored while busy. */
    Q_INVOKABLE void look();
    /** The "Saved copy" toolbar button. */
    Q_INVOKABLE void showSavedCopy();
    /** The "Platform" toolbar button: back to the directory page. */
    Q_INVOKABLE void showPlatform();
    /** The home tab bar's trailing button, whichever it is now. */
    Q_INVOKABLE void homeBarTrailing();
    /** Starts the watcher when the tabs appear; a second call while it runs does nothing. */
    Q_INVOKABLE void start();
    /** Ends the watcher, also in the middle of a sleep or a search, when the tabs leave. */
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void changed();
    /** onOpen took the home tab to the platform: whatever page was opened over it goes. */
    void platformOpened();

private:
    QCoro::Task<> runLook();
    QCoro::Task<> runWatcher(QPointer<Cancellation> cancellation);
    QCoro::Task<> watcherTurn(QPointer<Cancellation> cancellation);
    const Pocket &pocket() const;
    void setOnline(bool online);
    void setStatus(const QString &status);

    /** Counts a look or a watcher from its start to its end, even past the screen. */
    class Running
    {
    public:
        explicit Running(TabScreen *screen) : m_screen(screen) { ++screen->m_running; }
        ~Running()
        {
            if (m_screen)
                --m_screen->m_running;
        }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        QPointer<TabScreen> m_screen;
    };

    Services m_services;
    int m_running = 0;
    bool m_closing = false;
    QPointer<Cancellation> m_watch; // the running watcher's, a child of this screen
    // Ends a look still running when the tabs go away.
    Cancellation m_lookCancellation;
    std::optional<qint64> m_lastRefresh; // the watcher's last successful refresh

    QString m_status = tabText::opening;
    bool m_busy = false;
    int m_section = 0;
    bool m_showingCopy = false;
    QString m_platformPath = QStringLiteral("/directory");
};
