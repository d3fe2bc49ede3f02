// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWindow;
class TabScreen;

/**
 * Closing the window while the computer is taking something: the window
 * stays, says so, and closes once every send's outcome is saved, or when
 * the bound runs out (what is still unconfirmed then stays in the outbox
 * and goes at the next start). Either way the tabs stop starting new work.
 * A signal asking the app to end goes the same way, through `close`.
 */
class CloseGuard : public QObject
{
    Q_OBJECT
public:
    explicit CloseGuard(TabScreen &tabs, std::chrono::milliseconds bound = std::chrono::seconds(20), QObject *parent = nullptr);

    /** Guards this window's closing. */
    void watch(QWindow *window);
    /** Closes the window as its close button does; quits when there is none. */
    void close();
    /** The window is held open, waiting for sends. */
    bool waiting() const { return m_bound.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void letGo();

    TabScreen &m_tabs;
    QPointer<QWindow> m_window;
    QTimer m_bound;
    bool m_lettingGo = false;
};
