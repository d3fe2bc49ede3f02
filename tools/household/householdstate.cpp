// SPDX-License-Identifier: MIT
#include "householdstate.h"

#include "keys/personbox.h"

#include <QDateTime>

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
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_qs);
}

void deliverToPhone(HouseholdState &state, const Phone &phone, const WelcomeMessage &message)
{
    StoredMessage stored{message.from, phone.name, {}, {}, {}, householdTime(), {}, phone.mac, std::nullopt};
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
    state.messages.append(stored);
}
