// SPDX-License-Identifier: MIT
#include "httpexchange.h"

#include "platform/workerresult.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroTimer>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <memory>
#include <optional>

#include <unistd.h>

#include <QCoroNetworkReply>

namespace {

/** The most one turn of the interface thread copies out of a reply: well under a millisecond's work into touched memory. */
constexpr qint64 sliceBytes = 256 * 1024;
/**
 * A body longer than this is read into room made on a worker: below it, the
 * pages a body first touches cost the interface thread well under a
 * millisecond even on a virtual machine.
 */
constexpr qint64 shortestRoomed = 64 * 1024;
/** The most a Content-Length may make the reader set aside at once; a longer body still arrives, grown as it comes. */
constexpr qint64 mostReserved = 64 * 1024 * 1024;

/**
 * A body taken out of its reply as it arrives, a slice per turn of the
 * event loop. Read whole after the last piece, a large answer would be
 * copied (and its pages first touched) on the interface thread in one go;
 * and when the thread was kept away, the reply hands over megabytes at one
 * signal, so even what arrives together is taken a slice at a time.
 *
 * A body longer than `shortestRoomed` is copied into room made for it on a
 * worker first, every page of it already touched: the first write to a
 * fresh page is a page fault, and a slice's worth of them cost the
 * interface thread far more than the copy itself (a few milliseconds a
 * slice on a virtual machine). Until the room is there, what arrives waits
 * in the reply.
 */
struct ArrivingBody {
    QByteArray bytes;
    std::optional<QFuture<QByteArray>> room; // being made on a worker
    bool roomAsked = false;
    bool turnAsked = false;
    bool over = false; // the exchange has ended: a turn asked before does nothing

    /** Moves the room in once the worker has made it; nothing if it was taken already. */
    void takeRoom()
    {
        if (room && room->isFinished()) {
            bytes = room->takeResult();
            room.reset();
        }
    }
};

/** `size` bytes of memory, every page written once, held by an empty array: made on a worker. */
QByteArray touchedRoom(qsizetype size)
{
    QByteArray room(size, Qt::Uninitialized);
    const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    for (qsizetype at = 0; at < size; at += page)
        room.data()[at] = 0;
    room.resize(0); // the length goes, the memory stays
    return room;
}

/** The room a body should be read into: its whole announced length when that is long. */
std::optional<qsizetype> roomWanted(QNetworkReply &reply)
{
    bool known = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || length <= shortestRoomed)
        return std::nullopt;
    return qsizetype(std::min(length, mostReserved)) + bodyRoomBehind;
}

/** Moves at most a slice of what has arrived into `body`, in one copy; true when more is waiting. */
bool takeSlice(QNetworkReply &reply, QByteArray &body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return false;
    const qint64 count = std::min(available, sliceBytes);
    const qsizetype before = body.size();
    body.resize(before + qsizetype(count));
    const qint64 read = reply.read(body.data() + before, count);
    body.resize(before + qsizetype(std::max<qint64>(read, 0)));
    return read > 0 && reply.bytesAvailable() > 0;
}

void takeOnTurns(QNetworkReply *reply, const std::shared_ptr<ArrivingBody> &body);

/** Has the room for a long body made on a worker, and goes on taking slices once it is there. */
void askForRoom(QNetworkReply *reply, const std::shared_ptr<ArrivingBody> &body, qsizetype size)
{
    body->roomAsked = true;
    body->room = QtConcurrent::run(touchedRoom, size);
    // The watcher goes with the reply: a reply deleted first hears nothing.
    auto *watcher = new QFutureWatcher<QByteArray>(reply);
    QObject::connect(watcher, &QFutureWatcherBase::finished, reply, [reply, body, watcher] {
        watcher->deleteLater();
        body->takeRoom();
        takeOnTurns(reply, body);
    });
    watcher->setFuture(*body->room);
}

/** Takes a slice, and asks for a later turn when more is waiting. */
void takeOnTurns(QNetworkReply *reply, const std::shared_ptr<ArrivingBody> &body)
{
    if (body->over || body->room)
        return;
    if (!body->roomAsked && body->bytes.isEmpty()) {
        if (const std::optional<qsizetype> size = roomWanted(*reply)) {
            askForRoom(reply, body, *size);
            return;
        }
    }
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
        if (arriving->room) {
            // The body came in before its room was made: it is the slices' home still.
            arriving->bytes = co_await workerResult(*std::exchange(arriving->room, std::nullopt));
        }
        // What is left is taken a slice per turn too, so the screens draw between slices.
        while (takeSlice(*reply, arriving->bytes))
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        answer.body = std::move(arriving->bytes);
    } else {
        answer.transportError = reply->errorString();
    }
    co_return answer;
}
