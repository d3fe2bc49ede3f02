// SPDX-License-Identifier: MIT
// The stored form of the copy: what is written, how leniently it is read back,
// and how the phone's identifier is settled when the copy lacks one.

#include "copy/phonemac.h"
#include "copy/pocketform.h"
#include "copy/pocketjson.h"
#include "copy/secureitems.h"
#include "fakes.h"
#include "memorystore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

// QJsonDocument holds only an object or an array, so a single value is wrapped in a one-element
// array to print it compactly.
void PrintTo(const QJsonValue &value, std::ostream *os)
{
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Prints the object as compact JSON in failure messages.
void PrintTo(const QJsonObject &object, std::ostream *os)
{
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Shows a QString in failure messages as quoted UTF-8.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The twenty keys of the stored form: seven texts, twelve lists, and personKeys as an object.
const QStringList allKeys = {u"mac"_qs,     u"name"_qs,    u"door"_qs,   u"messages"_qs, u"notes"_qs,      u"members"_qs,    u"directory"_qs,
                             u"news"_qs,    u"games"_qs,   u"movies"_qs, u"events"_qs,   u"mapHits"_qs,    u"shares"_qs,     u"ask"_qs,
                             u"outbox"_qs,  u"radio"_qs,   u"personKeys"_qs, u"sealPublic"_qs, u"devicePrivate"_qs, u"devicePublic"_qs};

// A parse error becomes a test failure. Text that parses but is not an object gives an empty
// object.
QJsonObject parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << json.toStdString();
    return document.object();
}

// Wraps a bare value as {"v":...} so that a scalar or list such as "" or [] can be parsed on its
// own. The result is that value.
QJsonValue parseValue(const QByteArray &json)
{
    return parseObject("{\"v\":" + json + "}").value(u"v");
}

// Read from the test data folder; a file that cannot be opened fails the test and parses as an
// empty object.
QJsonObject goldenFile()
{
    QFile file(QStringLiteral(ORBIN_TEST_DATA "/pocket-golden.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return parseObject(file.readAll());
}

// directory, games, movies, events, mapHits and shares all hold DirRow, so one helper builds each
// of them from UTF-8 literals.
DirRow dir(const char *title, const char *about, const char *name, const char *href)
{
    return {.title = QString::fromUtf8(title), .about = QString::fromUtf8(about), .name = QString::fromUtf8(name), .href = QString::fromUtf8(href)};
}

/** The copy the golden file was written from; its ask has one turn more than is kept. */
Pocket goldenPocket()
{
    Pocket p;
    // A set mac means decoding takes the identifier from the copy.
    p.mac = u"3e:91:07:c4:5b:d2"_qs;
    p.name = u"Kitchen phone"_qs;
    p.door = u"https://door.example.net/home"_qs;
    // The second message has empty text, so the golden file also records how an empty field is
    // written.
    p.messages = {{.from = u"Ada"_qs, .to = u"Bo"_qs, .text = QString::fromUtf8("Crème brûlée tonight? ☕"), .time = u"2024-05-01T08:00:00Z"_qs},
                  {.from = u"Bo"_qs, .to = u"Ada"_qs, .text = {}, .time = u"2024-05-01T08:01:00Z"_qs}};
    p.notes = {{.name = u"Shopping"_qs, .text = u"eggs\nbread"_qs, .time = u"2024-05-01T09:00:00Z"_qs}};
    p.members = {{.name = u"Ada"_qs, .active = true}, {.name = u"Bo"_qs, .active = false}};
    p.directory = {dir("Plumber", "Fixes leaks", "Cy", "https://example.org/cy")};
    p.news = {{.title = u"Village fete"_qs, .deck = u"Saturday at noon"_qs, .body = u"Bring a cake."_qs, .source = u"Parish"_qs}};
    p.games = {dir("Chess", "Two players", "chess", "game://chess")};
    p.movies = {dir("Metropolis", "1927", "metropolis", "film://metropolis")};
    p.events = {dir("Bin day", "Green bins", "bins", "event://bins")};
    p.mapHits = {dir("Bakery", "Opens at seven", "bakery", "geo:51.5,-0.1")};
    p.shares = {dir("Ladder", "Three metres", "Bo", "share://ladder")};
    // i runs from 0 to 12, giving thirteen turns that start with user on even i and then
    // alternate. The encoder keeps twelve, so turn 0 is dropped.
    for (int i = 0; i <= 12; ++i)
        p.ask.append({.role = i % 2 ? u"assistant"_qs : u"user"_qs, .content = u"turn %1"_qs.arg(i)});
    p.outbox = {{.id = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs, .kind = u"message"_qs, .to = u"Bo"_qs, .text = u"On my way"_qs,
                 .name = u"Ada"_qs, .trustNewKey = true, .keyChanged = false},
                {.id = u"0E984725-C51C-4BF4-9960-E1C80E27ABA0"_qs, .kind = u"invite"_qs, .to = u"Cy"_qs, .text = {}, .name = u"Cy"_qs,
                 .trustNewKey = false, .keyChanged = true}};
    p.radio = u"https://radio.example.net/stream"_qs;
    p.personKeys = {{u"Ada"_qs, u"BKeyOfAda=="_qs}, {u"Bo"_qs, u"BKeyOfBo=="_qs}};
    p.sealPublic = u"MFkwSealPublic=="_qs;
    p.devicePrivate = u"c2l4dGVlbi1ieXRlcy1vZi1wcml2YXRl"_qs;
    p.devicePublic = u"MFkwDevicePublic=="_qs;
    return p;
}

/** Compares key by key, so a failure names the key that differs. */
void expectSameObject(const QJsonObject &actual, const QJsonObject &expected)
{
    // Both lists of keys come sorted, so a missing or extra key shows in this one comparison.
    EXPECT_EQ(actual.keys(), expected.keys());
    for (const QString &key : expected.keys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(actual.value(key), expected.value(key));
    }
}

/** Decoding needs the secure items only to settle a missing identifier. */
struct Decoder {
    // store is declared before items, so it exists when items is built from it.
    MemoryStore store;
    SecureItems items{store};
    // decode always passes this decoder's own items, so an identifier settled by one reading stays
    // in this decoder's store.
    Pocket decode(const QJsonObject &object) { return decodePocket(object, items); }
};

// --- what is written ---

TEST(PocketGolden, EncodingMatchesTheGoldenFile)
{
    const QJsonObject golden = goldenFile();
    // The golden file must hold exactly the twenty keys of the form.
    ASSERT_EQ(golden.keys().size(), 20);
    expectSameObject(encodePocket(goldenPocket()), golden);
}

TEST(PocketGolden, GoldenFileReadsBackToItself)
{
    Decoder decoder;
    const QJsonObject golden = goldenFile();
    expectSameObject(encodePocket(decoder.decode(golden)), golden);
    // The file names its identifier, so nothing is settled in the store.
    EXPECT_FALSE(decoder.store.get(account::link));
}

TEST(PocketForm, EmptyCopyWritesEveryKeyEmpty)
{
    const QJsonObject expected = parseObject(R"({
        "mac": "", "name": "", "door": "", "radio": "", "sealPublic": "", "devicePrivate": "", "devicePublic": "",
        "messages": [], "notes": [], "members": [], "directory": [], "news": [], "games": [], "movies": [],
        "events": [], "mapHits": [], "shares": [], "ask": [], "outbox": [], "personKeys": {}
    })");
    // A default Pocket with no fields set still writes every key.
    const QJsonObject encoded = encodePocket(Pocket{});
    EXPECT_EQ(encoded.size(), 20);
    expectSameObject(encoded, expected);
    // The encoded keys come sorted, so they are compared against allKeys sorted.
    QStringList sorted = allKeys;
    sorted.sort();
    EXPECT_EQ(encoded.keys(), sorted);
}

// Twenty turns are stored, numbered 0 to 19. Only turns 8 to 19 come back, oldest first.
TEST(PocketForm, OnlyTheLastTwelveAskTurnsAreKeptInOrder)
{
    Pocket pocket;
    pocket.mac = u"02:00:00:00:00:01"_qs;
    for (int i = 0; i < 20; ++i)
        pocket.ask.append({.role = i % 2 ? u"assistant"_qs : u"user"_qs, .content = u"turn %1"_qs.arg(i)});

    Decoder decoder;
    const Pocket reread = decoder.decode(encodePocket(pocket));
    ASSERT_EQ(reread.ask.size(), 12);
    for (int i = 0; i < 12; ++i) {
        // Index i of the reread copy holds original turn i + 8: index 0 is turn 8 and index 11 is
        // turn 19.
        EXPECT_EQ(reread.ask[i].content, u"turn %1"_qs.arg(i + 8));
        // The role follows the parity of the original turn, so turn 8 is user.
        EXPECT_EQ(reread.ask[i].role, (i + 8) % 2 ? u"assistant"_qs : u"user"_qs);
    }
}

// --- lenient reading ---

struct LenientCase {
    const char *label;
    const char *stored; // a JSON object merged into a copy that names its identifier
    const char *key;    // the key to look at after reading and writing again
    const char *reads;  // the JSON value written for that key
};

void PrintTo(const LenientCase &c, std::ostream *os)
{
    *os << c.label;
}

class LenientReading : public ::testing::TestWithParam<LenientCase>
{
};

TEST_P(LenientReading, MistypedValuesTakeTheirDefault)
{
    const LenientCase &c = GetParam();
    QJsonObject stored = parseObject(c.stored);
    // A set mac keeps the decoder from settling an identifier through the store.
    stored.insert(u"mac"_qs, u"02:00:00:00:00:01"_qs);

    Decoder decoder;
    const QJsonObject reread = encodePocket(decoder.decode(stored));
    // Compares one key after decoding and encoding again, so each row states what a mistyped value
    // becomes when written back.
    EXPECT_EQ(reread.value(QString::fromLatin1(c.key)), parseValue(c.reads)) << "stored " << c.stored;
}

// The rows set the reading rules. A text of another type reads as empty, and a list with any
// element that is not an object reads as empty. Members without a non-empty text name are dropped,
// and active is true only for true or the number 1. Outbox flags survive only as the exact text
// yes, and personKeys reads as empty when any value is not text.
const LenientCase lenientCases[] = {
    // texts
    {"text_string", R"({"name":"Ada"})", "name", R"("Ada")"},
    {"text_number", R"({"name":7})", "name", R"("")"},
    {"text_null", R"({"door":null})", "door", R"("")"},
    {"text_bool", R"({"sealPublic":true})", "sealPublic", R"("")"},
    {"text_array", R"({"radio":["https://radio"]})", "radio", R"("")"},
    {"text_object", R"({"devicePublic":{"k":"v"}})", "devicePublic", R"("")"},
    {"row_text_number", R"({"messages":[{"from_name":5,"to_name":"Bo","text":"hi","time":9}]})", "messages",
     R"([{"from_name":"","to_name":"Bo","text":"hi","time":""}])"},
    {"row_fields_missing", R"({"notes":[{}]})", "notes", R"([{"name":"","text":"","time":""}])"},
    {"story_text_bool", R"({"news":[{"title":"A","deck":false,"body":"b","source":"s"}]})", "news",
     R"([{"title":"A","deck":"","body":"b","source":"s"}])"},
    // lists
    {"list_missing", R"({})", "messages", R"([])"},
    {"list_is_object", R"({"messages":{"from_name":"Ada"}})", "messages", R"([])"},
    {"list_is_text", R"({"games":"Chess"})", "games", R"([])"},
    {"list_last_element_text", R"({"messages":[{"from_name":"Ada","to_name":"Bo","text":"hi","time":"t"},"stray"]})", "messages", R"([])"},
    {"list_first_element_number", R"({"directory":[1,{"title":"Plumber"}]})", "directory", R"([])"},
    {"list_element_null", R"({"movies":[{"title":"M"},null]})", "movies", R"([])"},
    {"list_element_array", R"({"events":[[{"title":"E"}]]})", "events", R"([])"},
    {"list_element_bool", R"({"mapHits":[{"title":"B"},true]})", "mapHits", R"([])"},
    {"list_element_text_in_shares", R"({"shares":[{"title":"L"},"x"]})", "shares", R"([])"},
    {"list_element_text_in_ask", R"({"ask":[{"role":"user","content":"hi"},"x"]})", "ask", R"([])"},
    {"list_element_text_in_outbox", R"({"outbox":[{"id":"A"},"x"]})", "outbox", R"([])"},
    {"list_element_text_in_members", R"({"members":[{"name":"Ada"},"x"]})", "members", R"([])"},
    {"list_element_text_in_notes", R"({"notes":[{"name":"N"},3]})", "notes", R"([])"},
    {"list_element_text_in_news", R"({"news":[{"title":"T"},"x"]})", "news", R"([])"},
    {"ask_content_number", R"({"ask":[{"role":"user","content":1}]})", "ask", R"([{"role":"user","content":""}])"},
    // members
    {"member_without_name_dropped", R"({"members":[{"active":true},{"name":"","active":true},{"name":7,"active":true},{"name":"Bo","active":true}]})",
     "members", R"([{"name":"Bo","active":true}])"},
    {"active_true", R"({"members":[{"name":"A","active":true}]})", "members", R"([{"name":"A","active":true}])"},
    {"active_one", R"({"members":[{"name":"A","active":1}]})", "members", R"([{"name":"A","active":true}])"},
    {"active_yes_text", R"({"members":[{"name":"A","active":"yes"}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_one_text", R"({"members":[{"name":"A","active":"1"}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_two", R"({"members":[{"name":"A","active":2}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_fraction", R"({"members":[{"name":"A","active":0.5}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_false", R"({"members":[{"name":"A","active":false}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_null", R"({"members":[{"name":"A","active":null}]})", "members", R"([{"name":"A","active":false}])"},
    {"active_missing", R"({"members":[{"name":"A"}]})", "members", R"([{"name":"A","active":false}])"},
    // outbox flags
    {"flags_yes", R"({"outbox":[{"id":"X1","kind":"k","to":"t","text":"x","name":"n","trust":"yes","keyChanged":"yes"}]})", "outbox",
     R"([{"id":"X1","kind":"k","to":"t","text":"x","name":"n","trust":"yes","keyChanged":"yes"}])"},
    {"flags_json_true", R"({"outbox":[{"id":"X1","trust":true,"keyChanged":true}]})", "outbox",
     R"([{"id":"X1","kind":"","to":"","text":"","name":"","trust":"","keyChanged":""}])"},
    {"flags_capital_yes", R"({"outbox":[{"id":"X1","trust":"Yes","keyChanged":"YES"}]})", "outbox",
     R"([{"id":"X1","kind":"","to":"","text":"","name":"","trust":"","keyChanged":""}])"},
    {"flags_one", R"({"outbox":[{"id":"X1","trust":1,"keyChanged":"1"}]})", "outbox",
     R"([{"id":"X1","kind":"","to":"","text":"","name":"","trust":"","keyChanged":""}])"},
    {"flags_yes_padded", R"({"outbox":[{"id":"X1","trust":"yes ","keyChanged":" yes"}]})", "outbox",
     R"([{"id":"X1","kind":"","to":"","text":"","name":"","trust":"","keyChanged":""}])"},
    // person keys
    {"keys_all_text", R"({"personKeys":{"Ada":"k1","Bo":"k2"}})", "personKeys", R"({"Ada":"k1","Bo":"k2"})"},
    {"keys_one_number", R"({"personKeys":{"Ada":"k1","Bo":2}})", "personKeys", R"({})"},
    {"keys_one_null", R"({"personKeys":{"Ada":null,"Bo":"k2"}})", "personKeys", R"({})"},
    {"keys_array", R"({"personKeys":["k1"]})", "personKeys", R"({})"},
    {"keys_text", R"({"personKeys":"k1"})", "personKeys", R"({})"},
};

// readPocketJson works on the bytes directly, and for every lenient row it must agree with
// decoding through QJsonDocument.
TEST_P(LenientReading, DirectReaderReadsTheSame)
{
    const LenientCase &c = GetParam();
    QJsonObject stored = parseObject(c.stored);
    stored.insert(u"mac"_qs, u"02:00:00:00:00:01"_qs);
    Decoder decoder;
    const PocketReading direct = readPocketJson(QJsonDocument(stored).toJson(QJsonDocument::Compact), decoder.items);
    ASSERT_TRUE(direct.pocket.has_value());
    // Valid JSON must leave jsonError empty.
    EXPECT_FALSE(direct.jsonError);
    EXPECT_EQ(encodePocket(*direct.pocket), encodePocket(decoder.decode(stored)));
}

INSTANTIATE_TEST_SUITE_P(Table, LenientReading, ::testing::ValuesIn(lenientCases),
                         [](const auto &info) { return std::string(info.param.label); });

// An outbox id that is missing, empty or not text is replaced by a new upper-case UUID at each
// reading.
TEST(LenientOutbox, ItemWithoutTextIdGetsAFreshUpperCaseUuid)
{
    const QJsonObject stored = parseObject(R"({"mac":"02:00:00:00:00:01","outbox":[
        {"kind":"missing"}, {"id":"","kind":"empty"}, {"id":7,"kind":"number"}, {"id":null,"kind":"null"}]})");
    // Upper-case hex in 8-4-4-4-12 groups, without braces.
    static const QRegularExpression canonical(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs);

    Decoder decoder;
    QSet<QString> seen;
    // Two rounds on one decoder, so ids must differ between readings as well as within one.
    for (int round = 0; round < 2; ++round) {
        const Pocket pocket = decoder.decode(stored);
        ASSERT_EQ(pocket.outbox.size(), 4);
        for (const OutItem &item : pocket.outbox) {
            SCOPED_TRACE(item.kind.toStdString());
            EXPECT_TRUE(canonical.match(item.id).hasMatch()) << item.id.toStdString();
            seen.insert(item.id);
        }
    }
    // Four items in each of two rounds give 8, so no id repeats within or across readings.
    EXPECT_EQ(seen.size(), 8) << "every reading hands out new ids";
}

// --- the direct writer and reader agree with the JSON document ---

/** Texts that need every kind of escape and encoding the writer knows. */
Pocket awkwardPocket()
{
    // Starts from the golden copy and swaps in texts that stress the writer.
    Pocket p = goldenPocket();
    // A quote, a backslash, a slash, the five short escapes, the first and last control characters
    // below 0x20, and DEL.
    const QString controls = QString::fromUtf16(u"q\"b\\s/\b\f\n\r\t\u0001\u001f\u007f");
    // Builds a lone high surrogate, a letter, a lone low surrogate, a valid pair and a trailing
    // lone high surrogate, putting well-formed and broken UTF-16 side by side.
    QString surrogates;
    surrogates += QChar(0xd800);
    surrogates += u'a';
    surrogates += QChar(0xdc00);
    surrogates += QString::fromUtf16(u"\U0001F600");
    surrogates += QChar(0xdbff);
    p.name = controls;
    p.door = surrogates;
    // A leading byte-order mark, then characters at the edges of the two- and three-byte UTF-8
    // lengths (U+07FF, U+0800, U+FFFF).
    p.radio = QString::fromUtf16(u"\ufeffCrème 中 \u00a0\u07ff\u0800\uffff");
    p.messages.append({.from = controls, .to = surrogates, .text = p.radio, .time = u"on this phone"_qs});
    // Names that differ only in case, a non-ASCII name and an empty name exercise key order and
    // escaping inside personKeys.
    p.personKeys = {{u"Zoë"_qs, u"k1"_qs}, {u"Ada"_qs, u"k2"_qs}, {u"ada"_qs, u"k3"_qs}, {u"É"_qs, controls}, {QString(), u"k5"_qs}};
    p.outbox.append({.id = u"X"_qs, .kind = u"file"_qs, .to = surrogates, .text = controls, .name = QString(), .trustNewKey = true, .keyChanged = true});
    return p;
}

// For each copy, the writer's bytes must equal those of Qt's compact JSON writer.
TEST(PocketJson, WritesTheBytesOfTheJsonWriter)
{
    for (const Pocket &pocket : {Pocket{}, goldenPocket(), awkwardPocket()}) {
        QByteArray expected = QJsonDocument(encodePocket(pocket)).toJson(QJsonDocument::Compact);
        // But for a byte-order mark, which it escapes: the JSON reader drops one written raw at the start of a text.
        expected.replace("\xEF\xBB\xBF", "\\ufeff");
        EXPECT_EQ(writePocketJson(pocket), expected);
    }
}

// Byte-order marks at the start, repeated, and inside texts must come back unchanged through the
// direct writer and reader.
TEST(PocketJson, TextsOpeningWithAByteOrderMarkSurviveReopening)
{
    Pocket pocket;
    pocket.mac = u"m"_qs;
    // Two marks in a row open the text and a third ends it.
    pocket.name = u"\ufeff\ufeffx\ufeff"_qs;
    pocket.notes = {{.name = u"\ufeff"_qs, .text = u"a\ufeffb"_qs, .time = {}}};
    Decoder decoder;
    const PocketReading direct = readPocketJson(writePocketJson(pocket), decoder.items);
    ASSERT_TRUE(direct.pocket.has_value());
    EXPECT_EQ(direct.pocket->name, pocket.name);
    ASSERT_EQ(direct.pocket->notes.size(), 1);
    EXPECT_EQ(direct.pocket->notes[0].name, pocket.notes[0].name);
    EXPECT_EQ(direct.pocket->notes[0].text, pocket.notes[0].text);
    // Older builds read the same.
    EXPECT_EQ(decoder.decode(parseObject(writePocketJson(pocket))).name, pocket.name);
}

// Reading the writer's bytes directly must give the same copy as reading them through
// QJsonDocument.
TEST(PocketJson, ReadsWhatItWritesAsTheJsonReaderDoes)
{
    for (const Pocket &pocket : {Pocket{}, goldenPocket(), awkwardPocket()}) {
        const QByteArray written = writePocketJson(pocket);
        Decoder decoder;
        const PocketReading direct = readPocketJson(written, decoder.items);
        const Pocket viaDocument = decoder.decode(parseObject(written));
        // Lone surrogates included: whatever the writer writes opens again.
        ASSERT_TRUE(direct.pocket.has_value()) << written.toStdString();
        EXPECT_EQ(encodePocket(*direct.pocket), encodePocket(viaDocument));
        // And writes again to the very same bytes (a copy without an identifier gets one when read).
        if (!pocket.mac.isEmpty())
            EXPECT_EQ(writePocketJson(*direct.pocket), written);
    }
}

// The golden copy has 2 messages and 1 note. With 40 more messages, each reading gives 43 rows,
// and two readings must give 86 distinct ids.
TEST(PocketJson, EveryRowReadGetsAFreshRandomId)
{
    Pocket pocket = goldenPocket();
    for (int i = 0; i < 40; ++i)
        pocket.messages.append({.from = u"Ann"_qs, .text = u"a"_qs});
    const QByteArray written = writePocketJson(pocket);
    Decoder decoder;
    const PocketReading first = readPocketJson(written, decoder.items);
    const PocketReading second = readPocketJson(written, decoder.items);
    // Both readings must open before their ids are compared.
    ASSERT_TRUE(first.pocket && second.pocket);
    QSet<QUuid> seen;
    for (const auto *read : {&*first.pocket, &*second.pocket}) {
        for (const MessageRow &row : read->messages) {
            // Each id must be a version 4 random UUID of the DCE variant.
            EXPECT_EQ(row.id.version(), QUuid::Random);
            EXPECT_EQ(row.id.variant(), QUuid::DCE);
            seen.insert(row.id);
        }
        // Note ids join the set for the count, though their form is not checked.
        for (const NoteRow &row : read->notes)
            seen.insert(row.id);
    }
    EXPECT_EQ(seen.size(), 2 * (first.pocket->messages.size() + first.pocket->notes.size()));
}

struct RawCase {
    const char *label;
    QByteArray text;
    bool opens; // the text is a JSON object, so it gives a copy
};

void PrintTo(const RawCase &c, std::ostream *os)
{
    *os << c.label;
}

class DirectReading : public ::testing::TestWithParam<RawCase>
{
};

// For each raw text, the direct reader opens a copy exactly when the row says it should. It
// reports a failure with QJsonParseError's own message.
TEST_P(DirectReading, GivesTheJsonReadersCopyOrItsError)
{
    const RawCase &c = GetParam();
    Decoder direct;
    const PocketReading reading = readPocketJson(c.text, direct.items);
    const std::optional<Pocket> &read = reading.pocket;
    // Whether a copy was read must match the row's opens column.
    EXPECT_EQ(read.has_value(), c.opens);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(c.text, &error);
    // Text that is not JSON fails in the JSON reader's own words.
    EXPECT_EQ(reading.jsonError, error.error == QJsonParseError::NoError ? std::nullopt : std::optional(error.errorString()));
    if (!read) {
        EXPECT_FALSE(direct.store.get(account::link)) << "nothing is settled when no copy is read";
        return;
    }
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "the direct reader must not accept what the JSON reader refuses";
    ASSERT_TRUE(document.isObject());
    // A copy without an identifier settles one through the item; the second reading finds it there.
    Decoder viaDocument;
    // Hands the identifier settled by the direct reading to the second decoder, so both copies
    // carry the same mac rather than two random ones.
    if (const auto link = direct.store.get(account::link))
        viaDocument.store.put(account::link, *link);
    // The two readings are compared by their encoded form, which holds every key.
    EXPECT_EQ(encodePocket(*read), encodePocket(viaDocument.decode(document.object())));
}

// The raw bytes of the golden file, which is indented, unlike the compact text the writer makes.
QByteArray golden()
{
    QFile file(QStringLiteral(ORBIN_TEST_DATA "/pocket-golden.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A text opens only when the JSON reader accepts it as an object. Nesting of 100 and 600 levels
// opens, while 2000 does not. A number beyond the range of a double and one with a leading zero
// are refused. Duplicate keys take their last value. Names repeat raw, escaped and longer than 32
// bytes, beside near misses such as "Bo ".
const RawCase rawCases[] = {
    {"golden_file_indented", golden(), true},
    {"escapes_everywhere", R"({"mac":"m","name":"a\"b\\c\/d\b\f\n\r\t\u00e9\u4e2d\u0000","notes":[{"name":"\u0041","text":"x","time":"t"}]})", true},
    {"escaped_keys", R"({"m\u0061c":"m","n\u0061me":"Ann","messages":[{"t\u0065xt":"hi","from_name":"A"}],"personKeys":{"Z\u00f6e":"k"}})", true},
    {"duplicates_last_wins", R"({"mac":"m","name":"A","name":"B","messages":[{"text":"a","text":7}],"personKeys":{"Ada":1,"Ada":"k"},"members":[{"name":"x","active":true,"active":0}]})", true},
    {"duplicate_key_last_not_text", R"({"mac":"m","personKeys":{"Ada":"k","Ada":null}})", true},
    {"duplicate_list_last_wins", R"({"mac":"m","notes":[{"text":"a"}],"notes":"none"})", true},
    {"numbers", R"({"mac":"m","members":[{"name":"a","active":1.0},{"name":"b","active":1e0},{"name":"c","active":10e-1},{"name":"d","active":-0},{"name":"e","active":2},{"name":"f","active":0.1e1}]})", true},
    {"unknown_keys_nested", R"({"mac":"m","extra":{"a":[1,{"b":null}],"c":-1.5e-3,"d":[[],{}]},"name":"N","messages":[{"text":"t","x":{"y":[true,false]}}]})", true},
    {"white_space_everywhere", " \r\n\t{ \"mac\" : \"m\" , \"notes\" : [ { \"text\" : \"a\" } , { } ] , \"personKeys\" : { } }\n ", true},
    {"raw_accents_and_emoji", "{\"mac\":\"m\",\"name\":\"Cr\xC3\xA8me \xE2\x98\x95 \xF0\x9F\x98\x80\",\"radio\":\"\xEF\xBF\xBF\"}", true},
    {"list_with_a_text", R"({"mac":"m","messages":[{"text":"a"},"b"],"ask":[]})", true},
    {"no_mac_settled_later", R"({"name":"N"})", true},
    {"lone_surrogate_escape", R"({"mac":"m","name":"\ud800"})", true},
    {"surrogate_pair_escape", R"({"mac":"m","name":"\ud83d\ude00"})", true},
    {"control_byte_raw", "{\"mac\":\"m\",\"name\":\"a\x01\"}", true},
    {"byte_order_mark_in_a_text", "{\"mac\":\"m\",\"name\":\"\xEF\xBB\xBFx\"}", true},
    {"byte_order_mark_escaped", R"({"mac":"m","name":"\ufeffx"})", true},
    {"byte_order_mark_first", "\xEF\xBB\xBF{\"mac\":\"m\"}", true},
    {"nested_too_deep", "{\"mac\":\"m\",\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}", true},
    {"nested_deeper_than_the_parser_goes", "{\"mac\":\"m\",\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}", true},
    {"nested_deeper_than_the_json_reader_goes", "{\"mac\":\"m\",\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}", false},
    {"integer_beyond_64_bits", R"({"mac":"m","members":[{"name":"a","active":123456789012345678901234567890}],"name":"N"})", true},
    {"byte_order_mark_later_in_a_text", "{\"mac\":\"m\",\"name\":\"x\xEF\xBB\xBFy\",\"notes\":[{\"text\":\"\xEF\xBB\xBF\"}]}", true},
    {"number_out_of_range", R"({"mac":"m","members":[{"name":"a","active":1e400}]})", false},
    {"number_leading_zero", R"({"mac":"m","radio":01})", false},
    {"number_bare_point", R"({"mac":"m","radio":1.})", true},
    {"garbage_after", R"({"mac":"m"} x)", false},
    {"garbage_after_a_text", R"({"mac":"m","messages":[{"from_name":"Ann"x,"text":"a"}]})", false},
    {"names_repeat_in_every_spelling",
     R"({"mac":"m","messages":[{"from_name":"Ann","to_name":"Bo"},{"from_name":"Ann","to_name":"B\u006f"},{"from_name":"A\u006en","to_name":"Bo"},)"
     R"({"from_name":"Zo\u00eb","to_name":"Zo\u00eb"},{"from_name":"Zo)" "\xC3\xAB" R"("},{"from_name":"a name longer than thirty-two bytes, told twice"},)"
     R"({"from_name":"a name longer than thirty-two bytes, told twice"},{"from_name":"Ann\""},{"from_name":""},{"from_name":1},{"from_name":"Ann"}],)"
     R"("notes":[{"name":"Bo"},{"name":"Bo "},{"name":"Bo"}]})",
     true},
    {"unterminated", R"({"mac":"m")", false},
    {"trailing_comma", R"({"mac":"m",})", false},
    {"invalid_utf8", "{\"mac\":\"m\",\"name\":\"\xff\"}", false},
    {"top_level_list", R"([{"mac":"m"}])", false},
    {"bad_escape", R"({"mac":"m","name":"\x41"})", true},
    {"bad_literal", R"({"mac":"m","radio":tru})", false},
    {"empty", "", false},
    {"top_level_text", R"("mac")", false},
    {"top_level_null", "null", false},
};

