// SPDX-License-Identifier: MIT
#pragma once

// The carry: this phone's member name, the messages, notes, members and
// directory, and their merge into the open copy without losing what was
// written on the phone and not yet taken in by the computer.

#include "copy/pocket.h"
#include "platform/error.h"
#include "sync/openedmessages.h"

#include <QList>
#include <QString>

#include <QCoroTask>

class AnswerJson;
class QNetworkAccessManager;

/** The time of a row written on the phone that the computer has not taken in yet. */
inline const QString pendingMark = QStringLiteral("on this phone");

struct CarryResult {
    QString name;
    QList<MessageRow> messages;
    QList<NoteRow> notes;
    QList<PersonRow> members;
    QList<DirRow> directory;
    QList<SealedMessage> sealed; // the messages still closed; none once they are opened
};

/** The carry answer's five values, read leniently, its sealed messages opened; safe on any thread. */
CarryResult readCarry(const AnswerJson &carry);
/** The same with the sealed messages left closed and listed, those of the carry's own member marked. */
CarryResult readClosedCarry(const AnswerJson &carry);

/** The carry, its sealed messages opened across the workers. */
[[nodiscard]] QCoro::Task<Result<CarryResult>> fetchCarry(QNetworkAccessManager &network, QString door, QString mac);
/** The carry with its sealed messages still closed, for a caller that knows some of them already. */
[[nodiscard]] QCoro::Task<Result<CarryResult>> fetchClosedCarry(QNetworkAccessManager &network, QString door, QString mac);

/**
 * The key under which a pending row and the computer's row are one row: the
 * texts joined with line feeds (from, to, text; a note's name and text).
 */
QString mergeKeyText(const MessageRow &message);
QString mergeKeyText(const NoteRow &note);

/**
 * The copy with the carry merged in, in time linear in both lists; with
 * nothing pending on the phone, linear in the phone's rows alone. The
 * carry's rows are moved in.
 */
Pocket applyCarry(Pocket pocket, CarryResult carry);
