// SPDX-License-Identifier: MIT
#include "householdapi.h"

#include "signedaction.h"

#include <QDateTime>

std::optional<QString> requiredText(const QJsonObject &body, QStringView key)
{
    const QJsonValue value = body.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

HttpResponse badRequest(const QString &text)
{
    return HttpResponse::error(400, text);
}

const QList<HouseholdApi::Route> &HouseholdApi::routes()
{
    // The table is built once, and the first route matching both path and method is used.
    static const QList<Route> table = {
        {"GET", u"/api/seal"_qs, &HouseholdApi::seal},
        {"POST", u"/api/join"_qs, &HouseholdApi::join},
        {"POST", u"/api/phone/setup"_qs, &HouseholdApi::phoneSetup},
        {"GET", u"/api/phone/carry"_qs, &HouseholdApi::carry},
        {"GET", u"/api/person-key"_qs, &HouseholdApi::personKey},
        {"POST", u"/api/notes"_qs, &HouseholdApi::notes},
        {"POST", u"/api/send"_qs, &HouseholdApi::send},
        {"POST", u"/api/share"_qs, &HouseholdApi::share},
        {"GET", u"/api/shares"_qs, &HouseholdApi::shares},
        {"GET", u"/api/directory"_qs, &HouseholdApi::directory},
        {"GET", u"/api/maps/search"_qs, &HouseholdApi::mapsSearch},
        {"GET", u"/api/maps/nearby"_qs, &HouseholdApi::mapsNearby},
        {"GET", u"/api/life/news"_qs, &HouseholdApi::news},
        {"GET", u"/api/phone/pack"_qs, &HouseholdApi::pack},
        {"GET", u"/api/games"_qs, &HouseholdApi::games},
        {"GET", u"/api/movies/library"_qs, &HouseholdApi::movies},
        {"GET", u"/api/calendar"_qs, &HouseholdApi::calendar},
        {"GET", u"/api/radio/status"_qs, &HouseholdApi::radioStatus},
        {"POST", u"/api/ask"_qs, &HouseholdApi::ask},
        {"GET", u"/api/movies/stream/"_qs, &HouseholdApi::movieStream},
        {"GET", u"/api/radio/stream"_qs, &HouseholdApi::radioStream},
    };
    return table;
}

HttpResponse HouseholdApi::serve(const HttpRequest &request)
{
    // 1. The route; a path it knows under another method is refused as such.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    const Route *route = nullptr;
    bool otherMethod = false;
    // A path match under a different method only sets otherMethod and the scan continues, so a
    // later route with the same path and the right method still wins. HEAD is looked up as GET.
    for (const Route &candidate : routes()) {
        // A prefix route needs at least one character after its slash.
        // "/api/movies/stream/harbour-lights" matches, while "/api/movies/stream/" alone does not.
        const bool matches = candidate.path.endsWith(u'/') ? request.path.startsWith(candidate.path) && request.path.size() > candidate.path.size()
                                                           : request.path == candidate.path;
        if (!matches)
            continue;
        if (candidate.method == method) {
            route = &candidate;
            break;
        }
        otherMethod = true;
    }
    if (!route) {
        // POST "/api/seal" gets 405. GET "/kitchen/" goes to page with an empty body and no phone.
        // GET "/api/nothing" and any unmatched non-GET request get 404.
        if (otherMethod)
            return HttpResponse::error(405, u"This address does not take a %1 request."_qs.arg(QString::fromLatin1(request.method)));
        if (method == "GET" && !request.path.startsWith(u"/api/"))
            return page(Call{request, {}, nullptr});
        return HttpResponse::error(404, u"The computer has nothing at %1."_qs.arg(request.path));
    }

    // 2. A POST carries a JSON object.
    Call call{request, {}, nullptr};
    // Only a POST body is parsed, so GET calls carry an empty object. An empty or non-object POST
    // body, such as "[]", is answered with 400 before any signature check.
    if (method == "POST") {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return badRequest(u"The request body is not a JSON object."_qs);
        call.body = document.object();
    }

    // 3. Requests of the signed table must come from a registered phone's key.
    if (signedActionFor(request, call.body)) {
        // signatureRefusal dereferences signedActionFor's result again, so it is called only
        // inside this branch, where that result is known to exist.
        if (auto refusal = signatureRefusal(request, call.body))
            return *refusal;
        const auto phone = m_state.phones.constFind(presentedSignature(request, call.body).mac);
        // A first registration is signed by a phone the household does not know yet.
        call.phone = phone == m_state.phones.constEnd() ? nullptr : &*phone;
    }
    // The handler is a member-function pointer from the table, invoked on this instance with the
    // assembled call.
    return (this->*(route->handler))(call);
}

std::optional<HttpResponse> HouseholdApi::signatureRefusal(const HttpRequest &request, const QJsonObject &body)
{
    const SignedAction signed_ = *signedActionFor(request, body);
    const PresentedSignature presented = presentedSignature(request, body);
    const auto phone = m_state.phones.constFind(presented.mac);
    // An empty mac never counts as registered, even if the phones map holds an empty key.
    const bool registered = !presented.mac.isEmpty() && phone != m_state.phones.constEnd();

    QString expectedPublic;
    if (signed_.action == u"phone-setup") {
        // A registration brings its own key: the phone proves it holds the key it registers.
        if (!presented.mac.isEmpty() && !registered && !m_state.joined.contains(presented.mac))
            return HttpResponse::error(403, u"This phone has not asked to join the household."_qs);
        expectedPublic = fieldText(body.value(u"public"));
    } else if (registered) {
        expectedPublic = phone->publicKey;
    }

    // The check is given the current time in whole seconds since the epoch.
    const auto refusal = m_signatures.refusal(signed_, presented, expectedPublic, QDateTime::currentSecsSinceEpoch());
    if (refusal)
        return HttpResponse::error(403, *refusal);
    return std::nullopt;
}
