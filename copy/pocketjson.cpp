// SPDX-License-Identifier: MIT
#include "pocketjson.h"

#include "copy/pocketform.h"
#include "platform/utf8text.h"
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <simdjson.h>

#include <QSet>




#include <cstring>

namespace {

constexpr qsizetype storedAskTurns = 12;
const QString yes = QStringLiteral("yes");

// --- writing ---
// Qt's compact form: keys in sorted order, no spaces, only '"', '\\' and
// control characters escaped (\b \f \n \r \t, else \u00xx), everything else
// as UTF-8, and a surrogate without its partner as \uxxxx; unlike Qt, a
// byte-order mark as \ufeff too.

class Writer
{
public:
    explicit Writer(qsizetype expected) { m_out.reserve(expected); }

    void raw(const char *text) { m_out.append(text, qsizetype(std::strlen(text))); }
    void raw(char c) { m_out.append(c); }

    void string(const QString &text)
    {
        m_out.append('"');
        const char16_t *at = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *end = at + text.size();
        while (at != end) {
            // A run that needs no escape and no encoding is copied as it is.
            const char16_t *run = at;
            while (run != end && *run >= 0x20 && *run < 0x80 && *run != u'"' && *run != u'\\')
                ++run;
            if (run != at) {
                const qsizetype from = m_out.size();
                m_out.resize(from + (run - at));
                char *to = m_out.data() + from;
                for (const char16_t *c = at; c != run; ++c)
                    *to++ = char(*c);
                at = run;
                continue;
            }
            const char16_t u = *at++;
            if (u < 0x80) {
                escape(u);
            } else if (u < 0x800) {
                m_out.append(char(0xc0 | (u >> 6)));
                m_out.append(char(0x80 | (u & 0x3f)));
            } else if (u >= 0xd800 && u <= 0xdbff && at != end && *at >= 0xdc00 && *at <= 0xdfff) {
                const char32_t point = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*at++) - 0xdc00);
                m_out.append(char(0xf0 | (point >> 18)));
                m_out.append(char(0x80 | ((point >> 12) & 0x3f)));
                m_out.append(char(0x80 | ((point >> 6) & 0x3f)));
                m_out.append(char(0x80 | (point & 0x3f)));
            } else if ((u >= 0xd800 && u <= 0xdfff) || u == 0xfeff) {
                // A byte-order mark written raw would be dropped by the JSON
                // reader where it opens a text: escaped, every reader keeps it.
                unicodeEscape(u);
            } else {
                m_out.append(char(0xe0 | (u >> 12)));
                m_out.append(char(0x80 | ((u >> 6) & 0x3f)));
                m_out.append(char(0x80 | (u & 0x3f)));
            }
        }
        m_out.append('"');
    }

    /** "key": as the members of an object are written; a comma first unless it is the first. */
    void key(const char *name, bool first = false)
    {
        if (!first)
            m_out.append(',');
        m_out.append('"');
        raw(name);
        m_out.append("\":", 2);
    }

    QByteArray take() { return std::move(m_out); }

private:
    static char hex(unsigned digit) { return char(digit < 10 ? '0' + digit : 'a' + digit - 10); }

    void escape(char16_t u)
    {
        m_out.append('\\');
        switch (u) {
        case u'"': m_out.append('"'); break;
        case u'\\': m_out.append('\\'); break;
        case 0x8: m_out.append('b'); break;
        case 0xc: m_out.append('f'); break;
        case 0xa: m_out.append('n'); break;
        case 0xd: m_out.append('r'); break;
        case 0x9: m_out.append('t'); break;
        default:
            m_out.append("u00", 3);
            m_out.append(hex(u >> 4));
            m_out.append(hex(u & 0xf));
        }
    }
    void unicodeEscape(char16_t u)
    {
        m_out.append("\\u", 2);
        for (int shift = 12; shift >= 0; shift -= 4)
            m_out.append(hex((u >> shift) & 0xf));
    }

    QByteArray m_out;
};

void write(Writer &out, const MessageRow &row)
{
    out.key("from_name", true);
    out.string(row.from);
    out.key("text");
    out.string(row.text);
    out.key("time");
    out.string(row.time);
    out.key("to_name");
    out.string(row.to);
}

