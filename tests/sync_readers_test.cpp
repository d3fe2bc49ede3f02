// SPDX-License-Identifier: MIT
// The readers that turn the computer's lists into rows, and the stream addresses.
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "keys/personbox.h"
#include "link/jsontext.h"
#include "sync/characters.h"
#include "sync/placefetches.h"
#include "sync/rowreaders.h"
#include "sync/refreshcycle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

/** Any JSON value from its text, as an answer would hold it; the parsed answers live as long as the tests. */
JsonField json(const QByteArray &text)
{
    static std::deque<AnswerJson> answers;
    answers.push_back(AnswerJson::parse("{\"v\":" + text + "}"));
    return answers.back().value("v");
}

JsonField json(const char *text)
{
    return json(QByteArray(text));
}

/** A value built with Qt's JSON types, as the computer would send it. */
JsonField json(const QJsonValue &value)
{
    return json(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1));
}

struct DirFields {
    QString title, about, name, href;
    friend bool operator==(const DirFields &, const DirFields &) = default;
};

std::ostream &operator<<(std::ostream &out, const DirFields &row)
{
    return out << '{' << row.title.toStdString() << " | " << row.about.toStdString() << " | " << row.name.toStdString() << " | "
               << row.href.toStdString() << '}';
}

QList<DirFields> fields(const QList<DirRow> &rows)
{
    QList<DirFields> out;
    for (const DirRow &row : rows)
        out.append({row.title, row.about, row.name, row.href});
    return out;
}

TEST(RowReaders, AnythingButAListGivesNoRows)
{
    const QList<std::pair<const char *, std::function<qsizetype(JsonField)>>> readers = {
        {"messages", [](JsonField v) { return readMessages(v).size(); }},
        {"notes", [](JsonField v) { return readNotes(v).size(); }},
        {"members", [](JsonField v) { return readMembers(v).size(); }},
        {"directory", [](JsonField v) { return readDirRows(v).size(); }},
        {"stories", [](JsonField v) { return readStories(v).size(); }},
        {"map hits", [](JsonField v) { return readMapHits(v).size(); }},
        {"films", [](JsonField v) { return readMovies(v).size(); }},
        {"events", [](JsonField v) { return readEvents(v).size(); }},
    };
    for (const auto &[name, read] : readers) {
        for (const JsonField &value : {JsonField(), json("null"), json("{\"title\":\"x\"}"), json("\"[]\""), json("7"),
                                        json("true"), json("[]")})
            EXPECT_EQ(read(value), 0) << name;
    }
}

TEST(ParsedAnswers, TextsReadAsTheJsonReaderReadsThem)
{
    // Every number is the double the JSON reader makes of it, printed by the same rule.
    for (const char *value : {R"("x")", R"("")", R"("\u00e9\ud83d\ude00")", "7", "-0", "0", "2.5", "-1.5e-3", "1E2", "1e21", "0.1",
                              "9007199254740993", "-9223372036854775808", "9223372036854775807", "18446744073709551615",
                              "123456789012345678901234567890", "true", "false", "null", "[]", "{}"}) {
        const QJsonValue qt = QJsonDocument::fromJson(QByteArray("[") + value + "]").array().first();
        EXPECT_EQ(jsonText(json(value)), jsonText(qt)) << value;
    }
    EXPECT_EQ(jsonText(JsonField()), QString());
}

TEST(ParsedAnswers, ShapeOfTheAnswer)
{
    struct Case {
        const char *body;
        const char *key;
        qsizetype rows; // directory rows read under the key
        const char *firstTitle;
    };
    const QList<Case> cases = {
        {R"([{"title":"a"},{"title":"b"}])", "results", 2, "a"},        // a bare list is the results
        {R"([{"title":"a"}])", "games", 0, ""},
        {R"({"games":[{"title":"a"}],"games":[{"title":"b"}]})", "games", 1, "b"}, // the last of a key given twice
        {R"({"games":[{"title":"a"}],"games":null})", "games", 0, ""},
        {"{\"games\":[{\"title\":\"a\x01b\"}]}", "games", 1, "a\x01b"},     // raw control characters: read as the JSON reader reads them
        {R"({"games":[{"title":"x","id":123456789012345678901234567890}]})", "games", 1, "x"},
        {"not json", "results", 0, ""},
        {"", "results", 0, ""},
        {R"("text")", "results", 0, ""},
        {R"({"games":[{"title":"a"})", "games", 0, ""},                  // cut short
    };
    for (const Case &c : cases) {
        const AnswerJson answer = AnswerJson::parse(c.body);
        const QList<DirRow> rows = readDirRows(answer.value(c.key));
        ASSERT_EQ(rows.size(), c.rows) << c.body;
        if (c.rows > 0)
            EXPECT_EQ(rows.first().title, QString::fromUtf8(c.firstTitle)) << c.body;
    }
    // A number beyond 64 bits reads as the JSON reader's double.
    EXPECT_EQ(readDirRows(AnswerJson::parse(R"({"g":[{"title":"x","id":123456789012345678901234567890}]})").value("g")).first().name,
              jsonText(QJsonValue(123456789012345678901234567890.0)));
}

