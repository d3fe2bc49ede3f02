// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

/**
 * A task's cancellation, owned by whoever started the task (a view model, a
 * watcher). Coroutines check it after each await and abort their network
 * replies when it fires.
 */
class Cancellation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};
