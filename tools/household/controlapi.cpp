// SPDX-License-Identifier: MIT
#include "controlapi.h"

#include "householdapi.h"

#include <QJsonArray>

namespace {

// The reply for every control that has nothing to report: status 200 with "ok" set to "yes".
// Reset, hold, fail, delay, malformed and silent all end with it.
HttpResponse done()
{
    return HttpResponse::json(200, {{u"ok"_qs, u"yes"_qs}});
}

/** The "query" object's items, each value a text; none when it is absent, nothing when it is not readable. */
std::optional<Faults::QueryItems> queryOf(const QJsonObject &body)
{
    // If "query" is absent, the result is an empty list, so the rule matches without any query. If
    // "query" is there but is not an object, or any of its values is not a string, the result is
    // nullopt. For example, {"query": {"a": "1", "b": 2}} gives nullopt because of b.
    Faults::QueryItems items;
    const QJsonValue query = body.value(u"query");
    if (query.isUndefined())
        return items;
    if (!query.isObject())
        return std::nullopt;
    const QJsonObject object = query.toObject();
    for (auto item = object.begin(); item != object.end(); ++item) {
        if (!item.value().isString())
            return std::nullopt;
        items.append({item.key(), item.value().toString()});
    }
    return items;
}

/** "times" when given, else until reset. */
int timesOf(const QJsonObject &body)
{
    // A number passes straight through, so {"times": 3} gives 3. A missing or non-number value
    // such as {"times": "3"} gives -1, which the faults take to mean until reset.
    return body.value(u"times").isDouble() ? body.value(u"times").toInt() : -1;
}

} // namespace

