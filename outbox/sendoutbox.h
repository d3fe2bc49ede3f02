// SPDX-License-Identifier: MIT
#pragma once

// One pass over the outbox: every waiting item is tried once, oldest first,
// strictly one after another; what could not be sent stays, in its order.

#include "copy/pocket.h"
#include "link/callcomputer.h"

#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

/**
 * The copy with only the items that are still waiting: a sent item leaves, an
 * item of unknown kind is dropped unsent, an item stopped by a changed key
 * stays flagged `keyChanged`, any other failure leaves the item as it was.
 * Keys checked on the way are remembered. Never fails; an empty door sends
 * nothing and changes nothing.
 */
[[nodiscard]] QCoro::Task<Pocket> sendOutbox(QNetworkAccessManager &network, Pocket pocket);

/** POST "/api/notes" with exactly "mac" and "text"; the signing rule signs it as "notes" over the text. */
ComputerRequest noteRequest(const QString &door, const QString &mac, const QString &text);
