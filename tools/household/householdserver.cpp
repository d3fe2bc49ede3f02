// SPDX-License-Identifier: MIT
#include "householdserver.h"

#include <QTimer>

namespace {

bool isLoopback(const QHostAddress &peer)
{
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    return peer.isLoopback() || (mapped && QHostAddress(v4).isLoopback());
}

} // namespace

HouseholdServer::HouseholdServer(SealIdentity identity, Faults faults, HttpLimits limits, QObject *parent)
    : QObject(parent),
      m_state(std::move(identity)),
      m_faults(std::move(faults)),
      m_api(m_state),
      m_control(m_state, m_faults, m_log, m_http),
      m_http([this](const HttpRequest &request, const HttpReply &reply) { handle(request, reply); }, limits)
{
}

void HouseholdServer::handle(const HttpRequest &request, const HttpReply &reply)
{
    // Controls answer at once, are neither faulted nor logged, and exist only for the machine itself.
    if (ControlApi::isControlPath(request.path)) {
        if (!isLoopback(request.peer))
            reply.send(HttpResponse::error(404, u"The computer has nothing at %1."_qs.arg(request.path)));
        else
            reply.send(m_control.serve(request));
        return;
    }

    const qint64 entry = m_log.begin(request);
    const Faults::Plan plan = m_faults.planFor(request.path, request.query);
    if (plan.silent)
        return;
    if (plan.held) {
        // Answered when a test releases the path; the event loop stays free meanwhile.
        m_faults.park(request.path, request.query, [this, request, reply, entry, plan] { answer(request, reply, entry, plan); });
        return;
    }
    if (plan.delayMs <= 0) {
        answer(request, reply, entry, plan);
        return;
    }
    // The event loop stays free: other requests are served while this one waits.
    QTimer::singleShot(plan.delayMs, this, [this, request, reply, entry, plan] { answer(request, reply, entry, plan); });
}

void HouseholdServer::answer(const HttpRequest &request, const HttpReply &reply, qint64 entry, const Faults::Plan &plan)
{
    HttpResponse response = plan.failure ? *plan.failure : m_api.serve(request);
    if (!plan.failure && plan.malformed)
        response = *plan.malformed;
    m_log.finish(entry, response.status);
    reply.send(response);
}
