// SPDX-License-Identifier: MIT
// Keeping items on the phone, the requests they become, remembered member
// keys, accepting a changed key, the merge after a pass, and the Ask history.
#include "outbox/ask.h"
#include "outbox/keeponphone.h"
#include "outbox/keptmeanwhile.h"
#include "outbox/memberdelivery.h"
#include "outbox/personkeys.h"
#include "outbox/sendoutbox.h"
#include "sync/carry.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A copy for "Eve" with one note, one message and one outbox item "EARLIER". New items can then be
// seen joining the outbox after it and new rows going in front of the old ones.
Pocket ownersCopy()
{
    Pocket pocket;
    pocket.name = u"Eve"_qs;
    pocket.notes = {{.name = u"Ben"_qs, .text = u"old"_qs, .time = u"Mon"_qs}};
    pocket.messages = {{.from = u"Ben"_qs, .to = u"Eve"_qs, .text = u"old"_qs, .time = u"Mon"_qs}};
    pocket.outbox = {{.id = u"EARLIER"_qs, .kind = outKind::note, .text = u"first"_qs}};
    return pocket;
}

// The place picks the kind: Notes gives a note, Messages a message, and Files or any other page a
// file. Text is trimmed, and To loses every '+' and its blanks but keeps its capitals. A file name
// is kept as typed, or "note.txt" when empty. An empty text, or an empty To on a message or file,
// keeps nothing.
TEST(KeepOnPhone, EdgeCaseTable)
{
    struct Case {
        const char *what;
        QString place, to, text, fileName;
        bool kept;
        // Defaults let the cases that keep nothing leave the item and row out.
        OutItem item = {}; // id aside
        QString row = {};  // the new row's text, when the place has rows
    };
    const QList<Case> cases = {
        {"a note is trimmed of blanks and line breaks", u"Notes"_qs, u"Ann"_qs, u"  hi\n"_qs, {}, true,
         {.kind = u"note"_qs, .text = u"hi"_qs}, u"hi"_qs},
        {"whitespace only keeps nothing", u"Notes"_qs, {}, u" \t\n \r\n"_qs, {}, false},
        {"a message to a member", u"Messages"_qs, u"Ann"_qs, u"Dinner?"_qs, {}, true,
         {.kind = u"message"_qs, .to = u"Ann"_qs, .text = u"Dinner?"_qs}, u"Dinner?"_qs},
        {"\"+Ann \" is sent to Ann", u"Messages"_qs, u"+Ann "_qs, u"hi"_qs, {}, true,
         {.kind = u"message"_qs, .to = u"Ann"_qs, .text = u"hi"_qs}, u"hi"_qs},
        {"every + goes, capitals stay", u"Messages"_qs, u"\n+AN+N+\t"_qs, u"hi"_qs, {}, true,
         {.kind = u"message"_qs, .to = u"ANN"_qs, .text = u"hi"_qs}, u"hi"_qs},
        {"an empty To on Messages keeps nothing", u"Messages"_qs, {}, u"hi"_qs, {}, false},
        {"a To of only + and blanks is empty", u"Messages"_qs, u" + + "_qs, u"hi"_qs, {}, false},
        {"an empty text on Messages keeps nothing", u"Messages"_qs, u"Ann"_qs, u"  "_qs, {}, false},
        {"a file keeps its name as typed, spaces and all", u"Files"_qs, u"Ann"_qs, u"list\n"_qs, u" shopping list.txt "_qs, true,
         {.kind = u"file"_qs, .to = u"Ann"_qs, .text = u"list"_qs, .name = u" shopping list.txt "_qs}},
        {"a file without a name is note.txt", u"Files"_qs, u"Ann"_qs, u"list"_qs, {}, true,
         {.kind = u"file"_qs, .to = u"Ann"_qs, .text = u"list"_qs, .name = u"note.txt"_qs}},
        {"an empty To on Files keeps nothing", u"Files"_qs, u"\n"_qs, u"list"_qs, u"a.txt"_qs, false},
        {"any other page keeps a file", u"Directory"_qs, u"Ann"_qs, u"list"_qs, u"a.txt"_qs, true,
         {.kind = u"file"_qs, .to = u"Ann"_qs, .text = u"list"_qs, .name = u"a.txt"_qs}},
    };
    // An upper-case UUID without braces, the form each new outbox id must take.
    static const QRegularExpression upperUuid(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs);
    for (const Case &c : cases) {
        // Each case starts from a fresh copy, so the counts below compare against one note and one
        // message.
        const Pocket before = ownersCopy();
        const std::optional<Pocket> kept = keepOnPhone(before, c.place, c.to, c.text, c.fileName);
        ASSERT_EQ(kept.has_value(), c.kept) << c.what;
        if (!kept)
            continue;

        // The item joins the end of the outbox, flags down, with a fresh upper-case UUID.
        ASSERT_EQ(kept->outbox.size(), 2) << c.what;
        EXPECT_EQ(kept->outbox.first().id, u"EARLIER"_qs) << c.what;
        const OutItem &item = kept->outbox.last();
        EXPECT_TRUE(upperUuid.match(item.id).hasMatch()) << c.what << ": " << item.id.toStdString();
        EXPECT_EQ(item.kind, c.item.kind) << c.what;
        EXPECT_EQ(item.to, c.item.to) << c.what;
        EXPECT_EQ(item.text, c.item.text) << c.what;
        EXPECT_EQ(item.name, c.item.name) << c.what;
        EXPECT_FALSE(item.trustNewKey || item.keyChanged) << c.what;

        // Notes and messages show at once, first in their list, by this phone and still on it.
        const bool note = c.place == u"Notes", message = c.place == u"Messages";
        EXPECT_EQ(kept->notes.size(), before.notes.size() + (note ? 1 : 0)) << c.what;
        EXPECT_EQ(kept->messages.size(), before.messages.size() + (message ? 1 : 0)) << c.what;
        if (note) {
            const NoteRow &row = kept->notes.first();
            EXPECT_EQ(row.name, u"Eve"_qs);
            EXPECT_EQ(row.text, c.row);
            // pendingMark is the time a row shows while it is still only on this phone; the merge
            // test shows it as "on this phone".
            EXPECT_EQ(row.time, pendingMark);
            // The row's id and the outbox item's id are drawn separately, so they must differ even
            // after case and braces are matched.
            EXPECT_NE(row.id.toString(QUuid::WithoutBraces).toUpper(), item.id) << "two separate fresh ids";
            EXPECT_TRUE(item.to.isEmpty()) << "a note has no recipient, whatever the To field held";
        }
        if (message) {
            const MessageRow &row = kept->messages.first();
            EXPECT_EQ(row.from, u"Eve"_qs);
            EXPECT_EQ(row.to, c.item.to);
            EXPECT_EQ(row.text, c.row);
            EXPECT_EQ(row.time, pendingMark);
            EXPECT_NE(row.id.toString(QUuid::WithoutBraces).toUpper(), item.id) << "two separate fresh ids";
        }
    }
}