// Test names come from the labels.
INSTANTIATE_TEST_SUITE_P(Table, DirectReading, ::testing::ValuesIn(rawCases), [](const auto &info) { return std::string(info.param.label); });

// --- the phone's identifier ---

struct MacCase {
    const char *label;
    const char *stored;                 // the copy as stored
    std::optional<QByteArray> linkItem; // "orbin.phone.link" before reading
    bool randomFails;
    const char *mac;                    // the identifier read
    std::optional<QByteArray> linkAfter;
};

void PrintTo(const MacCase &c, std::ostream *os)
{
    *os << c.label;
}

class MacSettling : public ::testing::TestWithParam<MacCase>
{
};

// The copy's own non-empty text mac wins. Otherwise a non-empty, valid UTF-8 link item is used.
// Otherwise one is made from the random bytes and stored in the link item.
TEST_P(MacSettling, IdentifierComesFromCopyThenItemThenIsMade)
{
    const MacCase &c = GetParam();
    Decoder decoder;
    if (c.linkItem)
        decoder.store.put(account::link, *c.linkItem);
    // 0x43 is odd: a made identifier must clear its lowest bit.
    ScriptedRandom random({0x43, 0x01, 0xab, 0xcd, 0xef, 0x10});
    // When randomness fails no identifier can be made, so mac stays empty and nothing is written
    // to the item.
    random.fail = c.randomFails;

    // This overload of decodePocket takes the random source, so a made identifier is predictable.
    const Pocket pocket = decodePocket(parseObject(c.stored), decoder.items, random);
    EXPECT_EQ(pocket.mac, QString::fromLatin1(c.mac));
    EXPECT_EQ(decoder.store.get(account::link), c.linkAfter);
}

