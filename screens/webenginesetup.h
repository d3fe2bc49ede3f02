// SPDX-License-Identifier: MIT
#pragma once

/**
 * Gets the web engine ready; call it before the application object is made.
 * As root, Chromium refuses its sandbox, so the sandbox is turned off for
 * that case only.
 */
void prepareWebEngine();
