// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

/**
 * Gets the web engine ready; call it before the application object is made.
 * As root, Chromium refuses its sandbox, so the sandbox is turned off for
 * that case only. The platform's pages are made readable by a screen reader
 * (Chromium's renderer accessibility), added to whatever Chromium flags the
 * user set.
 */
void prepareWebEngine();

/** The Chromium flags given, with renderer accessibility added when they lack it. */
QByteArray chromiumFlagsWithAccessibility(const QByteArray &flags);