TEST(RowReaders, DirectoryStyleRows)
{
    struct Case {
        const char *entry;
        std::optional<DirFields> row; // none: skipped
    };
    const QList<Case> cases = {
        {R"({"name":"kitchen"})", DirFields{u"kitchen"_qs, {}, u"kitchen"_qs, u"/kitchen/"_qs}},
        {R"({"title":"Boiler","id":7})", DirFields{u"Boiler"_qs, {}, u"7"_qs, u"/7/"_qs}},
        {R"({"title":"Boiler","id":7,"href":"/k"})", DirFields{u"Boiler"_qs, {}, u"7"_qs, u"/k"_qs}},
        {R"({"title":"Laundry","about":"Tuesdays","name":"","id":""})", DirFields{u"Laundry"_qs, u"Tuesdays"_qs, {}, {}}},
        {R"({"title":"","name":"","about":"no title"})", std::nullopt},
        {R"({"title":null,"name":["x"]})", std::nullopt},
        {R"({"title":2.5,"about":false})", DirFields{u"2.5"_qs, u"0"_qs, {}, {}}},
        {R"("a string")", std::nullopt},
    };
    for (const Case &c : cases) {
        const QList<DirFields> rows = fields(readDirRows(json(QByteArray("[") + c.entry + "]")));
        EXPECT_EQ(rows, c.row ? QList<DirFields>{*c.row} : QList<DirFields>{}) << c.entry;
    }
}

TEST(RowReaders, DirectoryKeepsTheFirst200ReadableRows)
{
    QJsonArray entries;
    for (int i = 0; i < 250; ++i)
        entries.append(i % 25 == 0 ? QJsonObject{{u"about"_qs, u"untitled"_qs}} : QJsonObject{{u"title"_qs, QString::number(i)}});
    const QList<DirRow> rows = readDirRows(json(entries));
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.first().title, u"1"_qs);
    // 200 readable rows end at index 208: nine of the first 209 entries have no title.
    EXPECT_EQ(rows.last().title, u"208"_qs);
}

TEST(RowReaders, MapHits)
{
    const QString hundred(100, u'm');
    const QString thumbAtTheCut = QString(79, u'a') + u"\U0001F44D\U0001F3FD"_qs + u"b"_qs;
    const QString accentAtTheCut = QString(79, u'a') + u"e\u0301"_qs + u"b"_qs;
    struct Case {
        QJsonObject hit;
        std::optional<DirFields> row;
    };
    const QList<Case> cases = {
        {{{u"display_name"_qs, u",Elm Street 4,Springfield"_qs}},
         DirFields{u"Elm Street 4"_qs, u",Elm Street 4,Springfield"_qs, {}, u"/maps?q=Elm%20Street%204"_qs}},
        {{{u"display_name"_qs, u" Main St, Town"_qs}, {u"about"_qs, u"Corner shop"_qs}},
         DirFields{u" Main St"_qs, u"Corner shop"_qs, {}, u"/maps?q=%20Main%20St"_qs}},
        {{{u"title"_qs, hundred}}, DirFields{hundred.left(80), {}, {}, u"/maps?q="_qs + hundred}},
        {{{u"name"_qs, u"Caf\u00e9 & Bar"_qs}, {u"about"_qs, QString(150, u'x')}},
         DirFields{u"Caf\u00e9 & Bar"_qs, QString(140, u'x'), {}, u"/maps?q=Caf%C3%A9%20%26%20Bar"_qs}},
        {{{u"title"_qs, thumbAtTheCut}}, DirFields{thumbAtTheCut.chopped(1), {}, {}, u"/maps?q="_qs + QString(79, u'a') + u"%F0%9F%91%8D%F0%9F%8F%BDb"_qs}},
        {{{u"title"_qs, accentAtTheCut}}, DirFields{accentAtTheCut.chopped(1), {}, {}, u"/maps?q="_qs + QString(79, u'a') + u"e%CC%81b"_qs}},
        {{{u"display_name"_qs, u",,"_qs}}, std::nullopt},
        {{{u"about"_qs, u"nowhere"_qs}}, std::nullopt},
    };
    for (const Case &c : cases) {
        const QList<DirFields> rows = fields(readMapHits(json(QJsonArray{c.hit})));
        EXPECT_EQ(rows, c.row ? QList<DirFields>{*c.row} : QList<DirFields>{}) << QJsonDocument(c.hit).toJson().constData();
    }
}

