// SPDX-License-Identifier: MIT
#include "pocketform.h"

#include "copy/phonemac.h"

#include <QJsonArray>

namespace {

// Only the newest this many ask turns are written: with 20 turns, encodePocket starts at index 8
// and stores 12.
constexpr qsizetype storedAskTurns = 12;
// Flags are stored as this text or as the empty text, and read back as true only on an exact
// match.
const QString yes = QStringLiteral("yes");

// --- writing ---

QJsonObject messageObject(const MessageRow &row)
{
    // The stored keys from_name and to_name differ from the field names, and readMessage must use
    // the same ones. The row id is not written.
    return {{u"from_name"_qs, row.from}, {u"to_name"_qs, row.to}, {u"text"_qs, row.text}, {u"time"_qs, row.time}};
}

QJsonObject noteObject(const NoteRow &row)
{
    return {{u"name"_qs, row.name}, {u"text"_qs, row.text}, {u"time"_qs, row.time}};
}

QJsonObject personObject(const PersonRow &row)
{
    return {{u"name"_qs, row.name}, {u"active"_qs, row.active}};
}

QJsonObject dirObject(const DirRow &row)
{
    return {{u"title"_qs, row.title}, {u"about"_qs, row.about}, {u"name"_qs, row.name}, {u"href"_qs, row.href}};
}

QJsonObject storyObject(const Story &row)
{
    return {{u"title"_qs, row.title}, {u"deck"_qs, row.deck}, {u"body"_qs, row.body}, {u"source"_qs, row.source}};
}

QJsonObject askObject(const AskTurn &row)
{
    return {{u"role"_qs, row.role}, {u"content"_qs, row.content}};
}

QJsonObject outObject(const OutItem &row)
{
    // Unlike other rows, an outbox item keeps its id in the stored form. A false flag is written
    // as the empty text, not left out.
    return {{u"id"_qs, row.id},
            {u"kind"_qs, row.kind},
            {u"to"_qs, row.to},
            {u"text"_qs, row.text},
            {u"name"_qs, row.name},
            {u"trust"_qs, row.trustNewKey ? yes : QString()},
            {u"keyChanged"_qs, row.keyChanged ? yes : QString()}};
}

// Write turns each row into an object. Rows before index from are skipped, which is how the ask
// list is cut.
template<typename Row, typename Write>
QJsonArray arrayOf(const QList<Row> &rows, Write write, qsizetype from = 0)
{
    QJsonArray array;
    for (qsizetype i = from; i < rows.size(); ++i)
        array.append(write(rows[i]));
    return array;
}

// --- reading ---

QString textOf(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // A missing key or any non-string value, such as a number or null, reads as the empty text.
    return value.isString() ? value.toString() : QString();
}

/** The rows of key, or none at all when it is not an array of objects only. */
template<typename Read>
auto rowsOf(const QJsonObject &object, QStringView key, Read read)
{
    using Row = std::invoke_result_t<Read, const QJsonObject &>;
    QList<Row> rows;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return rows;
    const QJsonArray array = value.toArray();
    // Every element is checked before any is read, so one non-object element, as in [{}, 3],
    // discards the whole list rather than keeping part of it.
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return QList<Row>();
    }
    rows.reserve(array.size());
    for (const QJsonValue &element : array)
        rows.append(read(element.toObject()));
    return rows;
}

MessageRow readMessage(const QJsonObject &o)
{
    // Fields not named here, the id included, keep their defaults, so each row read gets a fresh
    // QUuid.
    return {.from = textOf(o, u"from_name"), .to = textOf(o, u"to_name"), .text = textOf(o, u"text"), .time = textOf(o, u"time")};
}

NoteRow readNote(const QJsonObject &o)
{
    return {.name = textOf(o, u"name"), .text = textOf(o, u"text"), .time = textOf(o, u"time")};
}

bool isTrueOrOne(const QJsonValue &value)
{
    // Only true or the number exactly 1 count. False, 0, 2, "1" and null all read as false.
    return value.isBool() ? value.toBool() : (value.isDouble() && value.toDouble() == 1.0);
}

PersonRow readPerson(const QJsonObject &o)
{
    return {.name = textOf(o, u"name"), .active = isTrueOrOne(o.value(u"active"))};
}

DirRow readDir(const QJsonObject &o)
{
    return {.title = textOf(o, u"title"), .about = textOf(o, u"about"), .name = textOf(o, u"name"), .href = textOf(o, u"href")};
}

Story readStory(const QJsonObject &o)
{
    return {.title = textOf(o, u"title"), .deck = textOf(o, u"deck"), .body = textOf(o, u"body"), .source = textOf(o, u"source")};
}

AskTurn readTurn(const QJsonObject &o)
{
    return {.role = textOf(o, u"role"), .content = textOf(o, u"content")};
}

