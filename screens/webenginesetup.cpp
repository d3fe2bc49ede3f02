// SPDX-License-Identifier: MIT
#include "webenginesetup.h"

#include <QByteArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

void prepareWebEngine()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}