TEST(RowReaders, FilmsAndEvents)
{
    EXPECT_EQ(fields(readMovies(json(R"([{"name":"Up","series":"Pixar","id":12,"href":"/x"}, {"series":"untitled"}, 3])"))),
              (QList<DirFields>{{u"Up"_qs, u"Pixar"_qs, u"12"_qs, {}}}));
    EXPECT_EQ(fields(readEvents(json(R"([
                  {"title":"","summary":"","name":"Fete","when":"Sat"},
                  {"summary":"Dentist","start":"09:00","when":"later","day":"Mon"},
                  {"title":"Bins","day":"Thursday"},
                  {"start":"10:00"}])"))),
              (QList<DirFields>{{u"Fete"_qs, u"Sat"_qs, {}, {}}, {u"Dentist"_qs, u"09:00"_qs, {}, {}}, {u"Bins"_qs, u"Thursday"_qs, {}, {}}}));
}

TEST(RowReaders, StoriesAreCappedAndCutByCharacter)
{
    QJsonArray stories;
    stories.append(QJsonObject{{u"deck"_qs, u"no title"_qs}});
    for (int i = 0; i < 41; ++i)
        stories.append(QJsonObject{{u"title"_qs, QString::number(i)}, {u"body"_qs, QString(10000, u'b')}});
    const QList<Story> read = readStories(json(stories));
    ASSERT_EQ(read.size(), 40);
    EXPECT_EQ(read.first().title, u"0"_qs);
    EXPECT_EQ(read.first().body.size(), 8000);

    // A character made of several code units is kept whole at the cut.
    const QString body = QString(7999, u'a') + u"\U0001F469\U0001F3FD\u200D\U0001F692"_qs + u"tail"_qs;
    const QList<Story> one = readStories(json(QJsonArray{QJsonObject{{u"title"_qs, u"t"_qs}, {u"body"_qs, body}, {u"source"_qs, u"Gazette"_qs}}}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().body, body.chopped(4));
    EXPECT_EQ(one.first().source, u"Gazette"_qs);
}

TEST(RowReaders, FirstCharactersCountsWhatAPersonSees)
{
    struct Case {
        QString text;
        qsizetype count;
        QString cut;
    };
    const QList<Case> cases = {
        {u"abc"_qs, 5, u"abc"_qs},
        {u"abc"_qs, 2, u"ab"_qs},
        {u"e\u0301e\u0301e\u0301"_qs, 2, u"e\u0301e\u0301"_qs},
        {u"\U0001F44D\U0001F3FD\U0001F44D"_qs, 1, u"\U0001F44D\U0001F3FD"_qs},
        {u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"_qs, 1, u"\U0001F1EB\U0001F1F7"_qs},
        {QString(), 3, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firstCharacters(c.text, c.count), c.cut) << c.text.toStdString();
}

TEST(RowReaders, Members)
{
    const QList<PersonRow> members = readMembers(json(R"(["Ann", {"name":"Ann","active":"yes"}, {"name":"Ben","active":true},
        {"name":"Cy","active":1}, {"name":"","active":true}, {"name":"Di","active":2}, {"name":"Ed"}])"));
    QStringList seen;
    for (const PersonRow &member : members)
        seen.append(member.name + (member.active ? u"+"_qs : u"-"_qs));
    EXPECT_EQ(seen, (QStringList{u"Ann-"_qs, u"Ben+"_qs, u"Cy+"_qs, u"Di-"_qs, u"Ed-"_qs}));
}

TEST(RowReaders, MessagesAndNotesNeedEveryElementToBeAnObject)
{
    EXPECT_TRUE(readMessages(json(R"(["hello"])")).isEmpty());
    EXPECT_TRUE(readMessages(json(R"([{"text":"hi"}, 5])")).isEmpty());
    EXPECT_TRUE(readNotes(json(R"(["milk"])")).isEmpty());
    const QList<NoteRow> notes = readNotes(json(R"([{"name":"Ann","text":"milk","time":"09:12"}, {}])"));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].name + notes[0].text + notes[0].time, u"Annmilk09:12"_qs);
    EXPECT_TRUE(notes[1].text.isEmpty());
}

class SealedMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phone = makeDeviceKey().value();
        other = makeDeviceKey().value();
        deviceKeySlot().write(std::nullopt);
    }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    void installPhoneKey()
    {
        Pocket pocket;
        pocket.devicePrivate = phone.devicePrivate;
        pocket.devicePublic = phone.devicePublic;
        installDeviceKey(pocket);
    }

    static QString sealed(const DeviceKeyTexts &to, const QString &text) { return sealForPerson(to.devicePublic, text).value(); }

    DeviceKeyTexts phone;
    DeviceKeyTexts other;
};

