// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * The style that hides the computer-only parts of the platform (its
 * navigation, its settings and every link into the building tools) and
 * shows the note written for phones.
 */
QString hideStyle();

/** The user script that adds hideStyle to the page once its document is ready. */
QString hideScript();
