// SPDX-License-Identifier: MIT
#pragma once

// A pass through the gate and the refresh after it work on a snapshot of the
// copy. While they run, the user may keep notes, messages and files, accept a
// changed key, or ask a question; another flow may save its own pass. Saving
// the pass's result as it is would lose all of that, so the flows that hand a
// snapshot to the gate (the tab screen's look and watcher, a page's send after
// keeping or accepting) save this merge instead.

#include "copy/pocket.h"
#include "outbox/personkeys.h"

#include <optional>

/**
 * The copy to save when a pass and refresh that started from `handed` came
 * back as `result` while the open copy became `current`. It is `result`, with:
 * - the outbox of `current` (items kept meanwhile included, in its order),
 *   less the items this pass took out; an item the pass left waiting carries
 *   the pass's `keyChanged` unless the user changed the item meanwhile;
 * - the notes and messages kept meanwhile (rows marked "on this phone" that
 *   `handed` did not hold) in front, unless the computer's rows already hold
 *   them;
 * - the keys the pass remembered, applied to the keys of `current` except
 *   where the user changed that member's key meanwhile;
 * - `ask` and `mapHits` of `current`, which neither a pass nor a refresh writes.
 */
Pocket mergeKeptMeanwhile(const Pocket &handed, Pocket result, const Pocket &current);

/**
 * The open copy `current` with the verdict of a pass that started from
 * `handed` and came back as `sent`, before any refresh: the items the pass
 * took out leave the outbox, an item it left waiting carries its
 * `keyChanged` unless the user changed the item meanwhile, and the keys it
 * learned are remembered unless the user changed them meanwhile. Everything
 * else stays as `current` has it. None when the pass changed nothing.
 *
 * Saved at once after the pass: the computer has taken those items, and a
 * copy still holding them, sealed by a later save that never came (the app
 * closed or was stopped during the refresh), would send them again at the
 * next start.
 */
std::optional<Pocket> withPassOutcome(const Pocket &handed, const Pocket &sent, Pocket current);
