// SPDX-License-Identifier: MIT
#pragma once

// What the user writes on a place page becomes an item at the end of the
// outbox (and, for notes and messages, a row marked as still on the phone),
// kept in the copy until a pass sends it.

#include "copy/pocket.h"

#include <QString>

#include <optional>

namespace outKind {
inline const QString note = QStringLiteral("note");
inline const QString message = QStringLiteral("message");
inline const QString file = QStringLiteral("file");
} // namespace outKind

namespace placeName {
inline const QString notes = QStringLiteral("Notes");
inline const QString messages = QStringLiteral("Messages");
inline const QString files = QStringLiteral("Files");
} // namespace placeName

/** The name a file item goes under when the File name field was left empty. */
inline const QString defaultFileName = QStringLiteral("note.txt");

/**
 * The copy with the new row and item, or none when the input is refused: a
 * text that is empty once trimmed, or an empty To on any page but Notes. Any
 * page other than Notes and Messages keeps a file.
 */
std::optional<Pocket> keepOnPhone(Pocket pocket, const QString &place, const QString &to, const QString &text, const QString &fileName);

/** A new item id: a random UUID in its canonical upper-case 36-character form. */
QString newItemId();