// Fifty notes with the same text must give fifty distinct ids, so ids never come from the content.
TEST(KeepOnPhone, EveryItemGetsItsOwnId)
{
    Pocket pocket;
    for (int i = 0; i < 50; ++i)
        pocket = *keepOnPhone(pocket, u"Notes"_qs, {}, u"same text"_qs, {});
    QSet<QString> ids;
    for (const OutItem &item : pocket.outbox)
        ids.insert(item.id);
    EXPECT_EQ(ids.size(), 50);
}

// Bodies are compared as whole JSON objects, so any extra field fails. A message leaves out "copy"
// when its copy is empty. A file without a name is sent as "note.txt", and a name with spaces goes
// as is. Notes, messages and files use timeouts of 8, 15 and 20.
TEST(OutboxRequests, BodiesCarryExactlyTheirKeys)
{
    const QString door = u"http://127.0.0.1:4782"_qs, mac = u"3e:91:07:c4:5b:d2"_qs;
    struct Case {
        const char *what;
        ComputerRequest request;
        QString path;
        double timeout;
        QJsonObject body;
    };
    const QList<Case> cases = {
        {"note", noteRequest(door, mac, u"Bins"_qs), u"/api/notes"_qs, 8, {{u"mac"_qs, mac}, {u"text"_qs, u"Bins"_qs}}},
        {"message with its copy", messageRequest(door, mac, u"ANN"_qs, u"Qk9Y"_qs, u"Q09QWQ=="_qs), u"/api/send"_qs, 15,
         {{u"mac"_qs, mac}, {u"to"_qs, u"ANN"_qs}, {u"box"_qs, u"Qk9Y"_qs}, {u"copy"_qs, u"Q09QWQ=="_qs}}},
        {"message whose copy could not be sealed", messageRequest(door, mac, u"Ann"_qs, u"Qk9Y"_qs, {}), u"/api/send"_qs, 15,
         {{u"mac"_qs, mac}, {u"to"_qs, u"Ann"_qs}, {u"box"_qs, u"Qk9Y"_qs}}},
        {"file", fileRequest(door, mac, u"Ann"_qs, u"Qk9Y"_qs, u" a list "_qs), u"/api/share"_qs, 20,
         {{u"mac"_qs, mac}, {u"to"_qs, u"Ann"_qs}, {u"box"_qs, u"Qk9Y"_qs}, {u"name"_qs, u" a list "_qs}}},
        {"file without a name", fileRequest(door, mac, u"Ann"_qs, u"Qk9Y"_qs, {}), u"/api/share"_qs, 20,
         {{u"mac"_qs, mac}, {u"to"_qs, u"Ann"_qs}, {u"box"_qs, u"Qk9Y"_qs}, {u"name"_qs, u"note.txt"_qs}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.request.method, u"POST"_qs) << c.what;
        EXPECT_EQ(c.request.path, c.path) << c.what;
        EXPECT_EQ(c.request.mac, mac) << c.what;
        EXPECT_EQ(c.request.timeout, c.timeout) << c.what;
        EXPECT_FALSE(c.request.action.has_value()) << c.what << ": the signing rule decides";
        EXPECT_EQ(c.request.body, c.body) << c.what;
    }
}

// Every '+' and surrounding blank is removed and the rest lower-cased. For example, " ANN \n" and
// "+a+n+n+" both become "ann".
TEST(PersonKeys, NameFormAndCheck)
{
    for (const char16_t *name : {u"Ann", u"ann", u"+Ann", u" ANN \n", u"+a+n+n+", u"\t+Ann"})
        EXPECT_EQ(personKeyName(QString::fromUtf16(name)), u"ann"_qs);

    const PersonKeys remembered{{u"ann"_qs, u"OLD"_qs}, {u"ben"_qs, u"BEN"_qs}};
    struct Case {
        const char *what;
        QString to, key;
        bool trust;
        bool changed;
        QString kept; // the key remembered for ann afterwards
    };
    // A key that matches under any spelling of the name changes nothing. A different key fails
    // with a key-changed error unless the item trusts a new key, in which case the new key
    // replaces the old. Comparison is case-sensitive, so "old" is not "OLD".
    const QList<Case> cases = {
        {"the same key under another spelling of the name", u"+ANN  "_qs, u"OLD"_qs, false, false, u"OLD"_qs},
        {"a different key stops the send", u"Ann"_qs, u"NEW"_qs, false, true, {}},
        {"a different key an accepted item trusts", u"Ann"_qs, u"NEW"_qs, true, false, u"NEW"_qs},
        {"keys compare exactly", u"Ann"_qs, u"old"_qs, false, true, {}},
    };
    for (const Case &c : cases) {
        const auto checked = checkPersonKey(remembered, c.to, c.key, c.trust);
        ASSERT_EQ(!checked.ok(), c.changed) << c.what;
        if (c.changed) {
            EXPECT_TRUE(checked.error().isKeyChanged()) << c.what;
            continue;
        }
        EXPECT_EQ(checked->value(u"ann"_qs), c.kept) << c.what;
        EXPECT_EQ(checked->value(u"ben"_qs), u"BEN"_qs) << c.what;
        // Ben's entry is untouched and no entry is added, whichever way the check went.
        EXPECT_EQ(checked->size(), 2) << c.what;
    }

    // The first key seen for a member is remembered under the name's lower-case form.
    const auto first = checkPersonKey({}, u" +Cleo"_qs, u"CLEO"_qs, false);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), (PersonKeys{{u"cleo"_qs, u"CLEO"_qs}}));
}

