// SPDX-License-Identifier: MIT
#pragma once

// The household's own web platform, as the phone's embedded view opens it.
// Every page carries the computer's navigation ("pc-only-nav") with its links
// into the building tools ("/build/…"), the computer's settings panel
// ("pc-only-settings"), a note meant for phones that stays hidden unless the
// phone reveals it ("publish-phone-note"), and links to the secure web port.

#include "householddata.h"

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * The page at path, or none; host is the address the page was asked on, for its secure links.
 * The path is read as web servers commonly read it (servedPath).
 */
std::optional<QByteArray> platformPage(const QString &path, const QString &host, const HouseholdData &data);

/** A picture of the pages (SVG), or none. */
std::optional<QByteArray> platformPicture(const QString &path);

/** The (already percent-decoded) path with repeated slashes merged and "." and ".." segments resolved. */
QString servedPath(const QString &path);
