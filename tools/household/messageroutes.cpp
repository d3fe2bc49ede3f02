// SPDX-License-Identifier: MIT
// What a phone sends on: notes for the household, messages and files sealed to members.
#include "householdapi.h"

#include <QJsonArray>

namespace {

HttpResponse nobodyCalled(const QString &name)
{
    return HttpResponse::error(404, u"Nobody in this household is called %1."_qs.arg(name));
}

const Phone *phoneNamed(const HouseholdState &state, const QString &name)
{
    for (const Phone &phone : state.phones)
        if (phone.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &phone;
    return nullptr;
}

QJsonObject fileRow(const QString &title, const QString &about, const QString &id)
{
    return {{u"title"_qs, title}, {u"about"_qs, about}, {u"name"_qs, id}, {u"href"_qs, u"/files/"_qs + id}};
}

} // namespace

HttpResponse HouseholdApi::personKey(const Call &call)
{
    const QString name = call.request.queryItem(u"name").value_or(QString());
    // A member's confirmed key is the computer's for that member; a member who
    // is only a phone here is reached through that phone's own key.
    if (const Member *member = m_state.members.find(name); member && member->key)
        return HttpResponse::json(200, {{u"public"_qs, Members::publicText(*member)}});
    if (const Phone *phone = phoneNamed(m_state, name))
        return HttpResponse::json(200, {{u"public"_qs, phone->publicKey}});
    return nobodyCalled(name);
}

HttpResponse HouseholdApi::notes(const Call &call)
{
    const auto text = requiredText(call.body, u"text");
    if (!text)
        return badRequest(u"A note needs its \"text\"."_qs);
    m_state.notes.append({call.phone->name, *text, householdTime(), call.phone->mac});
    return HttpResponse::json(200, {{u"ok"_qs, u"yes"_qs}});
}

HttpResponse HouseholdApi::send(const Call &call)
{
    // 1. A recipient and something to carry: a sealed box, or a text that could not be sealed.
    const auto to = requiredText(call.body, u"to");
    const QString box = fieldText(call.body.value(u"box"));
    const QString text = fieldText(call.body.value(u"text"));
    if (!to || (box.isEmpty() && text.isEmpty()))
        return badRequest(u"A message needs \"to\" and a \"box\"."_qs);

    // 2. Held for the member, or for the phone of a member the computer has no key for.
    StoredMessage message{call.phone->name, *to, box.isEmpty() ? text : QString(), box, fieldText(call.body.value(u"copy")),
                          householdTime(), call.phone->mac, {}, std::nullopt};
    if (const Member *member = m_state.members.find(*to); member && member->key) {
        message.to = member->name;
        if (!box.isEmpty())
            message.opened = Members::open(*member, box);
    } else if (const Phone *phone = phoneNamed(m_state, *to)) {
        message.to = phone->name;
        message.toMac = phone->mac;
    } else {
        return nobodyCalled(*to);
    }
    m_state.messages.append(message);
    return HttpResponse::json(200, {{u"ok"_qs, u"yes"_qs}});
}

HttpResponse HouseholdApi::share(const Call &call)
{
    const auto to = requiredText(call.body, u"to");
    const auto box = requiredText(call.body, u"box");
    const auto name = requiredText(call.body, u"name");
    if (!to || !box || !name)
        return badRequest(u"A file needs \"to\", \"box\" and \"name\"."_qs);

    StoredFile file{u"file-%1"_qs.arg(m_state.nextFile++), call.phone->name, *to, *name, *box, householdTime(), call.phone->mac, std::nullopt};
    if (const Member *member = m_state.members.find(*to); member && member->key) {
        file.to = member->name;
        file.opened = Members::open(*member, *box);
    } else if (const Phone *phone = phoneNamed(m_state, *to)) {
        file.to = phone->name;
    } else {
        return nobodyCalled(*to);
    }
    m_state.files.append(file);
    return HttpResponse::json(200, {{u"ok"_qs, u"yes"_qs}, {u"id"_qs, file.id}});
}

HttpResponse HouseholdApi::shares(const Call &call)
{
    // The household's own files, then those this phone sent or received.
    QJsonArray rows = m_state.data.shares;
    for (const StoredFile &file : std::as_const(m_state.files)) {
        if (file.fromMac == call.phone->mac)
            rows.append(fileRow(file.name, u"To "_qs + file.to, file.id));
        else if (file.to.compare(call.phone->name, Qt::CaseInsensitive) == 0)
            rows.append(fileRow(file.name, u"From "_qs + file.from, file.id));
    }
    return HttpResponse::json(200, {{u"shares"_qs, rows}});
}
