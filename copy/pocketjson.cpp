// SPDX-License-Identifier: MIT
#include "pocketjson.h"

#include "copy/pocketform.h"
#include "copy/rowids.h"
#include "platform/recenttexts.h"
#include "platform/utf8text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <openssl/crypto.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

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
// simdjson's on-demand parser: no tree of the document is built, the rows
// are filled as the parser walks it. Every value is read through, those the
// copy has no use for included, so that the parser checks every byte as its
// full validation would: what it refuses goes to the JSON reader.
//
// The parser has checked the whole text's UTF-8, and that no text holds a
// raw control character, before the walk begins; a text or key without a
// backslash is therefore taken as it lies in the document, and only one
// with an escape is unescaped (which checks the escapes).

namespace od = simdjson::ondemand;

/** A reason to hand the text to the JSON reader instead. */
struct GiveUp {};

/** Deep enough for any copy, and well inside the JSON reader's own limit: deeper text is its to judge. */
constexpr int deepest = 512;

/** The bytes of a string up to its closing quote, and whether they hold an escape (which may hide a quote). */
struct RawText {
    std::string_view bytes;
    bool escaped = false;
};

/** `raw` points just past an opening quote. */
RawText rawText(const char *raw)
{
    // Keys are short: a byte loop finds their end sooner than a scan set up for megabytes.
    const char *at = raw;
    while (*at != '"' && *at != '\\')
        ++at;
    return {std::string_view(raw, std::size_t(at - raw)), *at == '\\'};
}

/**
 * The text of a string starting at `raw` (just past its opening quote), as
 * it lies, when it holds no escape; `end` bounds the document's bytes.
 */
std::optional<std::string_view> plainText(const char *raw, const char *end)
{
    const char *quote = static_cast<const char *>(std::memchr(raw, '"', std::size_t(end - raw)));
    if (!quote || std::memchr(raw, '\\', std::size_t(quote - raw)))
        return std::nullopt;
    return std::string_view(raw, std::size_t(quote - raw));
}

/** The columns whose texts are names, which repeat. */
enum class NameColumn { from, to, noteName, count };

class Walk
{
public:
    Walk(od::parser &parser, const char *bytes, std::size_t size)
        : m_parser(parser), m_end(bytes + size), m_size(size + simdjson::SIMDJSON_PADDING)
    {
    }
    ~Walk()
    {
        if (m_texts)
            OPENSSL_cleanse(m_texts.get(), std::min(m_size, m_reached + simdjson::SIMDJSON_PADDING));
    }

    /**
     * A string's text, unescaped into this walk's own buffer (wiped at the
     * end: the copy holds secrets). Each text is taken out before the next
     * is read, so every one goes to the start of the buffer, and only as
     * much memory is touched as the longest needs.
     */
    std::string_view unescape(od::raw_json_string raw)
    {
        if (!m_texts)
            m_texts.reset(new std::uint8_t[m_size]);
        std::uint8_t *at = m_texts.get();
        std::string_view text = m_parser.unescape(raw, at).value();
        m_reached = std::max(m_reached, std::size_t(at - m_texts.get()));
        return text;
    }

    /** A member's key, as its bytes when it has no escape; valid until the next text is read. */
    std::string_view key(od::field &field)
    {
        const od::raw_json_string raw = field.key();
        const RawText text = rawText(raw.raw());
        return text.escaped ? unescape(raw) : text.bytes;
    }

    /** Reads a value through, so that the parser checks all of it. */
    void check(od::value value, int depth)
    {
        if (depth > deepest)
            throw GiveUp{};
        switch (value.type().value()) {
        case od::json_type::array:
            for (auto item : value.get_array())
                check(item.value(), depth + 1);
            break;
        case od::json_type::object:
            for (auto member : value.get_object()) {
                od::field field = std::move(member);
                (void)key(field);
                check(field.value(), depth + 1);
            }
            break;
        case od::json_type::number:
            (void)value.get_number().value();
            break;
        case od::json_type::string: {
            const od::raw_json_string raw = value.get_raw_json_string().value();
            if (rawText(raw.raw()).escaped)
                (void)unescape(raw);
            break;
        }
        case od::json_type::boolean:
            (void)value.get_bool().value();
            break;
        case od::json_type::null:
            if (!value.is_null().value())
                throw GiveUp{};
            break;
        }
    }

    /** A text field: a string, or the empty text for any other value. */
    QString text(od::value value, int depth)
    {
        if (value.type().value() != od::json_type::string) {
            check(value, depth);
            return {};
        }
        const od::raw_json_string raw = value.get_raw_json_string().value();
        if (const std::optional<std::string_view> plain = plainText(raw.raw(), m_end))
            return utf8Text(*plain);
        return utf8Text(unescape(raw));
    }

