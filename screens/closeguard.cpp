// SPDX-License-Identifier: MIT
#include "closeguard.h"

#include "screens/tabscreen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

CloseGuard::CloseGuard(TabScreen &tabs, std::chrono::milliseconds bound, QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(bound);
    connect(&m_bound, &QTimer::timeout, this, &CloseGuard::letGo);
    // If every send settles while the bound runs, the window closes at once instead of waiting out
    // the timer; with the timer idle, nothing is being held open.
    connect(&m_tabs.copy(), &OpenCopy::sendsSettled, this, [this] {
        if (m_bound.isActive())
            letGo();
    });
}

void CloseGuard::watch(QWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void CloseGuard::close()
{
    // Without a visible window no Close event would arrive to filter, so the app quits directly.
    if (m_window && m_window->isVisible())
        m_window->close();
    else
        QCoreApplication::quit();
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Once letting go, every event passes untouched, so the close that letGo itself starts is not
    // held a second time.
    if (watched != m_window || event->type() != QEvent::Close || m_lettingGo)
        return QObject::eventFilter(watched, event);
    // No new look, watcher turn or pass starts from here on.
    m_tabs.close(m_tabs.sendsInFlight() > 0);
    if (m_tabs.sendsInFlight() == 0) {
        m_lettingGo = true;
        return QObject::eventFilter(watched, event);
    }
    // A second close while waiting changes nothing: the bound still holds.
    if (!m_bound.isActive())
        m_bound.start();
    // Ignoring the event keeps the window open; returning true keeps it from the window.
    event->ignore();
    return true;
}

void CloseGuard::letGo()
{
    m_bound.stop();
    m_lettingGo = true;
    close();
}