OutItem readOutItem(const QJsonObject &o)
{
    QString id = textOf(o, u"id");
    // An item stored without an id, or with an empty one, gets a fresh uppercase UUID without
    // braces, so every outbox item read has a non-empty id.
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The flags compare the stored value with the text "yes", so a JSON true reads as false.
    return {.id = id,
            .kind = textOf(o, u"kind"),
            .to = textOf(o, u"to"),
            .text = textOf(o, u"text"),
            .name = textOf(o, u"name"),
            .trustNewKey = o.value(u"trust") == yes,
            .keyChanged = o.value(u"keyChanged") == yes};
}

QMap<QString, QString> readPersonKeys(const QJsonValue &value)
{
    QMap<QString, QString> keys;
    if (!value.isObject())
        return keys;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One non-string value discards every entry, those read before it included, not just that
        // one.
        if (!it.value().isString())
            return {};
        keys.insert(it.key(), it.value().toString());
    }
    return keys;
}

QString settleMac(const QJsonObject &object, SecureItems &items, RandomSource &random)
{
    // A mac stored in the copy wins. Only an empty or missing one falls back to the secure item.
    if (QString stored = textOf(object, u"mac"); !stored.isEmpty())
        return stored;
    return settlePhoneMac(items, random);
}

} // namespace

QString settlePhoneMac(SecureItems &items, RandomSource &random)
{
    // A non-empty linked identifier is reused, so copies without a mac keep getting the same one.
    if (auto linked = items.readSecureItem(account::link); linked && !linked->isEmpty())
        return *linked;
    QString made = newPhoneMac(random);
    // An empty result means the random source failed. It is returned but never stored, so a later
    // call tries again.
    if (!made.isEmpty())
        (void)items.writeSecureItem(account::link, made); // a failed write still leaves a usable identifier
    return made;
}

QJsonObject encodePocket(const Pocket &pocket)
{
    QJsonObject keys;
    for (auto it = pocket.personKeys.begin(); it != pocket.personKeys.end(); ++it)
        keys.insert(it.key(), it.value());

    // All 20 fields are written, empty lists and texts included.
    return {
        {u"mac"_qs, pocket.mac},
        {u"name"_qs, pocket.name},
        {u"door"_qs, pocket.door},
        {u"messages"_qs, arrayOf(pocket.messages, messageObject)},
        {u"notes"_qs, arrayOf(pocket.notes, noteObject)},
        {u"members"_qs, arrayOf(pocket.members, personObject)},
        {u"directory"_qs, arrayOf(pocket.directory, dirObject)},
        {u"news"_qs, arrayOf(pocket.news, storyObject)},
        {u"games"_qs, arrayOf(pocket.games, dirObject)},
        {u"movies"_qs, arrayOf(pocket.movies, dirObject)},
        {u"events"_qs, arrayOf(pocket.events, dirObject)},
        {u"mapHits"_qs, arrayOf(pocket.mapHits, dirObject)},
        {u"shares"_qs, arrayOf(pocket.shares, dirObject)},
        {u"ask"_qs, arrayOf(pocket.ask, askObject, std::max<qsizetype>(0, pocket.ask.size() - storedAskTurns))},
        {u"outbox"_qs, arrayOf(pocket.outbox, outObject)},
        {u"radio"_qs, pocket.radio},
        {u"personKeys"_qs, keys},
        {u"sealPublic"_qs, pocket.sealPublic},
        {u"devicePrivate"_qs, pocket.devicePrivate},
        {u"devicePublic"_qs, pocket.devicePublic},
    };
}

Pocket decodePocket(const QJsonObject &object, SecureItems &items, RandomSource &random)
{
    Pocket pocket;
    // Settling the mac may read or write the secure item and draw random bytes, so decoding can
    // change stored state.
    pocket.mac = settleMac(object, items, random);
    pocket.name = textOf(object, u"name");
    pocket.door = textOf(object, u"door");
    pocket.messages = rowsOf(object, u"messages", readMessage);
    pocket.notes = rowsOf(object, u"notes", readNote);
    pocket.members = rowsOf(object, u"members", readPerson);
    // Members with an empty name, including those whose name was missing or not a string, are
    // dropped after reading.
    pocket.members.removeIf([](const PersonRow &row) { return row.name.isEmpty(); });
    pocket.directory = rowsOf(object, u"directory", readDir);
    pocket.news = rowsOf(object, u"news", readStory);
    pocket.games = rowsOf(object, u"games", readDir);
    pocket.movies = rowsOf(object, u"movies", readDir);
    pocket.events = rowsOf(object, u"events", readDir);
    pocket.mapHits = rowsOf(object, u"mapHits", readDir);
    pocket.shares = rowsOf(object, u"shares", readDir);
    // Every stored ask turn is kept here. The cut to the newest twelve happens only when writing.
    pocket.ask = rowsOf(object, u"ask", readTurn);
    pocket.outbox = rowsOf(object, u"outbox", readOutItem);
    pocket.radio = textOf(object, u"radio");
    pocket.personKeys = readPersonKeys(object.value(u"personKeys"));
    pocket.sealPublic = textOf(object, u"sealPublic");
    pocket.devicePrivate = textOf(object, u"devicePrivate");
    pocket.devicePublic = textOf(object, u"devicePublic");
    return pocket;
}