// The stored item differs from the copy's mac, which shows which source wins.
const QByteArray otherLink = "0a:0b:0c:0d:0e:0f";
// A made identifier follows the scripted bytes: 0x43 with its lowest bit cleared is 0x42, then 01,
// ab, cd, ef and 10 follow, giving 42:01:ab:cd:ef:10.
const MacCase macCases[] = {
    {"copy_names_it", R"({"mac":"3e:91:07:c4:5b:d2"})", otherLink, false, "3e:91:07:c4:5b:d2", otherLink},
    {"copy_names_it_no_item", R"({"mac":"3e:91:07:c4:5b:d2"})", std::nullopt, false, "3e:91:07:c4:5b:d2", std::nullopt},
    {"missing_uses_item", R"({})", otherLink, false, "0a:0b:0c:0d:0e:0f", otherLink},
    {"empty_uses_item", R"({"mac":""})", otherLink, false, "0a:0b:0c:0d:0e:0f", otherLink},
    {"number_uses_item", R"({"mac":7})", otherLink, false, "0a:0b:0c:0d:0e:0f", otherLink},
    {"missing_no_item_makes_one", R"({})", std::nullopt, false, "42:01:ab:cd:ef:10", QByteArray("42:01:ab:cd:ef:10")},
    {"missing_empty_item_makes_one", R"({})", QByteArray(), false, "42:01:ab:cd:ef:10", QByteArray("42:01:ab:cd:ef:10")},
    {"item_not_utf8_makes_one", R"({"mac":null})", QByteArray("\xff\xfe"), false, "42:01:ab:cd:ef:10", QByteArray("42:01:ab:cd:ef:10")},
    {"no_randomness_settles_nothing", R"({})", std::nullopt, true, "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, MacSettling, ::testing::ValuesIn(macCases), [](const auto &info) { return std::string(info.param.label); });

// Draws 256 identifiers from real randomness; each must be 17 characters of six lower-case hex
// pairs with an even first octet.
TEST(PhoneMac, MadeIdentifiersAreUnicastLowerCaseHexPairs)
{
    static const QRegularExpression form(u"^([0-9a-f]{2}:){5}[0-9a-f]{2}$"_qs);
    QSet<QString> seen;
    for (int i = 0; i < 256; ++i) {
        const QString mac = newPhoneMac();
        ASSERT_EQ(mac.size(), 17);
        ASSERT_TRUE(form.match(mac).hasMatch()) << mac.toStdString();
        // An even first octet has its lowest bit clear, which marks a unicast address.
        ASSERT_EQ(mac.left(2).toInt(nullptr, 16) % 2, 0) << mac.toStdString();
        seen.insert(mac);
    }
    // More than 250 distinct values out of 256 leaves room for a few chance repeats while catching
    // a source that keeps repeating itself.
    EXPECT_GT(seen.size(), 250);
}

} // namespace
