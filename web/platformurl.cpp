// SPDX-License-Identifier: MIT
#include "platformurl.h"

#include "link/urlescape.h"

QString platformURL(const QString &door, const QString &path)
{
    // A path without its leading "/" is not trusted to name a page; the
    // directory is the platform's front page.
    return trimmedDoor(door) + (path.startsWith(u'/') ? path : QStringLiteral("/directory"));
}
