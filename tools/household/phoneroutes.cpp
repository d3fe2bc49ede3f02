// SPDX-License-Identifier: MIT
// The phone itself: the probe answer, joining, registering its key, and the carry.
#include "householdapi.h"

#include <QJsonArray>

namespace {

// Box and copy appear only when non-empty, so a message whose text could not be sealed carries
// just its plain text.
QJsonObject messageRow(const StoredMessage &message)
{
    QJsonObject row{{u"from_name"_qs, message.from}, {u"to_name"_qs, message.to}, {u"text"_qs, message.text}, {u"time"_qs, message.time}};
    if (!message.box.isEmpty())
        row.insert(u"box"_qs, message.box);
    if (!message.copy.isEmpty())
        row.insert(u"copy"_qs, message.copy);
    return row;
}

} // namespace

HttpResponse HouseholdApi::seal(const Call &)
{
    // The words are joined with single spaces. Join below answers with the same words.
    return HttpResponse::json(200, {{u"words"_qs, m_state.seal.words.join(u' ')}, {u"public"_qs, m_state.seal.publicText}});
}

HttpResponse HouseholdApi::join(const Call &call)
{
    const auto mac = requiredText(call.body, u"mac");
    if (!mac)
        return badRequest(u"A join request needs the phone's \"mac\"."_qs);
    // A repeated join only moves the mac to the newest end. A rejected mac is not noted at all.
    if (!m_state.joined.add(*mac))
        return badRequest(u"A phone's \"mac\" is at most %1 characters."_qs.arg(PendingJoins::maxMacLength));
    return HttpResponse::json(200, {{u"ok"_qs, u"yes"_qs}, {u"words"_qs, m_state.seal.words.join(u' ')}});
}

HttpResponse HouseholdApi::phoneSetup(const Call &call)
{
    // 1. What the phone asks for: its mac (the one its cookie names), a name and its key.
    const auto mac = requiredText(call.body, u"mac");
    const auto name = requiredText(call.body, u"name");
    const auto publicKey = requiredText(call.body, u"public");
    if (!mac || !name || !publicKey)
        return badRequest(u"A registration needs \"mac\", \"name\" and \"public\"."_qs);
    const PresentedSignature presented = presentedSignature(call.request, call.body);
    // The body's mac must be the one the presented signature names, so one phone cannot register
    // under another's mac.
    if (*mac != presented.mac)
        return HttpResponse::error(403, u"The registration names another phone than its cookie."_qs);

    // 2. The member it belongs to: someone the household knows, or a new member.
    QString admitted = name->trimmed();
    // Lookup ignores case and blanks, and the phone takes the stored spelling: " ben " is admitted
    // as "Ben". A known member becomes active.
    if (Member *member = m_state.members.find(admitted)) {
        admitted = member->name;
        member->active = true;
    } else {
        // An unknown name becomes a keyless member, so messages to that name are held for this
        // phone.
        m_state.members.addWithoutKey(admitted);
    }

    // 3. Registered, or its key replaced; a new phone finds its members' messages waiting.
    const bool firstTime = !m_state.phones.contains(*mac);
    const Phone phone{*mac, admitted, *publicKey};
    m_state.phones.insert(*mac, phone);
    m_state.joined.remove(*mac);
    // Welcome messages go out only on the first registration, so registering again does not
    // deliver them twice.
    if (firstTime)
        for (const WelcomeMessage &message : std::as_const(m_state.welcome))
            deliverToPhone(m_state, phone, message);
    return HttpResponse::json(200, {{u"admitted"_qs, u"yes"_qs}, {u"name"_qs, admitted}});
}

HttpResponse HouseholdApi::carry(const Call &call)
{
    // A mac in the query wins over the one from the signature. An empty mac or an unregistered one
    // is refused.
    const QString mac = call.request.queryItem(u"mac").value_or(presentedSignature(call.request, {}).mac);
    const auto phone = m_state.phones.constFind(mac);
    if (mac.isEmpty() || phone == m_state.phones.constEnd())
        return HttpResponse::error(403, u"This phone is not registered with the household."_qs);

    QJsonArray messages;
    // A phone sees only messages it sent or that were held for it by mac, but it sees every note.
    for (const StoredMessage &message : std::as_const(m_state.messages))
        if (message.fromMac == mac || message.toMac == mac)
            messages.append(messageRow(message));
    QJsonArray notes;
    for (const StoredNote &note : std::as_const(m_state.notes))
        notes.append(QJsonObject{{u"name"_qs, note.name}, {u"text"_qs, note.text}, {u"time"_qs, note.time}});
    return HttpResponse::json(200, {{u"name"_qs, phone->name},
                                    {u"messages"_qs, messages},
                                    {u"notes"_qs, notes},
                                    {u"members"_qs, m_state.members.toJson()},
                                    {u"directory"_qs, m_state.data.directory}});
}