// GET controls only read state. POST controls change faults, members, messages or household data.
// Any other method gets 405.
HttpResponse ControlApi::serve(const HttpRequest &request)
{
    // This cuts off the nine characters of "/control/", so "/control/log" becomes "log". The
    // request path must begin with that prefix and be at least that long.
    const QString what = request.path.sliced(qsizetype(std::char_traits<char16_t>::length(u"/control/")));
    if (request.method == "GET") {
        if (what == u"log")
            return HttpResponse::json(200, {{u"requests"_qs, m_log.toJson()}});
        if (what == u"sends")
            return sends();
        if (what == u"notes")
            return notes();
        if (what == u"shares")
            return shares();
        if (what == u"phones")
            return phones();
        // The number of requests the faults are holding back right now, waiting for a release or
        // reset.
        if (what == u"held")
            return HttpResponse::json(200, {{u"waiting"_qs, m_faults.parkedCount()}});
        // These counters come from the HTTP server itself, not from the household state.
        if (what == u"connections")
            return HttpResponse::json(200, {{u"open"_qs, m_http.openConnections()},
                                            {u"most"_qs, m_http.mostConnections()},
                                            {u"acceptFailures"_qs, m_http.acceptFailures()}});
        // An unknown GET name gets a 404 that quotes the name it was given.
        return HttpResponse::error(404, u"No control called %1."_qs.arg(what));
    }
    if (request.method != "POST")
        return HttpResponse::error(405, u"Controls are GET or POST."_qs);

    QJsonParseError parseError{};
    // An empty body is read as {}, so controls with no required fields, such as reset or silent,
    // can be posted with nothing. A body that does not parse, or parses to something other than an
    // object (for example an array), gets 400 before any name is checked.
    const QJsonDocument document = QJsonDocument::fromJson(request.body.isEmpty() ? QByteArray("{}") : request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return badRequest(u"A control takes a JSON object."_qs);
    const QJsonObject body = document.object();
    if (what == u"fail")
        return fail(body);
    if (what == u"delay")
        return delay(body);
    if (what == u"malformed")
        return malformed(body);
    if (what == u"silent")
        return silent(body);
    // Reset hands back the answers of every held request. Each one is sent before this control
    // replies, so no client is left waiting after a reset.
    if (what == u"reset") {
        // Whatever was held is answered, as the computer would once free.
        for (const auto &answer : m_faults.reset())
            answer();
        return done();
    }
    if (what == u"hold") {
        // Hold needs a string path. Its query is optional, and times defaults to -1. Nothing is
        // answered here; matching requests are parked until release or reset.
        const auto query = queryOf(body);
        if (!body.value(u"path").isString() || !query)
            return badRequest(u"hold needs a \"path\", and its \"query\" is an object of texts."_qs);
        m_faults.hold(body.value(u"path").toString(), timesOf(body), *query);
        return done();
    }
    if (what == u"release") {
        // The path is not checked here. A missing path is passed on as an empty text. The reply
        // counts the answers sent, so two parked matching requests give "released": 2.
        const auto query = queryOf(body);
        if (!query)
            return badRequest(u"release's \"query\" is an object of texts."_qs);
        const auto answers = m_faults.release(body.value(u"path").toString(), *query);
        for (const auto &answer : answers)
            answer();
        return HttpResponse::json(200, {{u"released"_qs, answers.size()}});
    }
    if (what == u"member")
        return member(body);
    if (what == u"member-key")
        return memberKey(body);
    if (what == u"message")
        return message(body);
    if (what == u"fill")
        return fill(body);
    return HttpResponse::error(404, u"No control called %1."_qs.arg(what));
}

HttpResponse ControlApi::fail(const QJsonObject &body)
{
    // Status must be a JSON number. The error text is optional and becomes empty when missing.
    if (!body.value(u"path").isString() || !body.value(u"status").isDouble())
        return badRequest(u"fail needs \"path\" and \"status\"."_qs);
    m_faults.fail(body.value(u"path").toString(), body.value(u"status").toInt(), body.value(u"error").toString(), timesOf(body));
    return done();
}

HttpResponse ControlApi::delay(const QJsonObject &body)
{
    if (!body.value(u"path").isString() || !body.value(u"ms").isDouble())
        return badRequest(u"delay needs \"path\" and \"ms\"."_qs);
    // A negative delay is clamped, so "ms": -50 becomes no delay at all.
    m_faults.delay(body.value(u"path").toString(), qMax(0, body.value(u"ms").toInt()), timesOf(body));
    return done();
}

HttpResponse ControlApi::malformed(const QJsonObject &body)
{
    if (!body.value(u"path").isString() || !body.value(u"body").isString())
        return badRequest(u"malformed needs \"path\" and \"body\"."_qs);
    // The status defaults to 200 when it is missing or not a number. The body text is served as
    // its UTF-8 bytes.
    m_faults.malformed(body.value(u"path").toString(), body.value(u"body").toString().toUtf8(), body.value(u"status").toInt(200), timesOf(body));
    return done();
}

HttpResponse ControlApi::silent(const QJsonObject &body)
{
    // Silent checks nothing, so a missing path is passed on as an empty text.
    m_faults.silence(body.value(u"path").toString(), timesOf(body));
    return done();
}

HttpResponse ControlApi::member(const QJsonObject &body)
{
    // Names are unique: posting the same name twice gets 400 the second time. The reply carries
    // the new member's public text.
    const auto name = requiredText(body, u"name");
    if (!name)
        return badRequest(u"member needs a \"name\"."_qs);
    if (m_state.members.find(*name))
        return badRequest(u"Someone in this household is already called %1."_qs.arg(*name));
    return HttpResponse::json(200, {{u"public"_qs, Members::publicText(m_state.members.add(*name))}});
}

HttpResponse ControlApi::memberKey(const QJsonObject &body)
{
    // The name is not validated. A missing name is looked up as an empty text.
    Member *member = m_state.members.find(body.value(u"name").toString());
    if (!member)
        return HttpResponse::error(404, u"Nobody in this household is called %1."_qs.arg(body.value(u"name").toString()));
    return HttpResponse::json(200, {{u"public"_qs, Members::renewKey(*member)}});
}

HttpResponse ControlApi::message(const QJsonObject &body)
{
    const auto from = requiredText(body, u"from");
    const auto text = requiredText(body, u"text");
    if (!from || !text)
        return badRequest(u"message needs \"from\" and \"text\"."_qs);
    // A message counts as sealed unless the body says "sealed": false.
    const WelcomeMessage message{*from, *text, body.value(u"sealed").toBool(true)};
    const QString mac = body.value(u"mac").toString();
    // With a mac, the message goes to that one phone only. It is not added to the welcome list, so
    // phones admitted later never see it.
    if (!mac.isEmpty()) {
        const auto phone = m_state.phones.constFind(mac);
        if (phone == m_state.phones.constEnd())
            return HttpResponse::error(404, u"No phone %1 is registered."_qs.arg(mac));
        deliverToPhone(m_state, *phone, message);
        return HttpResponse::json(200, {{u"delivered"_qs, 1}});
    }
    // To every phone; phones admitted later find it waiting too.
    m_state.welcome.append(message);
    // The phones are taken as a list before delivery starts, because deliverToPhone is given the
    // whole state while the loop runs.
    const QList<Phone> phones = m_state.phones.values();
    for (const Phone &phone : phones)
        deliverToPhone(m_state, phone, message);
    return HttpResponse::json(200, {{u"delivered"_qs, phones.size()}});
}

HttpResponse ControlApi::fill(const QJsonObject &body)
{
    // The household data is filled before the conversation is checked. If the mac is unknown, the
    // 404 comes after that data has already changed.
    fillHousehold(m_state.data, body);
    if (body.contains(u"messages") && !fillConversation(m_state, body))
        return HttpResponse::error(404, u"No phone %1 is registered."_qs.arg(body.value(u"mac").toString()));
    return HttpResponse::json(200, {{u"directory"_qs, m_state.data.directory.size()},
                                    {u"stories"_qs, m_state.data.stories.size()},
                                    {u"movies"_qs, m_state.data.movies.size()},
                                    {u"events"_qs, m_state.data.events.size()},
                                    {u"shares"_qs, m_state.data.shares.size()},
                                    {u"messages"_qs, m_state.messages.size()},
                                    {u"notes"_qs, m_state.notes.size()}});
}

HttpResponse ControlApi::sends() const
{
    QJsonArray out;
    // Only messages with a sender mac are listed, meaning those sent from a phone. A message that
    // was never opened shows false with an empty openedText.
    for (const StoredMessage &message : std::as_const(m_state.messages)) {
        if (message.fromMac.isEmpty())
            continue;
        out.append(QJsonObject{{u"mac"_qs, message.fromMac},
                               {u"from"_qs, message.from},
                               {u"to"_qs, message.to},
                               {u"box"_qs, message.box},
                               {u"copy"_qs, message.copy},
                               {u"text"_qs, message.text},
                               {u"opened"_qs, message.opened.has_value()},
                               {u"openedText"_qs, message.opened.value_or(QString())},
                               {u"time"_qs, message.time}});
    }
    return HttpResponse::json(200, {{u"sends"_qs, out}});
}

HttpResponse ControlApi::notes() const
{
    QJsonArray out;
    // Every stored note is listed, whoever wrote it.
    for (const StoredNote &note : std::as_const(m_state.notes))
        out.append(QJsonObject{{u"name"_qs, note.name}, {u"text"_qs, note.text}, {u"time"_qs, note.time}, {u"mac"_qs, note.mac}});
    return HttpResponse::json(200, {{u"notes"_qs, out}});
}

HttpResponse ControlApi::shares() const
{
    QJsonArray out;
    // Every stored file is listed, with the same opened flag and text pair as sends.
    for (const StoredFile &file : std::as_const(m_state.files))
        out.append(QJsonObject{{u"id"_qs, file.id},
                               {u"mac"_qs, file.fromMac},
                               {u"from"_qs, file.from},
                               {u"to"_qs, file.to},
                               {u"name"_qs, file.name},
                               {u"box"_qs, file.box},
                               {u"opened"_qs, file.opened.has_value()},
                               {u"openedText"_qs, file.opened.value_or(QString())},
                               {u"time"_qs, file.time}});
    return HttpResponse::json(200, {{u"shares"_qs, out}});
}

HttpResponse ControlApi::phones() const
{
    QJsonObject out;
    // The result is an object keyed by each phone's mac, holding its name and public key.
    for (const Phone &phone : m_state.phones)
        out.insert(phone.mac, QJsonObject{{u"name"_qs, phone.name}, {u"public"_qs, phone.publicKey}});
    return HttpResponse::json(200, {{u"phones"_qs, out}});
}
