// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * The platform page to open: the door without "/" at its ends, then path
 * when it begins with "/", otherwise "/directory".
 */
QString platformURL(const QString &door, const QString &path);
