// SPDX-License-Identifier: MIT
// Test entry point: a Qt application object so that coroutines, workers and
// QML can run, then GoogleTest. ORBIN_TEST_WEB also readies the web engine,
// which has to happen before the application object.
#ifdef ORBIN_TEST_WEB
#include "screens/webenginesetup.h"
#define ORBIN_TEST_GUI
#endif
#ifdef ORBIN_TEST_GUI
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QCoreApplication::setOrganizationName(QStringLiteral("OrbinTest"));
    QCoreApplication::setApplicationName(QStringLiteral("orbin-phone-tests"));
#ifdef ORBIN_TEST_WEB
    // No camera or microphone here: Chromium's stand-ins let a page ask for them.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
    prepareWebEngine();
#endif
#ifdef ORBIN_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
