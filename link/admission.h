// SPDX-License-Identifier: MIT
#pragma once

// Admitting this phone to the household: the checks of what was typed, the
// phone's identifier and new key, the join and registration, and the first
// copy, refreshed and sealed under the passcode.

#include "copy/pocket.h"
#include "copy/secureitems.h"
#include "keys/devicekeyforms.h"
#include "platform/error.h"
#include "platform/randomsource.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;
class Vault;

namespace admissionText {
inline const QString admitting = QStringLiteral("The computer is admitting this phone.");
inline const QString nameTooShort = QStringLiteral("Choose a name with at least 2 letters.");
inline const QString passcodeTooShort = QStringLiteral("Use a passcode of 8 or more characters.");
inline const QString passcodesDiffer = QStringLiteral("Type the same passcode twice.");
inline const QString matchWords = QStringLiteral("Match the six words on the computer first.");
inline const QString noIdentifier = QStringLiteral("This phone could not make its identifier.");
} // namespace admissionText

/** What the first-run screen holds when the admit button is pressed. */
struct AdmitForm {
    QString door;        // the found computer's address
    QStringList words;   // the six words it showed
    QString sealPublic;  // its public key
    bool confirmed = false;
    QString name;
    QString pass;
    QString again;
};

/** Lower-cased, only a–z, 0–9 and "-" kept, at most 32 characters. */
QString phoneName(const QString &typed);

/** The note of the first check the form fails, in the screen's order; none when all pass. */
std::optional<QString> admitFormProblem(const AdmitForm &form);

/**
 * The phone's identifier from the secure store, made and stored when missing
 * or empty. Fails with "This phone could not make its identifier." when the
 * random source cannot make one; nothing is stored then.
 */
Result<QString> phoneMac(SecureItems &items, RandomSource &random = systemRandom());

/**
 * Joins, registers, builds the first copy with the carry, refreshes it and
 * seals it under the passcode. The key goes into the slot first so that the
 * requests are signed with it.
 */
[[nodiscard]] QCoro::Task<Result<Pocket>> admitPhone(QNetworkAccessManager &network, Vault &vault, DeviceKeyTexts key, QString door,
                                                     QString mac, QString name, QString sealPublic, QString passcode);

/**
 * The admit button: checks the form, takes the mac (made from `random` when
 * there is none yet) and a new device key drawn from `random` (a source that
 * fails ends the admission with the key's message),
 * runs the admission and installs the sealed copy's key. On success the
 * caller hands the copy and the passcode to the home; on failure it shows
 * the error's description.
 */
[[nodiscard]] QCoro::Task<Result<Pocket>> admit(QNetworkAccessManager &network, Vault &vault, AdmitForm form,
                                                RandomSource &random = systemRandom());
