// SPDX-License-Identifier: MIT
// Merging the carry into the open copy.
#include "sync/carry.h"

#include <gtest/gtest.h>

namespace {

// Every row goes to Ben, so cases differ only in sender, text and time; the "line feed" case
// builds its rows by hand because it must vary the recipient too.
MessageRow message(const QString &from, const QString &text, const QString &time)
{
    return {.from = from, .to = u"Ben"_qs, .text = text, .time = time};
}

// Flattens rows to "text@time" so one list compare checks both the merged order and which side
// each row came from; pending rows show their mark, which the expectations spell "on this phone".
QStringList texts(const QList<MessageRow> &rows)
{
    QStringList out;
    for (const MessageRow &row : rows)
        out.append(row.text + u'@' + row.time);
    return out;
}

QStringList texts(const QList<NoteRow> &rows)
{
    QStringList out;
    for (const NoteRow &row : rows)
        out.append(row.text + u'@' + row.time);
    return out;
}

// Traced from the cases: pending phone rows whose key the carry lacks stay first in their old
// order, then the carried rows follow in carry order, and the phone's non-pending rows are
// dropped. In case two, old@08:00 goes, waiting stays ahead, and yo@09:00 follows.
TEST(ApplyCarry, MessageMergeTable)
{
    struct Case {
        const char *what;
        QList<MessageRow> onPhone;
        QList<MessageRow> carried;
        QStringList merged;
    };
    const QList<Case> cases = {
        {"a pending row the computer returns is replaced by the computer's, at its position",
         {message(u"Ann"_qs, u"hi"_qs, pendingMark)},
         {message(u"Cy"_qs, u"yo"_qs, u"09:00"_qs), message(u"Ann"_qs, u"hi"_qs, u"09:05"_qs)},
         {u"yo@09:00"_qs, u"hi@09:05"_qs}},
        {"a pending row the computer has not taken in stays ahead",
         {message(u"Ann"_qs, u"old"_qs, u"08:00"_qs), message(u"Ann"_qs, u"waiting"_qs, pendingMark)},
         {message(u"Cy"_qs, u"yo"_qs, u"09:00"_qs)},
         {u"waiting@on this phone"_qs, u"yo@09:00"_qs}},
        {"the computer's old rows go when it no longer sends them",
         {message(u"Ann"_qs, u"gone"_qs, u"07:00"_qs)},
         {},
         {}},
        {"keys are exact: case and spacing count",
         {message(u"Ann"_qs, u"Hi "_qs, pendingMark)},
         {message(u"Ann"_qs, u"hi"_qs, u"09:05"_qs)},
         {u"Hi @on this phone"_qs, u"hi@09:05"_qs}},
        {"the sender is part of the key",
         {message(u"Ann"_qs, u"hi"_qs, pendingMark)},
         {message(u"Cy"_qs, u"hi"_qs, u"09:05"_qs)},
         {u"hi@on this phone"_qs, u"hi@09:05"_qs}},
        {"keys are the joined texts, so a line feed may sit in either piece",
         {{.from = u"Ann\nBen"_qs, .to = u"Cy"_qs, .text = u"hi"_qs, .time = pendingMark}},
         {{.from = u"Ann"_qs, .to = u"Ben\nCy"_qs, .text = u"hi"_qs, .time = u"09:05"_qs}},
         {u"hi@09:05"_qs}},
        {"every pending row with a key the computer returns goes, however many share it",
         {message(u"Ann"_qs, u"hi"_qs, pendingMark), message(u"Ann"_qs, u"hi"_qs, pendingMark)},
         {message(u"Ann"_qs, u"hi"_qs, u"09:05"_qs)},
         {u"hi@09:05"_qs}},
        {"pending rows that stay keep their old order, whatever their keys",
         {message(u"Ann"_qs, u"zebra"_qs, pendingMark), message(u"Ann"_qs, u"old"_qs, u"08:00"_qs), message(u"Ann"_qs, u"apple"_qs, pendingMark),
          message(u"Ann"_qs, u"taken"_qs, pendingMark), message(u"Ann"_qs, u"mango"_qs, pendingMark)},
         {message(u"Ann"_qs, u"taken"_qs, u"09:00"_qs)},
         {u"zebra@on this phone"_qs, u"apple@on this phone"_qs, u"mango@on this phone"_qs, u"taken@09:00"_qs}},
        {"a computer's row of the same length but another text takes nothing",
         {message(u"Ann"_qs, u"ab"_qs, pendingMark)},
         {message(u"Ann"_qs, u"cd"_qs, u"09:00"_qs), message(u"Nan"_qs, u"ab"_qs, u"09:01"_qs)},
         {u"ab@on this phone"_qs, u"cd@09:00"_qs, u"ab@09:01"_qs}},
        {"a time that merely contains the mark is the computer's",
         {message(u"Ann"_qs, u"hi"_qs, u"on this phone "_qs)},
         {},
         {}},
    };
    // A fresh Pocket per case keeps one case's rows out of the next, and c.what names the failing
    // case.
    for (const Case &c : cases) {
        Pocket pocket;
        pocket.messages = c.onPhone;
        // Only messages are carried; every other carry field stays empty.
        EXPECT_EQ(texts(applyCarry(pocket, {.messages = c.carried}).messages), c.merged) << c.what;
    }
}

// Notes key on name and text: pending milk is replaced by the carried milk@Tue, pending eggs stays
// ahead, and bread@Mon is the computer's old row, dropped because the carry no longer sends it.
TEST(ApplyCarry, NotesMergeByNameAndText)
{
    Pocket pocket;
    pocket.notes = {{.name = u"Ann"_qs, .text = u"milk"_qs, .time = pendingMark},
                    {.name = u"Ann"_qs, .text = u"eggs"_qs, .time = pendingMark},
                    {.name = u"Ann"_qs, .text = u"bread"_qs, .time = u"Mon"_qs}};
    const Pocket merged = applyCarry(pocket, {.notes = {{.name = u"Ann"_qs, .text = u"milk"_qs, .time = u"Tue"_qs}}});
    EXPECT_EQ(texts(merged.notes), (QStringList{u"eggs@on this phone"_qs, u"milk@Tue"_qs}));
}

// An empty carried value keeps the copy's own, while a filled one replaces the whole list, so
// members go from one to two rather than being merged.
TEST(ApplyCarry, EmptyValuesKeepTheCopys)
{
    Pocket pocket;
    pocket.name = u"Ann"_qs;
    pocket.members = {{.name = u"Ann"_qs, .active = true}};
    pocket.directory = {{.title = u"Boiler"_qs}};
    pocket.radio = u"Home"_qs;
    pocket.outbox = {{.id = u"1"_qs, .kind = u"Notes"_qs, .text = u"x"_qs}};

    // An empty carry leaves name, members and directory as they were.
    const Pocket kept = applyCarry(pocket, {});
    EXPECT_EQ(kept.name, u"Ann"_qs);
    EXPECT_EQ(kept.members.size(), 1);
    EXPECT_EQ(kept.directory.size(), 1);

    // Here each of these values is filled in the carry, so each one replaces the copy's.
    const Pocket replaced = applyCarry(pocket, {.name = u"Ann B"_qs, .members = {{.name = u"Cy"_qs}, {.name = u"Di"_qs}}, .directory = {{.title = u"Garage"_qs}}});
    EXPECT_EQ(replaced.name, u"Ann B"_qs);
    EXPECT_EQ(replaced.members.size(), 2);
    EXPECT_EQ(replaced.directory.first().title, u"Garage"_qs);
    // Fields the carry does not own stay as they were.
    EXPECT_EQ(replaced.radio, u"Home"_qs);
    EXPECT_EQ(replaced.outbox.size(), 1);
}

} // namespace
