// SPDX-License-Identifier: MIT
#pragma once

// The keys the phone remembers for members: the name form they are kept
// under, the computer's confirmed key for a member, the check of that key
// against the remembered one (the first key seen is trusted), and the user's
// acceptance of a changed key.

#include "copy/pocket.h"
#include "platform/error.h"

#include <QMap>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

using PersonKeys = QMap<QString, QString>;

/** Trimmed, without "+", lower-cased: "+Ann " and "ann" share one remembered key. */
QString personKeyName(const QString &name);

/**
 * The member's confirmed public key text, by a signed GET. Fails with the
 * call's error, or with "That person has not confirmed a key yet." when the
 * answer holds no text "public".
 */
[[nodiscard]] QCoro::Task<Result<QString>> fetchPersonKey(QNetworkAccessManager &network, QString door, QString mac, QString name);

/**
 * The remembered keys once `key` has been checked for the member `to`: the
 * same keys with `key` remembered, or KeyChanged when a different key is
 * remembered and the item does not trust a new one.
 */
Result<PersonKeys> checkPersonKey(PersonKeys personKeys, const QString &to, const QString &key, bool trustNewKey);

/**
 * The copy after the user accepted the changed keys: the remembered key of
 * every member with a flagged item is forgotten, flagged items trust the
 * next key, and no item stays flagged.
 */
Pocket acceptNewKey(Pocket pocket);
