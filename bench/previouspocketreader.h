// SPDX-License-Identifier: MIT
#pragma once

// The stored copy's reader as it was before simdjson: a hand-written JSON
// reader straight into the Pocket, which handed anything it did not vouch
// for to QJsonDocument. Frozen here as the named baseline of the decoding
// benchmark; nothing outside bench/ uses it.

#include "copy/pocket.h"
#include "platform/asciiscan.h"

#include <QByteArrayView>
#include <QSet>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace previousPocketJson {

inline const QString yes = QStringLiteral("yes");

/** A reason to hand the text to the JSON reader instead. */
struct GiveUp {};

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** What a value turned out to be, with its content for the kinds the copy reads. */
struct Value {
    enum Kind { String, Number, True, False, Null, Object, Array } kind;
    QString text;
    double number = 0;
};

class Reader
{
public:
    explicit Reader(QByteArrayView json) : m_at(json.data()), m_end(json.data() + json.size()) {}

    void space()
    {
        while (m_at != m_end && isSpace(*m_at))
            ++m_at;
    }
    char peek()
    {
        space();
        if (m_at == m_end)
            throw GiveUp{};
        return *m_at;
    }
    void expect(char c)
    {
        if (peek() != c)
            throw GiveUp{};
        ++m_at;
    }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void end()
    {
        space();
        if (m_at != m_end)
            throw GiveUp{};
    }

    /** A key: its bytes when written plainly (the usual case), else its decoded text in `decoded`. */
    QByteArrayView key(QString &decoded, bool &plain)
    {
        space();
        const char *start = m_at + 1;
        const Span span = stringSpan();
        plain = !span.special && !span.wide;
        if (plain)
            return QByteArrayView(start, span.close - start);
        decoded = decode(start, span);
        return {};
    }

    QString string()
    {
        space();
        const char *start = m_at + 1;
        const Span span = stringSpan();
        if (!span.special && !span.wide)
            return QString::fromLatin1(start, span.close - start);
        return decode(start, span);
    }

    /** Any value; texts and numbers are kept, containers are checked and passed over. */
    Value value(int depth = 0)
    {
        switch (peek()) {
        case '"':
            return {Value::String, string()};
        case '{':
            skipContainer('{', '}', depth);
            return {Value::Object, {}};
        case '[':
            skipContainer('[', ']', depth);
            return {Value::Array, {}};
        case 't':
            literal("true");
            return {Value::True, {}};
        case 'f':
            literal("false");
            return {Value::False, {}};
        case 'n':
            literal("null");
            return {Value::Null, {}};
        default:
            return {Value::Number, {}, number()};
        }
    }

private:
    struct Span {
        const char *close; // the closing quote
        bool special;      // escapes to resolve
        bool wide;         // bytes above ASCII
    };

