// SPDX-License-Identifier: MIT
#pragma once

// The send a place page starts when the user keeps something, or accepts a
// changed key, while the computer answers: the outbox goes through the gate,
// the copy is refreshed, and the result is saved into the open copy.

#include "copy/pocket.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class OpenCopy;

namespace composerText {
inline const QString kept = QStringLiteral("Kept on this phone.");
inline const QString sent = QStringLiteral("Sent.");
inline const QString keyChanged = QStringLiteral("That device's key changed. Accept it only if you expected that.");
/** "N still waiting on this phone." */
QString stillWaiting(qsizetype waiting);
} // namespace composerText

/** What a page tells the user of a send: a changed key first, whatever else waits; then the count; else "Sent.". */
QString sendOutcome(const QList<OutItem> &outbox);

/**
 * Sends `handed` (the copy just saved) through the gate, refreshes it, and
 * saves it merged with the open copy as it is by then, so whatever the user
 * kept, accepted or asked meanwhile stays. Needs no page: it runs to its end
 * after the page that started it has closed. Gives the saved copy, or none
 * when the open copy's object went away first.
 */
[[nodiscard]] QCoro::Task<std::optional<Pocket>> sendAndRefresh(QPointer<OpenCopy> copy, Pocket handed);
