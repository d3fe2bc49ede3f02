// SPDX-License-Identifier: MIT
#pragma once

// What Qt WebEngine 6.4 itself says in a headless run once a page shows the
// platform: the registration of its own QML types, when PlatformSite (the one
// file importing QtWebEngine) first loads, and software drawing for want of
// OpenGL. A test that fails on any warning lets exactly these pass; the app's
// start, which loads no web engine QML, is held to saying nothing at all
// (app_process_test, tests/package/install_test.sh).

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