    /** Moves past a string starting at the cursor's quote. */
    Span stringSpan()
    {
        expect('"');
        const char *start = m_at;
        const void *quote = std::memchr(start, '"', std::size_t(m_end - start));
        if (!quote)
            throw GiveUp{};
        const char *close = static_cast<const char *>(quote);
        const QByteArrayView bytes(start, close - start);
        const bool wide = asciiscan::orOfBytes(bytes) >= 0x80;
        // Bytes above ASCII may look special to the quick test; the walk below tells.
        if (!asciiscan::anyControlOrBackslash(bytes)) {
            m_at = close + 1;
            return {close, false, wide};
        }
        // A backslash: the first quote may be escaped; walk it properly.
        for (const char *p = start; p != m_end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20)
                throw GiveUp{};
            if (c == '\\') {
                if (++p == m_end)
                    throw GiveUp{};
                continue;
            }
            if (c == '"') {
                m_at = p + 1;
                return {p, true, true};
            }
        }
        throw GiveUp{};
    }

    /** The text of a string with escapes or bytes beyond ASCII. */
    static QString decode(const char *start, const Span &span)
    {
        QByteArray utf8;
        QByteArrayView bytes(start, span.close - start);
        if (span.special) {
            utf8.reserve(bytes.size());
            for (const char *p = start; p != span.close; ++p) {
                if (*p != '\\') {
                    utf8.append(*p);
                    continue;
                }
                switch (*++p) {
                case '"': utf8.append('"'); break;
                case '\\': utf8.append('\\'); break;
                case '/': utf8.append('/'); break;
                case 'b': utf8.append('\b'); break;
                case 'f': utf8.append('\f'); break;
                case 'n': utf8.append('\n'); break;
                case 'r': utf8.append('\r'); break;
                case 't': utf8.append('\t'); break;
                case 'u': {
                    if (span.close - p < 5)
                        throw GiveUp{};
                    int u = 0;
                    for (int i = 1; i <= 4; ++i) {
                        const int digit = hexValue(p[i]);
                        if (digit < 0)
                            throw GiveUp{};
                        u = u * 16 + digit;
                    }
                    p += 4;
                    if (u >= 0xd800 && u <= 0xdfff)
                        throw GiveUp{}; // surrogates: the JSON reader's rules
                    if (u < 0x80) {
                        utf8.append(char(u));
                    } else if (u < 0x800) {
                        utf8.append(char(0xc0 | (u >> 6)));
                        utf8.append(char(0x80 | (u & 0x3f)));
                    } else {
                        utf8.append(char(0xe0 | (u >> 12)));
                        utf8.append(char(0x80 | ((u >> 6) & 0x3f)));
                        utf8.append(char(0x80 | (u & 0x3f)));
                    }
                    break;
                }
                default:
                    throw GiveUp{};
                }
            }
            bytes = utf8;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw GiveUp{};
        // The JSON reader drops a byte-order mark that opens a string; where it
        // stands anywhere else is its own business too.
        if (text.contains(QChar(0xfeff)))
            throw GiveUp{};
        return text;
    }

    void literal(const char *word)
    {
        const std::size_t size = std::strlen(word);
        if (std::size_t(m_end - m_at) < size || std::memcmp(m_at, word, size) != 0)
            throw GiveUp{};
        m_at += size;
    }

    double number()
    {
        const char *start = m_at;
        auto digits = [this] {
            const char *first = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            return m_at - first;
        };
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        const char *integer = m_at;
        const auto count = digits();
        if (count == 0 || (count > 1 && *integer == '0'))
            throw GiveUp{};
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (digits() == 0)
                throw GiveUp{};
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (digits() == 0)
                throw GiveUp{};
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, m_at, value);
        if (error != std::errc() || end != m_at || !std::isfinite(value))
            throw GiveUp{};
        return value;
    }

    void skipContainer(char open, char close, int depth)
    {
        // Deeper than any stored copy goes: the JSON reader has its own limit.
        if (depth > 64)
            throw GiveUp{};
        expect(open);
        if (take(close))
            return;
        do {
            if (open == '{') {
                stringSpan();
                expect(':');
            }
            value(depth + 1);
        } while (take(','));
        expect(close);
    }

    const char *m_at;
    const char *m_end;
};

/** Reads an object's members in order, handing each key to `member`, which reads or passes over its value. */
template<typename Member>
void readObject(Reader &in, Member member)
{
    in.expect('{');
    if (in.take('}'))
        return;
    do {
        QString decoded;
        bool plain = false;
        const QByteArrayView key = in.key(decoded, plain);
        in.expect(':');
        member(key, decoded, plain);
    } while (in.take(','));
    in.expect('}');
}

inline bool keyIs(QByteArrayView key, const QString &decoded, bool plain, const char *name)
{
    return plain ? key == name : decoded == QLatin1StringView(name);
}

/** A text field: a string, or the empty text for any other value. */
inline QString textValue(Reader &in)
{
    Value value = in.value();
    return value.kind == Value::String ? std::move(value.text) : QString();
}

/**
 * A list of rows: `read` fills a row from each member of an element. Not a
 * list, or a list with any element not an object, reads as no rows at all.
 */
template<typename Row, typename Read>
QList<Row> readRows(Reader &in, Read read)
{
    if (in.peek() != '[') {
        in.value();
        return {};
    }
    in.expect('[');
    QList<Row> rows;
    bool allObjects = true;
    if (!in.take(']')) {
        do {
            if (allObjects && in.peek() == '{') {
                Row row;
                readObject(in, [&](QByteArrayView key, const QString &decoded, bool plain) { read(row, in, key, decoded, plain); });
                rows.append(std::move(row));
            } else {
                allObjects = false;
                in.value();
            }
        } while (in.take(','));
        in.expect(']');
    }
    return allObjects ? rows : QList<Row>();
}

#define FIELD(name, member)                                                                                                    \
    if (keyIs(key, decoded, plain, name)) {                                                                                   \
        member = textValue(in);                                                                                                \
        return;                                                                                                                \
    }

inline void readMessage(MessageRow &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("from_name", row.from)
    FIELD("to_name", row.to)
    FIELD("text", row.text)
    FIELD("time", row.time)
    in.value();
}