// Item 2 is flagged for "+ANN ", which normalizes to "ann". Accepting forgets that key, clears the
// flag and sets trust on that item. Item 3 already trusts and stays so. Items 1 and 4 are
// untouched, and no To field is rewritten.
TEST(AcceptNewKey, ForgetsFlaggedMembersKeysOnceAndTrustsOnlyFlaggedItems)
{
    Pocket pocket;
    pocket.personKeys = {{u"ann"_qs, u"OLD"_qs}, {u"ben"_qs, u"BEN"_qs}};
    pocket.outbox = {{.id = u"1"_qs, .kind = u"message"_qs, .to = u"Ann"_qs, .text = u"a"_qs},
                     {.id = u"2"_qs, .kind = u"file"_qs, .to = u"+ANN "_qs, .text = u"b"_qs, .keyChanged = true},
                     {.id = u"3"_qs, .kind = u"message"_qs, .to = u"Ben"_qs, .text = u"c"_qs, .trustNewKey = true},
                     {.id = u"4"_qs, .kind = u"note"_qs, .text = u"d"_qs}};
    const Pocket accepted = acceptNewKey(pocket);
    EXPECT_EQ(accepted.personKeys, (PersonKeys{{u"ben"_qs, u"BEN"_qs}}));
    QList<std::pair<bool, bool>> flags; // trust, changed
    for (const OutItem &item : accepted.outbox)
        flags.append({item.trustNewKey, item.keyChanged});
    EXPECT_EQ(flags, (QList<std::pair<bool, bool>>{{false, false}, {true, false}, {true, false}, {false, false}}));
    EXPECT_EQ(accepted.outbox[1].to, u"+ANN "_qs);

    // Nothing flagged: nothing forgotten.
    EXPECT_EQ(acceptNewKey(accepted).personKeys, accepted.personKeys);
}

