// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * The text cut to its first `count` user-perceived characters: a letter with
 * its combining marks, or an emoji with its modifiers, counts as one and is
 * never split.
 */
QString firstCharacters(const QString &text, qsizetype count);

/** How many user-perceived characters the text holds. */
qsizetype characterCount(const QString &text);
