// SPDX-License-Identifier: MIT
#include "rowreaders.h"

#include "copy/rowids.h"
#include "link/urlescape.h"
#include "platform/recenttexts.h"
#include "sync/characters.h"

#include <optional>

namespace {

using simdjson::dom::element;

QString text(element object, std::string_view key)
{
    return jsonText(fieldOf(object, key));
}

/** The array's elements, or none when any element is not an object. */
std::optional<simdjson::dom::array> arrayOfObjects(JsonField value)
{
    simdjson::dom::array array;
    // A missing value or a non-array gives none, and readMessages and readNotes then return no
    // rows at all.
    if (!value || value->get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    // A single element that is not an object rejects the whole array, where readObjects only skips
    // it: [{…}, 3] as messages gives no messages.
    for (element item : array)
        if (!item.is_object())
            return std::nullopt;
    return array;
}

/** Reads each object element in order, skipping what `read` declines, up to `cap` rows. */
template<typename Row, typename Read>
QList<Row> readObjects(JsonField value, Read read, qsizetype cap = -1)
{
    QList<Row> rows;
    simdjson::dom::array array;
    if (!value || value->get_array().get(array) != simdjson::SUCCESS)
        return rows;
    for (element item : array) {
        // The cap counts rows kept, not elements read: with a cap of 40 and the first five stories
        // untitled, reading goes on to the 45th element. A negative cap means no limit.
        if (cap >= 0 && rows.size() >= cap)
            break;
        if (!item.is_object())
            continue;
        if (std::optional<Row> row = read(item))
            rows.append(std::move(*row));
    }
    return rows;
}

/** A sealed text's bytes as the answer holds them; any other value by its JSON text. */
QByteArray sealedText(JsonField value)
{
    std::string_view text;
    // A string's bytes are copied as parsed, without passing through QString, because these bytes
    // key the opened table and must match from one refresh to the next.
    if (value && value->get_string().get(text) == simdjson::SUCCESS)
        return QByteArray(text.data(), qsizetype(text.size()));
    // Anything else, an absent box included, becomes its text in UTF-8, so the same answer always
    // gives the same key.
    return jsonText(value).toUtf8();
}

} // namespace

QList<MessageRow> readMessages(JsonField value)
{
    // An empty ownName marks no message as the phone's own, so each sealed one is tried box first;
    // the opening runs on this thread.
    ClosedMessages read = readClosedMessages(value, {});
    openSealedMessagesHere(read.rows, read.sealed);
    return std::move(read.rows);
}

ClosedMessages readClosedMessages(JsonField value, QStringView ownName)
{
    const std::optional<simdjson::dom::array> objects = arrayOfObjects(value);
    if (!objects)
        return {};
    ClosedMessages read;
    read.rows.reserve(qsizetype(objects->size()));
    RowIds ids(objects->size());
    RecentTexts fromNames;
    RecentTexts toNames;
    for (element message : *objects) {
        // One pass over the members; a key given twice counts with its last value.
        MessageRow row{.id = ids.next()};
        bool hasText = false;
        JsonField box;
        JsonField copy;
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(message)) {
            // A "text" that reads as empty leaves hasText false, so the message is still treated
            // as sealed.
            if (member.key == "text")
                row.text = jsonText(member.value), hasText = !row.text.isEmpty();
            else if (member.key == "from_name")
                row.from = jsonText(member.value, fromNames);
            else if (member.key == "to_name")
                row.to = jsonText(member.value, toNames);
            else if (member.key == "time")
                row.time = jsonText(member.value);
            else if (member.key == "box")
                box = member.value;
            else if (member.key == "copy")
                copy = member.value;
        }
        // Only messages with no readable text are listed as sealed. Their row keeps an empty text
        // until opening fills it in. The index is taken before the append, so it is the row's
        // position: the third message gets row 2.
        if (!hasText) {
            // The name must be given and match from_name exactly. The whole object has been read
            // by now, so the comparison uses from_name's final value.
            const bool own = !ownName.isEmpty() && row.from == ownName;
            read.sealed.append({.row = read.rows.size(), .sealed = {sealedText(box), sealedText(copy)}, .own = own});
        }
        read.rows.append(std::move(row));
    }
    return read;
}