/** Ids of the outbox, each with "!" when flagged and "+" when trusting. */
QStringList outboxIds(const Pocket &pocket)
{
    QStringList ids;
    for (const OutItem &item : pocket.outbox)
        ids.append(item.id + (item.keyChanged ? u"!"_qs : QString()) + (item.trustNewKey ? u"+"_qs : QString()));
    return ids;
}

// Passes hold: handed is the copy given to the pass, result is what the pass produced, and current
// is the copy now. As the cases show, the pass's surviving items come first, but only those still
// in current. Items added to current after handing follow in current's order. When current trusts
// an item the pass flagged, current's state is kept.
TEST(MergeKeptMeanwhile, OutboxTable)
{
    // Every item is the same message to Ann; only the id and the two flags differ between cases.
    auto item = [](const char16_t *id, bool changed = false, bool trust = false) {
        return OutItem{.id = QString::fromUtf16(id), .kind = u"message"_qs, .to = u"Ann"_qs, .text = u"t"_qs, .trustNewKey = trust,
                       .keyChanged = changed};
    };
    struct Case {
        const char *what;
        QList<OutItem> handed, result, current;
        QStringList saved;
    };
    const QList<Case> cases = {
        {"nothing happened meanwhile: the pass's outcome", {item(u"A"), item(u"B")}, {item(u"B", true)}, {item(u"A"), item(u"B")},
         {u"B!"_qs}},
        {"items kept meanwhile follow, in the copy's order", {item(u"A")}, {}, {item(u"A"), item(u"K1"), item(u"K2")},
         {u"K1"_qs, u"K2"_qs}},
        {"an item another pass sent meanwhile stays out", {item(u"A"), item(u"B")}, {item(u"A"), item(u"B")}, {item(u"B"), item(u"K")},
         {u"B"_qs, u"K"_qs}},
        {"the user's acceptance meanwhile wins over the pass's flag", {item(u"A", true)}, {item(u"A", true)}, {item(u"A", false, true)},
         {u"A+"_qs}},
        {"an empty copy outbox and an empty pass", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        Pocket handed, result, current;
        handed.outbox = c.handed;
        result.outbox = c.result;
        current.outbox = c.current;
        EXPECT_EQ(outboxIds(mergeKeptMeanwhile(handed, result, current)), c.saved) << c.what;
    }
}

TEST(MergeKeptMeanwhile, RowsKeysAndTheFieldsOnlyThePageWrites)
{
    // Handed already holds a pending note the pass will send, and knows keys for Ben and Cleo.
    Pocket handed = ownersCopy();
    handed.notes.prepend({.name = u"Eve"_qs, .text = u"sent by the pass"_qs, .time = pendingMark});
    handed.personKeys = {{u"ben"_qs, u"BEN"_qs}, {u"cleo"_qs, u"CLEO"_qs}};

    // What the user did meanwhile: two notes and a message kept, a key
    // accepted (Cleo's forgotten), a question asked, a map searched.
    Pocket current = *keepOnPhone(handed, u"Notes"_qs, {}, u"milk"_qs, {});
    current = *keepOnPhone(current, u"Notes"_qs, {}, u"taken in already"_qs, {});
    current = *keepOnPhone(current, u"Messages"_qs, u"Ann"_qs, u"home soon"_qs, {});
    current.personKeys.remove(u"cleo"_qs);
    current.ask = {{.role = u"user"_qs, .content = u"dinner?"_qs}};
    current.mapHits = {{.title = u"Bakery"_qs}};

    // The pass sent the first note and learned Ann's key; the refresh brought
    // the computer's rows (one of them a note another send already delivered)
    // and a new radio line. It also replaced Cleo's key, which the user has since forgotten.
    Pocket result = handed;
    result.outbox.clear();
    result.notes = {{.name = u"Eve"_qs, .text = u"sent by the pass"_qs, .time = u"Tue"_qs},
                    {.name = u"Eve"_qs, .text = u"taken in already"_qs, .time = u"Tue"_qs}};
    result.messages = {{.from = u"Ben"_qs, .to = u"Eve"_qs, .text = u"new"_qs, .time = u"Tue"_qs}};
    result.personKeys = {{u"ann"_qs, u"ANN"_qs}, {u"ben"_qs, u"BEN"_qs}, {u"cleo"_qs, u"CLEO2"_qs}};
    result.radio = u"Home \u00B7 FM"_qs;

    const Pocket saved = mergeKeptMeanwhile(handed, result, current);
    QStringList notes;
    for (const NoteRow &row : saved.notes)
        notes.append(row.text + u'@' + row.time);
    // "taken in already" was pending in current but is already among the refresh's rows, so it
    // appears once, with the computer's time. Only "milk", still pending, goes in front of the
    // result's rows.
    EXPECT_EQ(notes, (QStringList{u"milk@on this phone"_qs, u"sent by the pass@Tue"_qs, u"taken in already@Tue"_qs}));
    ASSERT_EQ(saved.messages.size(), 2);
    EXPECT_EQ(saved.messages[0].text, u"home soon"_qs);
    EXPECT_EQ(saved.messages[0].time, pendingMark);
    EXPECT_EQ(saved.messages[1].text, u"new"_qs);
    // "EARLIER" was handed and the pass cleared it. What remains is milk, "taken in already" and
    // "home soon", in the order they were kept.
    ASSERT_EQ(saved.outbox.size(), 3) << "the three items kept meanwhile wait; the pass's own is gone";
    EXPECT_EQ(saved.outbox[0].text, u"milk"_qs);
    // Ann's learned key joins. Cleo's is dropped because the user forgot it after handing, even
    // though the pass replaced it.
    EXPECT_EQ(saved.personKeys, (PersonKeys{{u"ann"_qs, u"ANN"_qs}, {u"ben"_qs, u"BEN"_qs}}));
    // Ask turns and map hits come from current, because only the page writes them. The radio line
    // comes from the refresh.
    EXPECT_EQ(saved.ask.size(), 1);
    EXPECT_EQ(saved.mapHits.size(), 1);
    EXPECT_EQ(saved.radio, result.radio);
}

// A save happens only when the pass's outbox differs from the one it was handed. Rows always stay
// the open copy's. Where the pass flags an item the user has since trusted, the saved item keeps
// the user's trust.
TEST(WithPassOutcome, TheOpenCopyLosesWhatWasSentAndKeepsEverythingElse)
{
    auto item = [](const char16_t *id, bool changed = false, bool trust = false) {
        return OutItem{.id = QString::fromUtf16(id), .kind = u"message"_qs, .to = u"Ann"_qs, .text = u"t"_qs, .trustNewKey = trust,
                       .keyChanged = changed};
    };
    struct Case {
        const char *what;
        QList<OutItem> handed, sent, current;
        std::optional<QStringList> saved; // none: nothing to save
    };
    const QList<Case> cases = {
        {"the pass sent nothing and flagged nothing: no save", {item(u"A")}, {item(u"A")}, {item(u"A"), item(u"K")}, std::nullopt},
        {"an empty outbox: no save", {}, {}, {item(u"K")}, std::nullopt},
        {"what was sent leaves, what was kept meanwhile stays", {item(u"A"), item(u"B")}, {item(u"B")}, {item(u"A"), item(u"B"), item(u"K")},
         QStringList{u"B"_qs, u"K"_qs}},
        {"a flag the pass set is carried", {item(u"A"), item(u"B")}, {item(u"B", true)}, {item(u"A"), item(u"B")}, QStringList{u"B!"_qs}},
        {"the user's acceptance meanwhile wins over the flag", {item(u"A", true)}, {item(u"A", true)}, {item(u"A", false, true)},
         std::nullopt},
        {"accepted meanwhile, then the pass flags it again", {item(u"A")}, {item(u"A", true)}, {item(u"A", false, true)},
         QStringList{u"A+"_qs}},
    };
    for (const Case &c : cases) {
        Pocket handed, sent, current;
        handed.outbox = c.handed;
        sent.outbox = c.sent;
        current.outbox = c.current;
        current.notes = {{.name = u"Eve"_qs, .text = u"kept meanwhile"_qs, .time = pendingMark}};
        const std::optional<Pocket> saved = withPassOutcome(handed, sent, current);
        ASSERT_EQ(saved.has_value(), c.saved.has_value()) << c.what;
        if (!saved)
            continue;
        EXPECT_EQ(outboxIds(*saved), *c.saved) << c.what;
        EXPECT_EQ(saved->notes.size(), 1) << c.what << ": rows are the open copy's";
    }

    // Keys the pass learned are remembered, except where the user changed them meanwhile.
    Pocket handed, sent, current;
    handed.personKeys = {{u"cleo"_qs, u"CLEO"_qs}};
    sent.personKeys = {{u"ann"_qs, u"ANN"_qs}, {u"cleo"_qs, u"CLEO2"_qs}};
    // Cleo's key was handed but is gone from current, so the user's removal wins over the pass's
    // CLEO2. Ann's key, new to both, is kept.
    current.personKeys = {};
    const std::optional<Pocket> saved = withPassOutcome(handed, sent, current);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->personKeys, (PersonKeys{{u"ann"_qs, u"ANN"_qs}}));
}

