// SPDX-License-Identifier: MIT
#pragma once

// The test's handle on the household under "/control/": faults to inject,
// members' keys and messages to change, large answer sets to fill, and what
// the household received, to check. Only loopback peers reach it.

#include "faults.h"
#include "householdstate.h"
#include "httpmessage.h"
#include "httpserver.h"
#include "requestlog.h"

class ControlApi
{
public:
    ControlApi(HouseholdState &state, Faults &faults, const RequestLog &log, const HttpServer &http)
        : m_state(state), m_faults(faults), m_log(log), m_http(http)
    {
    }

    static bool isControlPath(const QString &path) { return path.startsWith(u"/control/"); }

    HttpResponse serve(const HttpRequest &request);

private:
    HttpResponse fail(const QJsonObject &body);
    HttpResponse delay(const QJsonObject &body);
    HttpResponse malformed(const QJsonObject &body);
    HttpResponse silent(const QJsonObject &body);
    HttpResponse member(const QJsonObject &body);
    HttpResponse memberKey(const QJsonObject &body);
    HttpResponse message(const QJsonObject &body);
    HttpResponse fill(const QJsonObject &body);
    HttpResponse sends() const;
    HttpResponse notes() const;
    HttpResponse shares() const;
    HttpResponse phones() const;

    HouseholdState &m_state;
    Faults &m_faults;
    const RequestLog &m_log;
    const HttpServer &m_http;
};
