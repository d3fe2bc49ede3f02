// SPDX-License-Identifier: MIT
#include "members.h"

#include "keys/personbox.h"
#include "platform/base64.h"
#include "platform/p256.h"

#include <QJsonObject>

#include <cstdlib>

namespace {

// On success the key is moved out of the optional. Any generation failure stops the whole process.
ossl::PKey freshKey()
{
    // Generation fails only when the library cannot seed itself: nothing to serve then.
    auto key = p256::generateKey();
    if (!key)
        std::abort();
    return std::move(key).value();
}

} // namespace

Members::Members(const QStringList &names, const QStringList &activeNames)
{
    // Activity is decided by an exact, case-sensitive match against activeNames. A repeated name
    // becomes two members, and find returns the first of them.
    for (const QString &name : names)
        m_members.push_back({name, activeNames.contains(name), freshKey()});
}

Member *Members::find(const QString &name)
{
    // Matching trims the asked name but not stored names, and compares without case; the first
    // match wins.
    const QString wanted = name.trimmed();
    for (Member &member : m_members)
        if (member.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &member;
    return nullptr;
}

const Member *Members::find(const QString &name) const
{
    // find changes nothing, so the const overload reuses the mutable one.
    return const_cast<Members *>(this)->find(name);
}

Member &Members::add(const QString &name)
{
    m_members.push_back({name, true, freshKey()});
    // Pushing to the back of a deque leaves existing elements where they are, so this reference
    // and earlier pointers from find stay valid.
    return m_members.back();
}

Member &Members::addWithoutKey(const QString &name)
{
    // A keyless member yields empty public text and never opens a box, so routes reach such a
    // member through their phone instead.
    m_members.push_back({name, true, nullptr});
    return m_members.back();
}

QString Members::publicText(const Member &member)
{
    // The text is the public half in DER, base64-encoded; it is empty for a keyless member.
    return member.key ? encodeBase64(p256::publicKeyDer(member.key.get())) : QString();
}

QString Members::renewKey(Member &member)
{
    // Boxes sealed to the replaced key no longer open with this member.
    member.key = freshKey();
    return publicText(member);
}

std::optional<QString> Members::open(const Member &member, const QString &box)
{
    if (!member.key)
        return std::nullopt;
    // Opening needs the raw private scalar. A failure here, or a box that does not open, both come
    // out as no text.
    auto raw = p256::rawScalar(member.key.get());
    if (!raw)
        return std::nullopt;
    auto text = openSealed(raw->span(), box);
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

QJsonArray Members::toJson() const
{
    QJsonArray out;
    for (const Member &member : m_members)
        out.append(QJsonObject{{u"name"_qs, member.name}, {u"active"_qs, member.active}});
    return out;
}