void write(Writer &out, const NoteRow &row)
{
    out.key("name", true);
    out.string(row.name);
    out.key("text");
    out.string(row.text);
    out.key("time");
    out.string(row.time);
}

void write(Writer &out, const PersonRow &row)
{
    out.key("active", true);
    out.raw(row.active ? "true" : "false");
    out.key("name");
    out.string(row.name);
}

void write(Writer &out, const DirRow &row)
{
    out.key("about", true);
    out.string(row.about);
    out.key("href");
    out.string(row.href);
    out.key("name");
    out.string(row.name);
    out.key("title");
    out.string(row.title);
}

void write(Writer &out, const Story &row)
{
    out.key("body", true);
    out.string(row.body);
    out.key("deck");
    out.string(row.deck);
    out.key("source");
    out.string(row.source);
    out.key("title");
    out.string(row.title);
}

void write(Writer &out, const AskTurn &row)
{
    out.key("content", true);
    out.string(row.content);
    out.key("role");
    out.string(row.role);
}

void write(Writer &out, const OutItem &row)
{
    out.key("id", true);
    out.string(row.id);
    out.key("keyChanged");
    out.string(row.keyChanged ? yes : QString());
    out.key("kind");
    out.string(row.kind);
    out.key("name");
    out.string(row.name);
    out.key("text");
    out.string(row.text);
    out.key("to");
    out.string(row.to);
    out.key("trust");
    out.string(row.trustNewKey ? yes : QString());
}

template<typename Row>
void writeRows(Writer &out, const char *key, const QList<Row> &rows, qsizetype from = 0, bool first = false)
{
    out.key(key, first);
    out.raw('[');
    for (qsizetype i = from; i < rows.size(); ++i) {
        if (i > from)
            out.raw(',');
        out.raw('{');
        write(out, rows[i]);
        out.raw('}');
    }
    out.raw(']');
}

/** Roughly the size of the form when its texts are ASCII, so the buffer rarely grows. */
qsizetype expectedSize(const Pocket &pocket)
{
    qsizetype size = 1024;
    for (const MessageRow &row : pocket.messages)
        size += 56 + row.from.size() + row.to.size() + row.text.size() + row.time.size();
    for (const NoteRow &row : pocket.notes)
        size += 36 + row.name.size() + row.text.size() + row.time.size();
    return size;
}
// --- reading ---

using simdjson::dom::element;

/** Deep enough for any copy, and well inside the JSON reader's own limit: deeper text is its to judge. */
constexpr std::size_t deepest = 512;

QString textOf(element value)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return {};
    return utf8Text(text);
}

bool isTrueOrOne(element value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::BOOL:
        return bool(value);
    case simdjson::dom::element_type::INT64:
        return int64_t(value) == 1;
    case simdjson::dom::element_type::UINT64:
        return uint64_t(value) == 1;
    case simdjson::dom::element_type::DOUBLE:
        return double(value) == 1.0;
    default:
        return false;
    }
}

/**
 * A list of rows, `fill` handing each member of an element to its row in
 * order (a key given twice counts with its last value). Not a list, or a
 * list with any element not an object, reads as no rows at all.
 */
template<typename Row, typename Fill>
QList<Row> rowsOf(element value, Fill fill)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return {};
    for (element item : array)
        if (!item.is_object())
            return {};
    QList<Row> rows;
    rows.reserve(qsizetype(array.size()));
    for (element item : array) {
        Row row;
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(item))
            fill(row, member.key, member.value);
        rows.append(std::move(row));
    }
    return rows;
}

void fillMessage(MessageRow &row, std::string_view key, element value)
{
    if (key == "from_name")
        row.from = textOf(value);
    else if (key == "to_name")
        row.to = textOf(value);
    else if (key == "text")
        row.text = textOf(value);
    else if (key == "time")
        row.time = textOf(value);
}

void fillNote(NoteRow &row, std::string_view key, element value)
{
    if (key == "name")
        row.name = textOf(value);
    else if (key == "text")
        row.text = textOf(value);
    else if (key == "time")
        row.time = textOf(value);
}

