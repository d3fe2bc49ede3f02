// SPDX-License-Identifier: MIT
// The places the phone reads, the assistant, the streams and the web pages.
#include "householdapi.h"
#include "mediastream.h"
#include "webpages.h"

#include <QJsonArray>

namespace {

/** The rows whose named texts contain the query, ignoring case; every row for an empty query. */
QJsonArray matching(const QJsonArray &rows, const QString &query, std::initializer_list<const char16_t *> keys)
{
    // A blank query returns the rows as they are. Otherwise the query is matched trimmed, so "
    // bak" finds a title "Bakery".
    if (query.trimmed().isEmpty())
        return rows;
    QJsonArray out;
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        // A row is kept if any listed field contains the query. The break stops a row that matches
        // on two fields from being added twice. Non-string fields read as empty and never match.
        for (const char16_t *key : keys) {
            if (object.value(QStringView(key)).toString().contains(query.trimmed(), Qt::CaseInsensitive)) {
                out.append(row);
                break;
            }
        }
    }
    return out;
}

QString nextEvent(const QJsonArray &events)
{
    if (events.isEmpty())
        return u"Nothing is on the calendar."_qs;
    // The first event is taken as listed; events are not sorted by start.
    const QJsonObject first = events.first().toObject();
    return u"Next on the calendar: %1, %2."_qs.arg(first.value(u"title").toString(), first.value(u"start").toString());
}

QString hostOf(const HttpRequest &request)
{
    // "[::1]:8080" gives "[::1]" and "home.lan:8080" gives "home.lan". A missing or empty Host
    // falls back to the loopback address.
    const QString host = QString::fromUtf8(request.header("Host"));
    if (host.startsWith(u'['))
        return host.section(u']', 0, 0) + u']';
    const QString name = host.section(u':', 0, 0);
    return name.isEmpty() ? u"127.0.0.1"_qs : name;
}

} // namespace

HttpResponse HouseholdApi::directory(const Call &call)
{
    const QString query = call.request.queryItem(u"q").value_or(QString());
    return HttpResponse::json(200, {{u"results"_qs, matching(m_state.data.directory, query, {u"title", u"about", u"name"})}});
}

HttpResponse HouseholdApi::mapsSearch(const Call &call)
{
    const QString query = call.request.queryItem(u"q").value_or(QString());
    return HttpResponse::json(200, {{u"results"_qs, matching(m_state.data.places, query, {u"display_name", u"type"})}});
}

HttpResponse HouseholdApi::mapsNearby(const Call &call)
{
    // Unlike the search, the kind must equal the place's type exactly, ignoring case. An empty
    // kind returns every place.
    const QString kind = call.request.queryItem(u"kind").value_or(QString()).trimmed();
    QJsonArray results;
    for (const QJsonValue &place : std::as_const(m_state.data.places))
        if (kind.isEmpty() || place.toObject().value(u"type").toString().compare(kind, Qt::CaseInsensitive) == 0)
            results.append(place);
    return HttpResponse::json(200, {{u"results"_qs, results}});
}

HttpResponse HouseholdApi::news(const Call &)
{
    return HttpResponse::json(200, {{u"stories"_qs, m_state.data.stories}});
}

HttpResponse HouseholdApi::pack(const Call &)
{
    return HttpResponse::json(200, {{u"news"_qs, m_state.data.stories}, {u"results"_qs, m_state.data.directory}});
}

HttpResponse HouseholdApi::games(const Call &)
{
    return HttpResponse::json(200, {{u"games"_qs, m_state.data.games}});
}

HttpResponse HouseholdApi::movies(const Call &)
{
    return HttpResponse::json(200, {{u"items"_qs, m_state.data.movies}});
}

HttpResponse HouseholdApi::calendar(const Call &)
{
    return HttpResponse::json(200, {{u"events"_qs, m_state.data.events}});
}

HttpResponse HouseholdApi::radioStatus(const Call &)
{
    return HttpResponse::json(200, m_state.data.radio);
}

HttpResponse HouseholdApi::ask(const Call &call)
{
    // 1. A question, and the conversation so far as a list.
    const QJsonValue questionValue = call.body.value(u"question");
    const QJsonValue history = call.body.value(u"history");
    // The question must be a string with something besides blanks. History may be left out, but
    // when present it must be a list.
    if (!questionValue.isString() || questionValue.toString().trimmed().isEmpty())
        return badRequest(u"Ask needs a \"question\"."_qs);
    if (!history.isUndefined() && !history.isArray())
        return badRequest(u"The \"history\" of a question is a list."_qs);
    const QString question = questionValue.toString().trimmed();

    // 2. An answer from what the household knows, and how far the conversation has come.
    QString answer;
    // Keywords are tried in this order, so "can we cook if it rains?" gets the dinner answer.
    if (question.contains(u"dinner", Qt::CaseInsensitive) || question.contains(u"cook", Qt::CaseInsensitive))
        answer = u"Ben is making soup; dinner is at seven."_qs;
    else if (question.contains(u"weather", Qt::CaseInsensitive) || question.contains(u"rain", Qt::CaseInsensitive))
        answer = u"Dry and mild this afternoon; rain after nine tonight."_qs;
    else if (question.contains(u"calendar", Qt::CaseInsensitive) || question.contains(u"today", Qt::CaseInsensitive))
        answer = nextEvent(m_state.data.events);
    else
        answer = u"You asked: \u201c%1\u201d. The household has no better answer yet."_qs.arg(question);
    // A missing history reads as an empty list, which counts as zero turns. A history of three
    // entries adds "We have exchanged 3 turns before this one."
    const qsizetype turns = history.toArray().size();
    answer += turns == 0 ? u" This is the start of our conversation."_qs : u" We have exchanged %1 turns before this one."_qs.arg(turns);
    return HttpResponse::json(200, {{u"answer"_qs, answer}});
}

HttpResponse HouseholdApi::movieStream(const Call &call)
{
    // The id is everything after the prefix, so the path must be at least as long as the prefix.
    // An empty id matches only a film whose id is empty.
    const QString id = call.request.path.sliced(qsizetype(std::char_traits<char16_t>::length(u"/api/movies/stream/")));
    for (const QJsonValue &film : std::as_const(m_state.data.movies)) {
        if (film.toObject().value(u"id").toString() != id)
            continue;
        // Each film its own pitch, so a player test can tell two films apart.
        const double pitch = 220 + double(qHash(id) % 440);
        // Four seconds at the default 8000 Hz makes 64044 bytes. The Range header is passed on, so
        // players can seek.
        return mediaResponse(wavTone(pitch, 4.0), "audio/wav", call.request.header("Range"));
    }
    return HttpResponse::error(404, u"There is no film %1."_qs.arg(id));
}

HttpResponse HouseholdApi::radioStream(const Call &call)
{
    // The radio is always the same 440 Hz tone: 3 s, 24000 samples, 48044 bytes.
    return mediaResponse(wavTone(440, 3.0), "audio/wav", call.request.header("Range"));
}

HttpResponse HouseholdApi::page(const Call &call)
{
    // Pictures are looked up before pages, so a path known as a picture is always answered as SVG.
    if (const auto picture = platformPicture(call.request.path))
        return HttpResponse{200, "image/svg+xml", *picture, {}};
    const auto html = platformPage(call.request.path, hostOf(call.request), m_state.data);
    if (!html)
        return HttpResponse{404, "text/html; charset=utf-8", "<!doctype html><html><body><p>No such page.</p></body></html>\n", {}};
    return HttpResponse{200, "text/html; charset=utf-8", *html, {}};
}
