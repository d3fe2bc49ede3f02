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

/** The page at path, or none; host is the address the page was asked on, for its secure links. */
std::optional<QByteArray> platformPage(const QString &path, const QString &host, const HouseholdData &data);