    /** A text field that holds a name: `text`, sharing the texts of recent rows of its column. */
    QString name(od::value value, int depth, NameColumn column)
    {
        if (value.type().value() != od::json_type::string)
            return text(value, depth);
        const od::raw_json_string raw = value.get_raw_json_string().value();
        if (const std::optional<std::string_view> plain = plainText(raw.raw(), m_end))
            return m_recent[std::size_t(column)].text(*plain);
        return utf8Text(unescape(raw));
    }

    bool trueOrOne(od::value value, int depth)
    {
        switch (value.type().value()) {
        case od::json_type::boolean:
            return value.get_bool().value();
        case od::json_type::number: {
            od::number number = value.get_number().value();
            switch (number.get_number_type()) {
            case od::number_type::signed_integer: return number.get_int64() == 1;
            case od::number_type::unsigned_integer: return number.get_uint64() == 1;
            default: return number.get_double() == 1.0;
            }
        }
        default:
            check(value, depth);
            return false;
        }
    }

    /**
     * A list of rows, `fill` handing each member of an element to its row in
     * order (a key given twice counts with its last value). Not a list, or a
     * list with any element not an object, reads as no rows at all.
     */
    template<typename Row, typename Fill>
    QList<Row> rows(od::value value, int depth, Fill fill)
    {
        if (value.type().value() != od::json_type::array) {
            check(value, depth);
            return {};
        }
        od::array array = value.get_array().value();
        // Counting is a quick pass over the list's structure; growing the list row by row is not.
        const std::size_t count = array.count_elements().value();
        constexpr bool hasRowId = std::is_same_v<decltype(Row::id), QUuid>;
        RowIds ids(hasRowId ? count : 0);
        QList<Row> rows;
        rows.reserve(qsizetype(count));
        bool allObjects = true;
        for (auto element : array) {
            od::value item = element.value();
            if (allObjects && item.type().value() == od::json_type::object) {
                Row &row = [&]() -> Row & {
                    if constexpr (hasRowId)
                        return rows.emplaceBack(Row{.id = ids.next()});
                    else
                        return rows.emplaceBack();
                }();
                for (auto member : item.get_object()) {
                    od::field field = std::move(member);
                    const std::string_view name = key(field);
                    fill(*this, row, name, field.value(), depth + 2);
                }
            } else {
                allObjects = false;
                check(item, depth + 1);
            }
        }
        return allObjects ? rows : QList<Row>();
    }

    QMap<QString, QString> personKeys(od::value value, int depth)
    {
        if (value.type().value() != od::json_type::object) {
            check(value, depth);
            return {};
        }
        // A name given twice counts with its last value, as in the JSON reader.
        QMap<QString, QString> keys;
        QSet<QString> notTexts;
        for (auto member : value.get_object()) {
            od::field field = std::move(member);
            const QString name = utf8Text(key(field));
            od::value entry = field.value();
            if (entry.type().value() == od::json_type::string) {
                keys.insert(name, text(entry, depth + 1));
                notTexts.remove(name);
            } else {
                check(entry, depth + 1);
                keys.remove(name);
                notTexts.insert(name);
            }
        }
        return notTexts.isEmpty() ? keys : QMap<QString, QString>();
    }

private:
    od::parser &m_parser;
    const char *m_end;
    std::size_t m_size;
    std::unique_ptr<std::uint8_t[]> m_texts;
    std::size_t m_reached = 0;
    std::array<RecentTexts, std::size_t(NameColumn::count)> m_recent;
};

void fillMessage(Walk &in, MessageRow &row, std::string_view key, od::value value, int depth)
{
    // In the order the writer puts them.
    if (key == "from_name")
        row.from = in.name(value, depth, NameColumn::from);
    else if (key == "text")
        row.text = in.text(value, depth);
    else if (key == "time")
        row.time = in.text(value, depth);
    else if (key == "to_name")
        row.to = in.name(value, depth, NameColumn::to);
    else
        in.check(value, depth);
}

void fillNote(Walk &in, NoteRow &row, std::string_view key, od::value value, int depth)
{
    if (key == "name")
        row.name = in.name(value, depth, NameColumn::noteName);
    else if (key == "text")
        row.text = in.text(value, depth);
    else if (key == "time")
        row.time = in.text(value, depth);
    else
        in.check(value, depth);
}

void fillPerson(Walk &in, PersonRow &row, std::string_view key, od::value value, int depth)
{
    if (key == "name")
        row.name = in.text(value, depth);
    else if (key == "active")
        row.active = in.trueOrOne(value, depth);
    else
        in.check(value, depth);
}

void fillDir(Walk &in, DirRow &row, std::string_view key, od::value value, int depth)
{
    if (key == "title")
        row.title = in.text(value, depth);
    else if (key == "about")
        row.about = in.text(value, depth);
    else if (key == "name")
        row.name = in.text(value, depth);
    else if (key == "href")
        row.href = in.text(value, depth);
    else
        in.check(value, depth);
}

