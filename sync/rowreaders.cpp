// SPDX-License-Identifier: MIT
#include "rowreaders.h"

#include "home/devicekey.h"
#include "keys/personbox.h"
#include "link/jsontext.h"
#include "link/urlescape.h"
#include "sync/characters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace {

QString text(const QJsonObject &object, QStringView key)
{
    return jsonText(object.value(key));
}

/** The array's objects, or none when any element is not an object. */
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        if (!element.isObject())
            return std::nullopt;
    return array;
}

/** Reads each object element in order, skipping what `read` declines, up to `cap` rows. */
template<typename Row, typename Read>
QList<Row> readObjects(const QJsonValue &value, Read read, qsizetype cap = -1)
{
    QList<Row> rows;
    if (!value.isArray())
        return rows;
    for (const QJsonValue &element : value.toArray()) {
        if (cap >= 0 && rows.size() >= cap)
            break;
        if (!element.isObject())
            continue;
        if (std::optional<Row> row = read(element.toObject()))
            rows.append(std::move(*row));
    }
    return rows;
}

QString openWithKey(const std::optional<DeviceKey> &key, const QJsonObject &message)
{
    if (!key)
        return {};
    for (QStringView box : {u"box", u"copy"}) {
        auto opened = key->privateKey ? openSealed(key->privateKey.get(), text(message, box)) : openSealed(key->raw.span(), text(message, box));
        if (opened)
            return opened.value();
    }
    return {};
}

} // namespace

QList<MessageRow> readMessages(const QJsonValue &value)
{
    const std::optional<QJsonArray> objects = arrayOfObjects(value);
    if (!objects)
        return {};
    // Copied out under the slot's lock, which is released before any box is opened.
    std::optional<std::optional<DeviceKey>> key;
    QList<MessageRow> rows;
    rows.reserve(objects->size());
    for (const QJsonValue &element : *objects) {
        const QJsonObject message = element.toObject();
        MessageRow row;
        row.text = text(message, u"text");
        if (row.text.isEmpty()) {
            if (!key)
                key = deviceKeySlot().read();
            row.text = openWithKey(*key, message);
        }
        row.from = text(message, u"from_name");
        row.to = text(message, u"to_name");
        if (row.text.isEmpty())
            row.text = personBoxText::sealed;
        row.time = text(message, u"time");
        rows.append(std::move(row));
    }
    return rows;
}

QList<NoteRow> readNotes(const QJsonValue &value)
{
    const std::optional<QJsonArray> objects = arrayOfObjects(value);
    if (!objects)
        return {};
    QList<NoteRow> rows;
    rows.reserve(objects->size());
    for (const QJsonValue &element : *objects) {
        const QJsonObject note = element.toObject();
        rows.append(NoteRow{.name = text(note, u"name"), .text = text(note, u"text"), .time = text(note, u"time")});
    }
    return rows;
}

QList<PersonRow> readMembers(const QJsonValue &value)
{
    return readObjects<PersonRow>(value, [](const QJsonObject &member) -> std::optional<PersonRow> {
        const QString name = text(member, u"name");
        if (name.isEmpty())
            return std::nullopt;
        const QJsonValue active = member.value(u"active");
        return PersonRow{.name = name, .active = active == QJsonValue(true) || active == QJsonValue(1)};
    });
}

QList<DirRow> readDirRows(const QJsonValue &value)
{
    return readObjects<DirRow>(
        value,
        [](const QJsonObject &entry) -> std::optional<DirRow> {
            DirRow row{.title = firstJsonText(entry, {u"title", u"name"})};
            if (row.title.isEmpty())
                return std::nullopt;
            row.about = text(entry, u"about");
            row.name = firstJsonText(entry, {u"name", u"id"});
            row.href = text(entry, u"href");
            if (row.href.isEmpty() && !row.name.isEmpty())
                row.href = u'/' + row.name + u'/';
            return row;
        },
        rowLimits::dirRows);
}

QList<Story> readStories(const QJsonValue &value)
{
    return readObjects<Story>(
        value,
        [](const QJsonObject &story) -> std::optional<Story> {
            const QString title = text(story, u"title");
            if (title.isEmpty())
                return std::nullopt;
            return Story{.title = title,
                         .deck = text(story, u"deck"),
                         .body = firstCharacters(text(story, u"body"), rowLimits::storyBody),
                         .source = text(story, u"source")};
        },
        rowLimits::stories);
}

QList<DirRow> readMapHits(const QJsonValue &value)
{
    return readObjects<DirRow>(value, [](const QJsonObject &hit) -> std::optional<DirRow> {
        const QString displayName = text(hit, u"display_name");
        QString title = firstJsonText(hit, {u"title", u"name"});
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
        const QString about = firstJsonText(hit, {u"about", u"display_name"});
        return DirRow{.title = firstCharacters(title, rowLimits::mapTitle),
                      .about = firstCharacters(about, rowLimits::mapAbout),
                      .href = u"/maps?q="_qs + escapeQuery(title)};
    });
}

QList<DirRow> readMovies(const QJsonValue &value)
{
    return readObjects<DirRow>(value, [](const QJsonObject &film) -> std::optional<DirRow> {
        DirRow row{.title = firstJsonText(film, {u"title", u"name"})};
        if (row.title.isEmpty())
            return std::nullopt;
        row.about = text(film, u"series");
        row.name = text(film, u"id");
        return row;
    });
}

QList<DirRow> readEvents(const QJsonValue &value)
{
    return readObjects<DirRow>(value, [](const QJsonObject &event) -> std::optional<DirRow> {
        DirRow row{.title = firstJsonText(event, {u"title", u"summary", u"name"})};
        if (row.title.isEmpty())
            return std::nullopt;
        row.about = firstJsonText(event, {u"start", u"when", u"day"});
        return row;
    });
}