QList<NoteRow> readNotes(JsonField value)
{
    // The same all-or-nothing rule as messages: one non-object note drops every note.
    const std::optional<simdjson::dom::array> objects = arrayOfObjects(value);
    if (!objects)
        return {};
    QList<NoteRow> rows;
    rows.reserve(qsizetype(objects->size()));
    RowIds ids(objects->size());
    RecentTexts names;
    for (element note : *objects) {
        NoteRow row{.id = ids.next()};
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(note)) {
            if (member.key == "name")
                row.name = jsonText(member.value, names);
            else if (member.key == "text")
                row.text = jsonText(member.value);
            else if (member.key == "time")
                row.time = jsonText(member.value);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<PersonRow> readMembers(JsonField value)
{
    return readObjects<PersonRow>(value, [](element member) -> std::optional<PersonRow> {
        const QString name = text(member, "name");
        if (name.isEmpty())
            return std::nullopt;
        bool active = false;
        // True only for true or the number 1 of any numeric kind (1 or 1.0). A string "1", any
        // other number or an absent flag leaves it false.
        if (const JsonField flag = fieldOf(member, "active")) {
            switch (flag->type()) {
            case simdjson::dom::element_type::BOOL: active = bool(*flag); break;
            case simdjson::dom::element_type::INT64: active = int64_t(*flag) == 1; break;
            case simdjson::dom::element_type::UINT64: active = uint64_t(*flag) == 1; break;
            case simdjson::dom::element_type::DOUBLE: active = double(*flag) == 1.0; break;
            default: break;
            }
        }
        return PersonRow{.name = name, .active = active};
    });
}

QList<DirRow> readDirRows(JsonField value)
{
    return readObjects<DirRow>(
        value,
        [](element entry) -> std::optional<DirRow> {
            // The title comes from "title", or else from "name". The row's name comes from "name",
            // or else from "id". So {"name":"radio"} gives "radio" as both title and name and,
            // with no href, the href "/radio/".
            DirRow row{.title = firstJsonText(entry, {"title", "name"})};
            if (row.title.isEmpty())
                return std::nullopt;
            row.about = text(entry, "about");
            row.name = firstJsonText(entry, {"name", "id"});
            row.href = text(entry, "href");
            if (row.href.isEmpty() && !row.name.isEmpty())
                row.href = u'/' + row.name + u'/';
            return row;
        },
        rowLimits::dirRows);
}

QList<Story> readStories(JsonField value)
{
    return readObjects<Story>(
        value,
        [](element story) -> std::optional<Story> {
            const QString title = text(story, "title");
            if (title.isEmpty())
                return std::nullopt;
            return Story{.title = title,
                         .deck = text(story, "deck"),
                         .body = firstCharacters(text(story, "body"), rowLimits::storyBody),
                         .source = text(story, "source")};
        },
        rowLimits::stories);
}

QList<DirRow> readMapHits(JsonField value)
{
    return readObjects<DirRow>(value, [](element hit) -> std::optional<DirRow> {
        const QString displayName = text(hit, "display_name");
        QString title = firstJsonText(hit, {"title", "name"});
        // With no title or name, the first non-empty piece of display_name between commas becomes
        // the title: ",Oslo, Norway" gives "Oslo".
        if (title.isEmpty()) {
            // Pieces stay as they are, spaces included.
            for (const QString &piece : displayName.split(u','))
                if (!piece.isEmpty()) {
                    title = piece;
                    break;
                }
        }
        if (title.isEmpty())
            return std::nullopt;
        // Without "about", the whole display_name describes the hit.
        const QString about = firstJsonText(hit, {"about", "display_name"});
        // The link searches with the full title, not the shortened one, so a title longer than
        // mapTitle still searches in full.
        return DirRow{.title = firstCharacters(title, rowLimits::mapTitle),
                      .about = firstCharacters(about, rowLimits::mapAbout),
                      .href = u"/maps?q="_qs + escapeQuery(title)};
    });
}

QList<DirRow> readMovies(JsonField value)
{
    return readObjects<DirRow>(value, [](element film) -> std::optional<DirRow> {
        DirRow row{.title = firstJsonText(film, {"title", "name"})};
        if (row.title.isEmpty())
            return std::nullopt;
        // A film row has no href; its id is kept in name.
        row.about = text(film, "series");
        row.name = text(film, "id");
        return row;
    });
}

QList<DirRow> readEvents(JsonField value)
{
    return readObjects<DirRow>(value, [](element event) -> std::optional<DirRow> {
        DirRow row{.title = firstJsonText(event, {"title", "summary", "name"})};
        if (row.title.isEmpty())
            return std::nullopt;
        // The time shown comes from "start", or else "when", or else "day".
        row.about = firstJsonText(event, {"start", "when", "day"});
        return row;
    });
}
