// SPDX-License-Identifier: MIT
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that records each request exactly as it
// arrived (header order included) and answers with a scripted reply, for
// checking the wire form the phone writes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

// One parsed request, filled by serve only once its whole head and Content-Length body have
// arrived.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // The first header whose name matches in any case wins; a missing header gives an empty
        // value, so hasHeader is what tells it apart from a header sent empty.
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

struct ScriptedReply {
    int status = 200;
    QByteArray body = "{}";
    // The request is still recorded, but no answer is written and the connection is left open.
    bool silent = false; // never answer
};

class LoopbackHttp : public QObject
{
public:
    LoopbackHttp()
    {
        // Port 0 lets the system pick a free port; door() reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each socket is parented to the server object so it goes with it; its partial
                // input is kept in m_buffers under the socket's pointer.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString door() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    ScriptedReply reply;
    QList<RecordedRequest> requests;

private:
    void serve(QTcpSocket *socket)
    {
        // Runs on every readyRead: bytes pile up per socket, and serve returns early until both
        // the head and the body are complete.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting on '\n' and trimming each part also drops the '\r' of every line.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        RecordedRequest request;
        // A request line such as "GET /a?b=1 HTTP/1.1" gives method "GET" and target "/a?b=1".
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        // Starts at 1 to skip the request line; lines without a colon are ignored.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // For a head ending at offset 100 with Content-Length 5, the buffer must hold at least 109
        // bytes before the request counts.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        // Bytes past this request stay in the buffer for a later request on the same socket.
        buffer.remove(0, headEnd + 4 + length);
        requests.append(request);
        if (reply.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        socket->write(out);
        // Each answer closes the connection, as its Connection: close header says.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
