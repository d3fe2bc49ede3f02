// SPDX-License-Identifier: MIT
#pragma once

#include "webenginenotices.h"

#include <QStringList>
#include <QtGlobal>

/**
 * Collects every warning Qt prints while it lives, WebEngine's own start
 * notices aside; a test that shows QML fails on any of them.
 */
class QmlWarnings
{
public:
    QmlWarnings()
    {
        s_into = &list;
        m_previous = qInstallMessageHandler(collect);
    }
    ~QmlWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_into = nullptr;
    }
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    QStringList list;

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && s_into && !isWebEngineStartNotice(message))
            s_into->append(message);
    }

    static inline QStringList *s_into = nullptr;
    QtMessageHandler m_previous = nullptr;
};
