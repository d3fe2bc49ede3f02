// SPDX-License-Identifier: MIT
#pragma once

// What Qt WebEngine 6.4 itself says on every start in a headless run: the
// registration of its own QML types, and software drawing for want of
// OpenGL. A test that fails on any warning lets exactly these pass
// (tests/package/install_test.sh holds the same list for the installed app).

#include <QString>
#include <QStringList>

inline bool isWebEngineStartNotice(const QString &message)
{
    static const QStringList notices{
        QStringLiteral("QWebEngineCertificateError is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type."),
        QStringLiteral("QWebEngineFullScreenRequest is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type."),
        QStringLiteral("QWebEngineLoadingInfo is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type."),
        QStringLiteral("No suitable graphics backend found\n"),
    };
    return notices.contains(message);
}