void fillPerson(PersonRow &row, std::string_view key, element value)
{
    if (key == "name")
        row.name = textOf(value);
    else if (key == "active")
        row.active = isTrueOrOne(value);
}

void fillDir(DirRow &row, std::string_view key, element value)
{
    if (key == "title")
        row.title = textOf(value);
    else if (key == "about")
        row.about = textOf(value);
    else if (key == "name")
        row.name = textOf(value);
    else if (key == "href")
        row.href = textOf(value);
}

void fillStory(Story &row, std::string_view key, element value)
{
    if (key == "title")
        row.title = textOf(value);
    else if (key == "deck")
        row.deck = textOf(value);
    else if (key == "body")
        row.body = textOf(value);
    else if (key == "source")
        row.source = textOf(value);
}

void fillTurn(AskTurn &row, std::string_view key, element value)
{
    if (key == "role")
        row.role = textOf(value);
    else if (key == "content")
        row.content = textOf(value);
}

void fillOutItem(OutItem &row, std::string_view key, element value)
{
    if (key == "id")
        row.id = textOf(value);
    else if (key == "kind")
        row.kind = textOf(value);
    else if (key == "to")
        row.to = textOf(value);
    else if (key == "text")
        row.text = textOf(value);
    else if (key == "name")
        row.name = textOf(value);
    else if (key == "trust")
        row.trustNewKey = textOf(value) == yes;
    else if (key == "keyChanged")
        row.keyChanged = textOf(value) == yes;
}

QMap<QString, QString> personKeysOf(element value)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return {};
    // A name given twice counts with its last value, as in the JSON reader.
    QMap<QString, QString> keys;
    QSet<QString> notTexts;
    for (simdjson::dom::key_value_pair member : object) {
        const QString name = utf8Text(member.key);
        if (member.value.is_string()) {
            keys.insert(name, textOf(member.value));
            notTexts.remove(name);
        } else {
            keys.remove(name);
            notTexts.insert(name);
        }
    }
    return notTexts.isEmpty() ? keys : QMap<QString, QString>();
}

/** The stored form's fields, before the identifier is settled; a key given twice counts with its last value. */
Pocket pocketOf(simdjson::dom::object object)
{
    Pocket p;
    for (simdjson::dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        const element value = member.value;
        if (key == "mac")
            p.mac = textOf(value);
        else if (key == "name")
            p.name = textOf(value);
        else if (key == "door")
            p.door = textOf(value);
        else if (key == "messages")
            p.messages = rowsOf<MessageRow>(value, fillMessage);
        else if (key == "notes")
            p.notes = rowsOf<NoteRow>(value, fillNote);
        else if (key == "members")
            p.members = rowsOf<PersonRow>(value, fillPerson);
        else if (key == "directory")
            p.directory = rowsOf<DirRow>(value, fillDir);
        else if (key == "news")
            p.news = rowsOf<Story>(value, fillStory);
        else if (key == "games")
            p.games = rowsOf<DirRow>(value, fillDir);
        else if (key == "movies")
            p.movies = rowsOf<DirRow>(value, fillDir);
        else if (key == "events")
            p.events = rowsOf<DirRow>(value, fillDir);
        else if (key == "mapHits")
            p.mapHits = rowsOf<DirRow>(value, fillDir);
        else if (key == "shares")
            p.shares = rowsOf<DirRow>(value, fillDir);
        else if (key == "ask")
            p.ask = rowsOf<AskTurn>(value, fillTurn);
        else if (key == "outbox")
            p.outbox = rowsOf<OutItem>(value, fillOutItem);
        else if (key == "radio")
            p.radio = textOf(value);
        else if (key == "personKeys")
            p.personKeys = personKeysOf(value);
        else if (key == "sealPublic")
            p.sealPublic = textOf(value);
        else if (key == "devicePrivate")
            p.devicePrivate = textOf(value);
        else if (key == "devicePublic")
            p.devicePublic = textOf(value);
    }
    return p;
}