// Turns 4 to 15 are the last twelve of fifteen, and turn 4 is an assistant turn because its number
// is even. Each content is cut to 700 characters, and every entry carries only "content" and
// "role".
TEST(AskHistory, LastTwelveTurnsEachCutTo700Characters)
{
    QList<AskTurn> ask;
    EXPECT_EQ(askHistory(ask), QJsonArray());
    for (int i = 1; i <= 15; ++i)
        ask.append({.role = i % 2 ? u"user"_qs : u"assistant"_qs, .content = u"turn %1"_qs.arg(i)});
    ask[14].content = QString(1000, u'x');
    // The cut does not split the e from its combining accent. That turn therefore goes as 701
    // UTF-16 units, and only the z after it is dropped.
    ask[13].content = QString(699, u'y') + u"e\u0301z"_qs; // the 700th character is e with its accent
    const QJsonArray history = askHistory(ask);
    ASSERT_EQ(history.size(), 12);
    EXPECT_EQ(history[0], (QJsonObject{{u"role"_qs, u"assistant"_qs}, {u"content"_qs, u"turn 4"_qs}}));
    EXPECT_EQ(history[11][u"content"].toString(), QString(700, u'x'));
    EXPECT_EQ(history[10][u"content"].toString(), QString(699, u'y') + u"e\u0301"_qs);
    EXPECT_EQ(history[11].toObject().keys(), (QStringList{u"content"_qs, u"role"_qs}));
}

// Eleven turns plus a question and an answer make thirteen, so "1" drops and "2" comes first.
TEST(AskHistory, AnExchangeKeepsTheNewestTwelveTurns)
{
    QList<AskTurn> ask;
    for (int i = 1; i <= 11; ++i)
        ask.append({.role = u"user"_qs, .content = QString::number(i)});
    QList<AskTurn> after = withExchange(ask, u"q"_qs, u"a"_qs);
    ASSERT_EQ(after.size(), 12);
    EXPECT_EQ(after.first().content, u"2"_qs);
    EXPECT_EQ(after[10].role, u"user"_qs);
    EXPECT_EQ(after[10].content, u"q"_qs);
    EXPECT_EQ(after[11].role, u"assistant"_qs);
    EXPECT_EQ(after[11].content, u"a"_qs);
    // An empty answer still adds its assistant turn, so an empty conversation grows to two.
    EXPECT_EQ(withExchange({}, u"q"_qs, QString()).size(), 2);
}

} // namespace
