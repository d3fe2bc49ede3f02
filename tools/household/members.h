// SPDX-License-Identifier: MIT
#pragma once

// The household's members as the computer knows them, each holding its own
// P-256 key pair: the computer hands out the public half as the member's
// confirmed key and opens what phones seal to the member.

#include "platform/openssl.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <deque>

struct Member {
    QString name;
    bool active = false;
    ossl::PKey key;
};

class Members
{
public:
    /** Each name gets a fresh key pair. */
    Members(const QStringList &names, const QStringList &activeNames);

    /** The member of that name, ignoring case and surrounding blanks; null when none. */
    Member *find(const QString &name);
    const Member *find(const QString &name) const;
    /** Adds an active member with a fresh key pair. */
    Member &add(const QString &name);
    /** Adds a member without a key of the computer's (a phone's owner who is new here). */
    Member &addWithoutKey(const QString &name);

    static QString publicText(const Member &member);
    /** A new key pair for the member; its new public text. */
    static QString renewKey(Member &member);
    /** The text of a box sealed to the member, or none when it does not open with the member's key. */
    static std::optional<QString> open(const Member &member, const QString &box);

    /** [{"name", "active"}] as the carry lists them. */
    QJsonArray toJson() const;

private:
    std::deque<Member> m_members; // a deque: members handed out by find stay where they are
};