void fillStory(Walk &in, Story &row, std::string_view key, od::value value, int depth)
{
    if (key == "title")
        row.title = in.text(value, depth);
    else if (key == "deck")
        row.deck = in.text(value, depth);
    else if (key == "body")
        row.body = in.text(value, depth);
    else if (key == "source")
        row.source = in.text(value, depth);
    else
        in.check(value, depth);
}

void fillTurn(Walk &in, AskTurn &row, std::string_view key, od::value value, int depth)
{
    if (key == "role")
        row.role = in.text(value, depth);
    else if (key == "content")
        row.content = in.text(value, depth);
    else
        in.check(value, depth);
}

void fillOutItem(Walk &in, OutItem &row, std::string_view key, od::value value, int depth)
{
    if (key == "id")
        row.id = in.text(value, depth);
    else if (key == "kind")
        row.kind = in.text(value, depth);
    else if (key == "to")
        row.to = in.text(value, depth);
    else if (key == "text")
        row.text = in.text(value, depth);
    else if (key == "name")
        row.name = in.text(value, depth);
    else if (key == "trust")
        row.trustNewKey = in.text(value, depth) == yes;
    else if (key == "keyChanged")
        row.keyChanged = in.text(value, depth) == yes;
    else
        in.check(value, depth);
}

/** The stored form's fields, before the identifier is settled; a key given twice counts with its last value. */
Pocket pocketOf(Walk &in, od::object object)
{
    Pocket p;
    for (auto member : object) {
        od::field field = std::move(member);
        const std::string_view key = in.key(field);
        od::value value = field.value();
        if (key == "mac")
            p.mac = in.text(value, 1);
        else if (key == "name")
            p.name = in.text(value, 1);
        else if (key == "door")
            p.door = in.text(value, 1);
        else if (key == "messages")
            p.messages = in.rows<MessageRow>(value, 1, fillMessage);
        else if (key == "notes")
            p.notes = in.rows<NoteRow>(value, 1, fillNote);
        else if (key == "members")
            p.members = in.rows<PersonRow>(value, 1, fillPerson);
        else if (key == "directory")
            p.directory = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "news")
            p.news = in.rows<Story>(value, 1, fillStory);
        else if (key == "games")
            p.games = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "movies")
            p.movies = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "events")
            p.events = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "mapHits")
            p.mapHits = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "shares")
            p.shares = in.rows<DirRow>(value, 1, fillDir);
        else if (key == "ask")
            p.ask = in.rows<AskTurn>(value, 1, fillTurn);
        else if (key == "outbox")
            p.outbox = in.rows<OutItem>(value, 1, fillOutItem);
        else if (key == "radio")
            p.radio = in.text(value, 1);
        else if (key == "personKeys")
            p.personKeys = in.personKeys(value, 1);
        else if (key == "sealPublic")
            p.sealPublic = in.text(value, 1);
        else if (key == "devicePrivate")
            p.devicePrivate = in.text(value, 1);
        else if (key == "devicePublic")
            p.devicePublic = in.text(value, 1);
        else
            in.check(value, 1);
    }
    return p;
}

/**
 * Parses and reads the whole text: the copy when it is an object, none when
 * it is a list. Throws where the JSON reader must judge the text.
 */
std::optional<Pocket> parsePocket(const simdjson::padded_string_view &view, std::size_t size)
{
    od::parser parser;
    if (parser.allocate(size, deepest) != simdjson::SUCCESS)
        throw GiveUp{};
    Walk in(parser, view.data(), size);
    od::document document = parser.iterate(view).value();
    std::optional<Pocket> pocket;
    switch (document.type().value()) {
    case od::json_type::object:
        pocket = pocketOf(in, document.get_object().value());
        break;
    case od::json_type::array:
        for (auto item : document.get_array())
            in.check(item.value(), 1);
        break;
    default:
        // A bare text, number or literal is not JSON to the JSON reader of this Qt.
        throw GiveUp{};
    }
    // Nothing may follow the document.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        throw GiveUp{};
    return pocket;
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
        // The text is parsed where it lies when it has room behind it for the parser's look-ahead.
        std::optional<simdjson::padded_string> copy;
        simdjson::padded_string_view view;
        if (std::size_t(json.capacity() - json.size()) >= simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(json.constData(), std::size_t(json.size()), std::size_t(json.capacity()));
        } else {
            copy.emplace(json.constData(), std::size_t(json.size()));
            view = *copy;
        }
        try {
            read = parsePocket(view, std::size_t(json.size()));
            parsed = true;
        } catch (const GiveUp &) {
        } catch (const simdjson::simdjson_error &) {
        }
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
    // raw control characters, lone surrogate escapes, bad escapes or a raw
    // byte-order mark, integers beyond 64 bits); no build ever wrote those.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        reading.jsonError = error.errorString();
    else if (document.isObject())
        reading.pocket = decodePocket(document.object(), items, random);
    return reading;
}
