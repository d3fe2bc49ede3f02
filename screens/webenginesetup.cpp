// SPDX-License-Identifier: MIT
#include "webenginesetup.h"

#include <QByteArray>
#include <QList>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace {

// Without it Chromium builds no accessibility tree for the page, and a
// screen reader finds the platform an empty document.
const QByteArray rendererAccessibility = QByteArrayLiteral("--force-renderer-accessibility");

} // namespace

QByteArray chromiumFlagsWithAccessibility(const QByteArray &flags)
{
    const QList<QByteArray> given = flags.simplified().split(' ');
    if (given.contains(rendererAccessibility))
        return flags;
    const QByteArray trimmed = flags.trimmed();
    return trimmed.isEmpty() ? rendererAccessibility : trimmed + ' ' + rendererAccessibility;
}

void prepareWebEngine()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlagsWithAccessibility(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    QtWebEngineQuick::initialize();
}
