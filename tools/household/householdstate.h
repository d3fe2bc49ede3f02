// SPDX-License-Identifier: MIT
#pragma once

// Everything the household's computer remembers while it runs: its own key,
// the members and their keys, the phones it admitted, and the messages,
// notes and files that passed through it.

#include "householddata.h"
#include "members.h"
#include "pendingjoins.h"
#include "sealidentity.h"

#include <QList>
#include <QMap>
#include <QString>

struct Phone {
    QString mac;
    QString name;      // the member name the phone was admitted under
    QString publicKey; // base64 DER; the key its requests must be signed with
};

/** A message as the computer holds it: sealed boxes, or a plain text when it was sent unsealed. */
struct StoredMessage {
    QString from;
    QString to;
    QString text;
    QString box;
    QString copy;
    QString time;
    QString fromMac; // the phone that sent it; empty for a member's message
    QString toMac;   // the phone it is for; empty when it is for a member
    std::optional<QString> opened; // what the computer read from the box with the member's key
};

struct StoredNote {
    QString name;
    QString text;
    QString time;
    QString mac; // empty for notes the household had before
};

struct StoredFile {
    QString id;
    QString from;
    QString to;
    QString name;
    QString box;
    QString time;
    QString fromMac;
    std::optional<QString> opened;
};

/** A message from a member that every newly admitted phone finds waiting. */
struct WelcomeMessage {
    QString from;
    QString text;
    bool sealed = true;
};

struct HouseholdState {
    explicit HouseholdState(SealIdentity identity);

    SealIdentity seal;
    Members members;
    HouseholdData data;
    PendingJoins joined;         // macs that asked to join and have not registered
    QMap<QString, Phone> phones; // by mac
    QList<StoredMessage> messages;
    QList<StoredNote> notes;
    QList<StoredFile> files;
    QList<WelcomeMessage> welcome;
    int nextFile = 1;
};

/** The computer's time text for a new message, note or file. */
QString householdTime();

/**
 * A member's message for one phone: sealed to the phone's registered key
 * (empty "text"), as the member's own phone would have done, or plain.
 */
void deliverToPhone(HouseholdState &state, const Phone &phone, const WelcomeMessage &message);

/**
 * Replaces the messages and notes by generated ones for benchmarks of large
 * households: "messages" messages from the members to the phone "mac", of
 * which "sealedMessages" (spread evenly) are sealed to its key, and "notes"
 * notes. Of the sealed ones, "ownMessages" (spread evenly) are the phone's
 * own sends instead: from its member to a member, the box sealed to the
 * member's key and the copy to the phone's. False when no phone "mac" is
 * registered.
 */
bool fillConversation(HouseholdState &state, const QJsonObject &sizes);
