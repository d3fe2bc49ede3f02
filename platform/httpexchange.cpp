// SPDX-License-Identifier: MIT
#include "httpexchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

QCoro::Task<HttpAnswer> exchangeHttp(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method,
                                     std::optional<QByteArray> body, std::chrono::milliseconds limit, QPointer<Cancellation> cancellation)
{
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A plain GET goes the manager's usual way: as a custom verb it costs
    // the phone about twice the CPU of the same request, every watcher turn.
    QNetworkReply *reply = body ? network.sendCustomRequest(request, method, *body)
                                : (method == "GET" ? network.get(request) : network.sendCustomRequest(request, method));

    HttpAnswer answer;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, &answer] {
        answer.timedOut = true;
        reply->abort();
    });
    deadline.start(limit);
    QMetaObject::Connection cancelled;
    if (cancellation) {
        if (cancellation->isCancelled())
            reply->abort();
        else
            cancelled = QObject::connect(cancellation, &Cancellation::cancelled, reply, &QNetworkReply::abort);
    }

    co_await qCoro(reply).waitForFinished();
    deadline.stop();
    QObject::disconnect(cancelled);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An exchange cut short (time-out or cancellation) after its headers came
    // is a failure too: its body is incomplete, and the reply is closed.
    if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
    } else {
        answer.transportError = reply->errorString();
    }
    co_return answer;
}
