// SPDX-License-Identifier: MIT
#include "httpexchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroTimer>

#include <algorithm>
#include <memory>

#include <QCoroNetworkReply>

namespace {

/** The most one turn of the interface thread copies out of a reply: about a millisecond's work. */
constexpr qint64 sliceBytes = 256 * 1024;
/** The most a Content-Length may make the reader set aside at once; a longer body still arrives, grown as it comes. */
constexpr qint64 mostReserved = 64 * 1024 * 1024;

/**
 * A body taken out of its reply as it arrives, a slice per turn of the
 * event loop. Read whole after the last piece, a large answer would be
 * copied (and its pages first touched) on the interface thread in one go;
 * and when the thread was kept away, the reply hands over megabytes at one
 * signal, so even what arrives together is taken a slice at a time.
 */
struct ArrivingBody {
    QByteArray bytes;
    bool turnAsked = false;
    bool over = false; // the exchange has ended: a turn asked before does nothing
};

/** Moves at most a slice of what has arrived into `body`, in one copy; true when more is waiting. */
bool takeSlice(QNetworkReply &reply, QByteArray &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return false;
    if (body.isEmpty()) {
        bool known = false;
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > available)
            body.reserve(qsizetype(std::min(length, mostReserved)) + bodyRoomBehind);
    }
    const qint64 count = std::min(available, sliceBytes);
    const qsizetype before = body.size();
    body.resize(before + qsizetype(count));
    const qint64 read = reply.read(body.data() + before, count);
    body.resize(before + qsizetype(std::max<qint64>(read, 0)));
    return read > 0 && reply.bytesAvailable() > 0;
}

/** Takes a slice, and asks for a later turn when more is waiting. */
void takeOnTurns(QNetworkReply *reply, const std::shared_ptr<ArrivingBody> &body)
{
    if (body->over)
        return;
    if (takeSlice(*reply, body->bytes) && !body->turnAsked) {
        body->turnAsked = true;
        QMetaObject::invokeMethod(
            reply,
            [reply, body] {
                body->turnAsked = false;
                takeOnTurns(reply, body);
            },
            Qt::QueuedConnection);
    }
}

} // namespace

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

    auto arriving = std::make_shared<ArrivingBody>();
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, arriving] { takeOnTurns(reply, arriving); });

    co_await qCoro(reply).waitForFinished();
    deadline.stop();
    QObject::disconnect(cancelled);
    arriving->over = true;
    // Deleted only after the rest of the body is taken: the reply holds it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> finished(reply, [](QNetworkReply *done) { done->deleteLater(); });
    QObject::disconnect(reply, &QIODevice::readyRead, reply, nullptr);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An exchange cut short (time-out or cancellation) after its headers came
    // is a failure too: its body is incomplete, and the reply is closed.
    if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
        answer.status = status.toInt();
        // What is left is taken a slice per turn too, so the screens draw between slices.
        while (takeSlice(*reply, arriving->bytes))
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        answer.body = std::move(arriving->bytes);
    } else {
        answer.transportError = reply->errorString();
    }
    co_return answer;
}
