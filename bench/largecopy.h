// SPDX-License-Identifier: MIT
#pragma once

// The large copy the vault benchmarks seal, open and start with: 50,000
// messages and 5 MB of notes, about 11.5 MB of stored form and a 15 MB
// vault record; and a small copy of a few rows for the start comparison.

#include "copy/pocket.h"

#include <QString>

inline Pocket largeCopy()
{
    Pocket pocket;
    pocket.mac = u"3e:91:07:c4:5b:d2"_qs;
    pocket.name = u"kitchenpad"_qs;
    pocket.door = u"http://192.168.1.20:4782"_qs;
    const QString words = u"dinner keys tonight bins garden shopping train later school bread call weekend "_qs;
    pocket.messages.reserve(50'000);
    for (int i = 0; i < 50'000; ++i)
        pocket.messages.append({.from = i % 3 ? u"Ann"_qs : u"kitchenpad"_qs,
                                .to = i % 3 ? u"kitchenpad"_qs : u"Ben"_qs,
                                .text = (u"#%1 "_qs.arg(i) + words).left(20 + (i * 37) % 81),
                                .time = u"2024-11-%1 %2:%3"_qs.arg(1 + i % 28, 2, 10, QChar(u'0')).arg(8 + i % 12).arg(i % 60, 2, 10, QChar(u'0'))});
    for (int i = 0; i < 5'000; ++i)
        pocket.notes.append({.name = u"Ben"_qs, .text = words.repeated(13).left(1000), .time = u"2024-10-%1 19:40"_qs.arg(1 + i % 28)});
    for (int i = 0; i < 8; ++i)
        pocket.members.append({.name = u"Member %1"_qs.arg(i), .active = i % 2 == 0});
    pocket.personKeys = {{u"ann"_qs, u"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE"_qs}};
    pocket.sealPublic = u"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE"_qs;
    pocket.devicePrivate = u"c2l4dGVlbi1ieXRlcy1vZi1wcml2YXRlLWtleS0zMg=="_qs;
    pocket.devicePublic = u"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE"_qs;
    return pocket;
}

inline Pocket smallCopy()
{
    Pocket pocket = largeCopy();
    pocket.messages = pocket.messages.first(20);
    pocket.notes = pocket.notes.first(2);
    return pocket;
}