inline void readNote(NoteRow &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("name", row.name)
    FIELD("text", row.text)
    FIELD("time", row.time)
    in.value();
}

inline void readPerson(PersonRow &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("name", row.name)
    if (keyIs(key, decoded, plain, "active")) {
        const Value value = in.value();
        row.active = value.kind == Value::True || (value.kind == Value::Number && value.number == 1.0);
        return;
    }
    in.value();
}

inline void readDir(DirRow &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("title", row.title)
    FIELD("about", row.about)
    FIELD("name", row.name)
    FIELD("href", row.href)
    in.value();
}

inline void readStory(Story &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("title", row.title)
    FIELD("deck", row.deck)
    FIELD("body", row.body)
    FIELD("source", row.source)
    in.value();
}

inline void readTurn(AskTurn &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("role", row.role)
    FIELD("content", row.content)
    in.value();
}

inline void readOutItem(OutItem &row, Reader &in, QByteArrayView key, const QString &decoded, bool plain)
{
    FIELD("id", row.id)
    FIELD("kind", row.kind)
    FIELD("to", row.to)
    FIELD("text", row.text)
    FIELD("name", row.name)
    if (keyIs(key, decoded, plain, "trust")) {
        row.trustNewKey = textValue(in) == yes;
        return;
    }
    if (keyIs(key, decoded, plain, "keyChanged")) {
        row.keyChanged = textValue(in) == yes;
        return;
    }
    in.value();
}

#undef FIELD

inline QMap<QString, QString> readPersonKeys(Reader &in)
{
    if (in.peek() != '{') {
        in.value();
        return {};
    }
    // A name given twice counts with its last value, as in the JSON reader.
    QMap<QString, QString> keys;
    QSet<QString> notTexts;
    readObject(in, [&](QByteArrayView key, const QString &decoded, bool plain) {
        const QString name = plain ? QString::fromLatin1(key) : decoded;
        Value value = in.value();
        if (value.kind == Value::String) {
            keys.insert(name, std::move(value.text));
            notTexts.remove(name);
        } else {
            keys.remove(name);
            notTexts.insert(name);
        }
    });
    return notTexts.isEmpty() ? keys : QMap<QString, QString>();
}

/** The stored form's fields as read, before the identifier is settled. */
struct ReadForm {
    Pocket pocket;
};

inline ReadForm readForm(QByteArrayView json)
{
    Reader in(json);
    ReadForm form;
    Pocket &p = form.pocket;
    readObject(in, [&](QByteArrayView key, const QString &decoded, bool plain) {
        auto is = [&](const char *name) { return keyIs(key, decoded, plain, name); };
        if (is("mac"))
            p.mac = textValue(in);
        else if (is("name"))
            p.name = textValue(in);
        else if (is("door"))
            p.door = textValue(in);
        else if (is("messages"))
            p.messages = readRows<MessageRow>(in, readMessage);
        else if (is("notes"))
            p.notes = readRows<NoteRow>(in, readNote);
        else if (is("members"))
            p.members = readRows<PersonRow>(in, readPerson);
        else if (is("directory"))
            p.directory = readRows<DirRow>(in, readDir);
        else if (is("news"))
            p.news = readRows<Story>(in, readStory);
        else if (is("games"))
            p.games = readRows<DirRow>(in, readDir);
        else if (is("movies"))
            p.movies = readRows<DirRow>(in, readDir);
        else if (is("events"))
            p.events = readRows<DirRow>(in, readDir);
        else if (is("mapHits"))
            p.mapHits = readRows<DirRow>(in, readDir);
        else if (is("shares"))
            p.shares = readRows<DirRow>(in, readDir);
        else if (is("ask"))
            p.ask = readRows<AskTurn>(in, readTurn);
        else if (is("outbox"))
            p.outbox = readRows<OutItem>(in, readOutItem);
        else if (is("radio"))
            p.radio = textValue(in);
        else if (is("personKeys"))
            p.personKeys = readPersonKeys(in);
        else if (is("sealPublic"))
            p.sealPublic = textValue(in);
        else if (is("devicePrivate"))
            p.devicePrivate = textValue(in);
        else if (is("devicePublic"))
            p.devicePublic = textValue(in);
        else
            in.value();
    });
    in.end();
    return form;
}


/** The copy as the previous reader read it, before the identifier was settled; none where it gave up. */
inline std::optional<Pocket> read(QByteArrayView json)
{
    try {
        return readForm(json).pocket;
    } catch (const GiveUp &) {
        return std::nullopt;
    }
}

} // namespace previousPocketJson