/** The parser's copy of every text of the document, wiped: the stored form holds the copy's secrets. */
void wipeParsed(simdjson::dom::parser &parser)
{
    if (std::uint8_t *strings = parser.doc.string_buf.get())
        OPENSSL_cleanse(strings, SIMDJSON_ROUNDUP_N(5 * parser.doc.capacity() / 3 + simdjson::SIMDJSON_PADDING, 64));
}

} // namespace

QByteArray writePocketJson(const Pocket &pocket)
{
    Writer out(expectedSize(pocket));
    out.raw('{');
    writeRows(out, "ask", pocket.ask, std::max<qsizetype>(0, pocket.ask.size() - storedAskTurns), true);
    out.key("devicePrivate");
    out.string(pocket.devicePrivate);
    out.key("devicePublic");
    out.string(pocket.devicePublic);
    writeRows(out, "directory", pocket.directory);
    out.key("door");
    out.string(pocket.door);
    writeRows(out, "events", pocket.events);
    writeRows(out, "games", pocket.games);
    out.key("mac");
    out.string(pocket.mac);
    writeRows(out, "mapHits", pocket.mapHits);
    writeRows(out, "members", pocket.members);
    writeRows(out, "messages", pocket.messages);
    writeRows(out, "movies", pocket.movies);
    out.key("name");
    out.string(pocket.name);
    writeRows(out, "news", pocket.news);
    writeRows(out, "notes", pocket.notes);
    writeRows(out, "outbox", pocket.outbox);
    out.key("personKeys");
    out.raw('{');
    for (auto it = pocket.personKeys.begin(); it != pocket.personKeys.end(); ++it) {
        if (it != pocket.personKeys.begin())
            out.raw(',');
        out.string(it.key());
        out.raw(':');
        out.string(it.value());
    }
    out.raw('}');
    out.key("radio");
    out.string(pocket.radio);
    out.key("sealPublic");
    out.string(pocket.sealPublic);
    writeRows(out, "shares", pocket.shares);
    out.raw('}');
    return out.take();
}

PocketReading readPocketJson(const QByteArray &json, SecureItems &items, RandomSource &random)
{
    PocketReading reading;
    std::optional<Pocket> read;
    bool parsed = false;
    if (!holdsByteOrderMark(json)) {
        simdjson::dom::parser parser;
        // The text is parsed where it lies when it has room behind it for the parser's look-ahead.
        std::optional<simdjson::padded_string> copy;
        simdjson::padded_string_view view;
        if (std::size_t(json.capacity() - json.size()) >= simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(json.constData(), std::size_t(json.size()), std::size_t(json.capacity()));
        } else {
            copy.emplace(json.constData(), std::size_t(json.size()));
            view = *copy;
        }
        element root;
        // A bare text, number or literal is not JSON to the JSON reader of this Qt: it gives the verdict.
        if (parser.allocate(std::size_t(json.size()), deepest) == simdjson::SUCCESS && parser.parse(view).get(root) == simdjson::SUCCESS
            && (root.is_object() || root.is_array())) {
            parsed = true;
            simdjson::dom::object object;
            if (root.get_object().get(object) == simdjson::SUCCESS)
                read = pocketOf(object);
        }
        wipeParsed(parser);
        if (copy)
            OPENSSL_cleanse(copy->data(), copy->size());
    }
    if (parsed) {
        if (read) {
            read->members.removeIf([](const PersonRow &row) { return row.name.isEmpty(); });
            for (OutItem &item : read->outbox)
                if (item.id.isEmpty())
                    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            if (read->mac.isEmpty())
                read->mac = settlePhoneMac(items, random);
            reading.pocket = std::move(read);
        }
        return reading;
    }
    // What the parser refuses goes to the JSON reader, whose verdict and
    // wording stand: its error text is what the user sees. It also reads
    // the little it lets through that the parser does not (texts holding
    // raw control characters, lone surrogate escapes or a raw byte-order
    // mark, integers beyond 64 bits); no build ever wrote those.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        reading.jsonError = error.errorString();
    else if (document.isObject())
        reading.pocket = decodePocket(document.object(), items, random);
    return reading;
}
