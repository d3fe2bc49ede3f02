// SPDX-License-Identifier: MIT
#pragma once

// The household's answers to the phone: every request of the phone's table,
// the media streams and the web platform's pages.

#include "householdstate.h"
#include "httpmessage.h"
#include "signaturecheck.h"

#include <QJsonObject>

class HouseholdApi
{
public:
    explicit HouseholdApi(HouseholdState &state) : m_state(state) {}

    HttpResponse serve(const HttpRequest &request);

private:
    /** One request on its way through a route: its JSON body, and its phone once the signature held. */
    struct Call {
        const HttpRequest &request;
        QJsonObject body;
        const Phone *phone = nullptr;
    };
    using Handler = HttpResponse (HouseholdApi::*)(const Call &);

    struct Route {
        QByteArray method;
        QString path; // a prefix when it ends in "/"
        Handler handler;
    };

    /** Why a request that must be signed is refused (403), or none. */
    std::optional<HttpResponse> signatureRefusal(const HttpRequest &request, const QJsonObject &body);

    // The phone itself: finding, admission, the carry.
    HttpResponse seal(const Call &call);
    HttpResponse join(const Call &call);
    HttpResponse phoneSetup(const Call &call);
    HttpResponse carry(const Call &call);

    // What the phone sends to members and keeps for the household.
    HttpResponse personKey(const Call &call);
    HttpResponse notes(const Call &call);
    HttpResponse send(const Call &call);
    HttpResponse share(const Call &call);
    HttpResponse shares(const Call &call);

    // The places the phone reads, the assistant and the streams.
    HttpResponse directory(const Call &call);
    HttpResponse mapsSearch(const Call &call);
    HttpResponse mapsNearby(const Call &call);
    HttpResponse news(const Call &call);
    HttpResponse pack(const Call &call);
    HttpResponse games(const Call &call);
    HttpResponse movies(const Call &call);
    HttpResponse calendar(const Call &call);
    HttpResponse radioStatus(const Call &call);
    HttpResponse ask(const Call &call);
    HttpResponse movieStream(const Call &call);
    HttpResponse radioStream(const Call &call);
    HttpResponse page(const Call &call);

    static const QList<Route> &routes();

    HouseholdState &m_state;
    SignatureCheck m_signatures;
};

/** A required text field of a body; none when it is missing, not a text, or empty. */
std::optional<QString> requiredText(const QJsonObject &body, QStringView key);

/** 400 with the "error" the phone shows. */
HttpResponse badRequest(const QString &text);
