// SPDX-License-Identifier: MIT
#pragma once

// The reference household computer as one object: the HTTP server, the
// household's answers, the controls, the injected faults and the request log.

#include "controlapi.h"
#include "faults.h"
#include "householdapi.h"
#include "householdstate.h"
#include "httpserver.h"
#include "requestlog.h"

#include <QObject>

class HouseholdServer : public QObject
{
public:
    HouseholdServer(SealIdentity identity, Faults faults, HttpLimits limits = {}, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port) { return m_http.listen(address, port); }
    QString errorString() const { return m_http.errorString(); }
    QHostAddress address() const { return m_http.address(); }
    quint16 port() const { return m_http.port(); }

private:
    void handle(const HttpRequest &request, const HttpReply &reply);
    void answer(const HttpRequest &request, const HttpReply &reply, qint64 entry, const Faults::Plan &plan);

    HouseholdState m_state;
    Faults m_faults;
    RequestLog m_log;
    HouseholdApi m_api;
    ControlApi m_control;
    HttpServer m_http;
};
