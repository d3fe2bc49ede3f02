// SPDX-License-Identifier: MIT
#include "householdstate.h"

#include "keys/personbox.h"

#include <QDateTime>
#include <QJsonObject>

HouseholdState::HouseholdState(SealIdentity identity)
    : seal(std::move(identity)),
      members({u"Ann"_qs, u"Ben"_qs, u"Cleo"_qs, u"Dev"_qs}, {u"Ann"_qs, u"Cleo"_qs}),
      data(sampleHousehold()),
      notes({{u"Ben"_qs, u"Boiler service is booked for the 14th."_qs, u"2024-11-02 08:15"_qs, {}},
             {u"Cleo"_qs, u"Spare keys are in the blue tin."_qs, u"2024-11-05 19:40"_qs, {}}}),
      welcome({{u"Ben"_qs, u"Dinner at seven? I'm making soup."_qs, true},
               {u"Cleo"_qs, u"The plumber comes on Thursday at ten."_qs, false},
               {u"Dev"_qs, u"Can someone water the tomatoes tonight?"_qs, true}})
{
}

QString householdTime()
{
    // Local wall-clock time to the minute with no seconds, so two items stored within the same
    // minute carry the same time text.
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_qs);
}

void deliverToPhone(HouseholdState &state, const Phone &phone, const WelcomeMessage &message)
{
    // The sender is a member, not a phone, so fromMac stays empty, and toMac ties the message to
    // this phone; text and box are filled in below.
    StoredMessage stored{message.from, phone.name, {}, {}, {}, householdTime(), {}, phone.mac, std::nullopt};
    // Only a sealed welcome goes through the phone's registered key, and a box leaves text empty.
    if (message.sealed) {
        auto box = sealForPerson(phone.publicKey, message.text);
        // A key the computer cannot seal to was refused at registration; plain text is the honest fallback.
        if (box)
            stored.box = *box;
        else
            stored.text = message.text;
    } else {
        stored.text = message.text;
    }
    // Appended after whatever the computer already holds, so earlier messages keep their places.
    state.messages.append(stored);
}

namespace {

/** A readable text of 20 to 140 characters that differs from message to message. */
QString conversationText(int i)
{
    static const QStringList words = {u"dinner"_qs, u"keys"_qs, u"tonight"_qs, u"bins"_qs, u"garden"_qs, u"shopping"_qs,
                                      u"train"_qs,  u"later"_qs, u"school"_qs, u"bread"_qs, u"call"_qs, u"weekend"_qs};
    QString text = u"#%1"_qs.arg(i);
    // The length runs from 20 to 140: i=0 gives 20 and i=4 gives 20+148%121=47. For i=0 the loop
    // builds "#0 dinner keys tonight" (22 characters) and left(20) cuts it to "#0 dinner keys
    // tonig".
    const int length = 20 + (i * 37) % 121;
    for (int w = i; text.size() < length; ++w)
        text += u' ' + words[w % words.size()];
    return text.left(length);
}

} // namespace

bool fillConversation(HouseholdState &state, const QJsonObject &sizes)
{
    // An unknown mac returns before anything is cleared, so a failed fill leaves messages and
    // notes as they were.
    const auto phone = state.phones.constFind(sizes.value(u"mac").toString());
    if (phone == state.phones.constEnd())
        return false;
    const int messages = qMax(0, sizes.value(u"messages").toInt());
    // The clamp keeps sealed within messages, so messages/sealed is at least 1 whenever it is used
    // as a divisor below.
    const int sealed = qBound(0, sizes.value(u"sealedMessages").toInt(), messages);
    const QStringList from = {u"Ann"_qs, u"Ben"_qs, u"Cleo"_qs, u"Dev"_qs};
    state.messages.clear();
    state.messages.reserve(messages);
    const int own = qBound(0, sizes.value(u"ownMessages").toInt(), sealed);
    int sealedSoFar = 0;
    for (int i = 0; i < messages; ++i) {
        // Every step-th index is sealed and the count is capped at sealed. With messages=10 and
        // sealed=3 the step is 3, so 0, 3 and 6 qualify and 9 is cut by i/3<3.
        const bool seal = sealed > 0 && i % (messages / sealed) == 0 && i / (messages / sealed) < sealed;
        // Day 1 to 28, hour 8 to 19 and a two-digit minute cycle with i, so the times repeat and
        // are not in order.
        StoredMessage stored{from[i % from.size()], phone->name, {}, {}, {}, u"2024-11-%1 %2:%3"_qs.arg(1 + i % 28).arg(8 + i % 12).arg(i % 60, 2, 10, QChar(u'0')),
                             {}, phone->mac, std::nullopt};
        const QString text = conversationText(i);
        // The phone's own sends, spread among the sealed ones: a box to the member and a copy to the phone.
        const Member *member = state.members.find(stored.from);
        // The own sends are spread over the count of sealed slots the same way. With sealed=3 and
        // own=1 the step is 3, so only the first sealed slot qualifies. A sender with no member
        // record falls through to an ordinary sealed message.
        if (seal && member && own > 0 && sealedSoFar % qMax(1, sealed / own) == 0 && sealedSoFar / qMax(1, sealed / own) < own) {
            auto box = sealForPerson(Members::publicText(*member), text);
            auto copy = sealForPerson(phone->publicKey, text);
            if (box && copy) {
                // Reversed direction: from the phone's member to the member, with box and copy,
                // fromMac set to the phone and toMac empty.
                stored = {phone->name, member->name, {}, *box, *copy, stored.time, phone->mac, {}, std::nullopt};
                ++sealedSoFar;
                state.messages.append(std::move(stored));
                continue;
            }
        }
        // An unsealed slot builds an error result so that no key is used. A failed seal falls back
        // to plain text, just as it does in deliverToPhone.
        if (auto box = seal ? sealForPerson(phone->publicKey, text) : Result<QString>(OrbinError{}); seal && box)
            stored.box = *box;
        else
            stored.text = text;
        // This counts sealed slots even when sealing failed, so the own-send spread follows
        // positions rather than successful boxes.
        sealedSoFar += seal ? 1 : 0;
        state.messages.append(std::move(stored));
    }
    state.notes.clear();
    // The notes are generated with an empty mac, like the ones the household starts with.
    // Offsetting by 7 keeps note i from repeating message i's text.
    for (int i = 0; i < qMax(0, sizes.value(u"notes").toInt()); ++i)
        state.notes.append({from[i % from.size()], conversationText(i + 7), u"2024-10-%1 19:40"_qs.arg(1 + i % 28), {}});
    return true;
}