TEST_F(SealedMessages, OpenBoxThenCopyOrReadSealed)
{
    installPhoneKey();
    struct Case {
        QJsonObject message;
        QString text;
    };
    const QList<Case> cases = {
        {{{u"box"_qs, sealed(phone, u"to the phone"_qs)}}, u"to the phone"_qs},
        {{{u"box"_qs, sealed(other, u"for Ann"_qs)}, {u"copy"_qs, sealed(phone, u"my copy"_qs)}}, u"my copy"_qs},
        {{{u"box"_qs, sealed(other, u"for Ann"_qs)}}, u"Sealed message"_qs},
        {{{u"box"_qs, u"not a box"_qs}, {u"copy"_qs, 12}}, u"Sealed message"_qs},
        {{{u"text"_qs, u"plain"_qs}, {u"box"_qs, sealed(phone, u"ignored"_qs)}}, u"plain"_qs},
    };
    for (const Case &c : cases) {
        QJsonObject message = c.message;
        message.insert(u"from_name"_qs, u"Ann"_qs);
        message.insert(u"to_name"_qs, u"Ben"_qs);
        message.insert(u"time"_qs, u"Mon 09:00"_qs);
        const QList<MessageRow> rows = readMessages(json(QJsonArray{message}));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].text, c.text);
        EXPECT_EQ(rows[0].from + u'>' + rows[0].to + u'@' + rows[0].time, u"Ann>Ben@Mon 09:00"_qs);
    }
}

TEST_F(SealedMessages, WithoutAKeyInTheSlotEveryBoxReadsSealed)
{
    const QList<MessageRow> rows = readMessages(json(QJsonArray{QJsonObject{{u"box"_qs, sealed(phone, u"secret"_qs)}, {u"from_name"_qs, u"Ann"_qs}}}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text, u"Sealed message"_qs);
    EXPECT_EQ(rows[0].from, u"Ann"_qs);
}

TEST(StreamAddresses, Table)
{
    EXPECT_EQ(movieStreamURL(u"http://10.0.0.5:4782/"_qs, u"season 1/ep 2"_qs), u"http://10.0.0.5:4782/api/movies/stream/season%201/ep%202"_qs);
    EXPECT_EQ(movieStreamURL(u"/http://10.0.0.5:4782//"_qs, u"a?b#c"_qs), u"http://10.0.0.5:4782/api/movies/stream/a%3Fb%23c"_qs);
    EXPECT_EQ(radioStreamURL(u"http://10.0.0.5:4782///"_qs), u"http://10.0.0.5:4782/api/radio/stream"_qs);
}

TEST(RadioLine, Table)
{
    struct Case {
        const char *status;
        QString line;
    };
    const QList<Case> cases = {
        {R"({"title":"","station":"Home","band":"fm","frequency":101.5})", u"Home \u00B7 FM \u00B7 101.5"_qs},
        {R"({"name":"Kitchen"})", u"Kitchen"_qs},
        {R"({"band":"am","freq":729})", u"AM \u00B7 729"_qs},
        {R"({"title":"Jazz","station":"ignored","frequency":"","freq":"88.1"})", u"Jazz \u00B7 88.1"_qs},
        {R"({"title":["x"],"band":null})", QString()},
        {R"({})", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(radioLine(QJsonDocument::fromJson(c.status).object()), c.line) << c.status;
}

} // namespace
