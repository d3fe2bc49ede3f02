// SPDX-License-Identifier: MIT
#pragma once

// A small HTTP/1.1 server on QTcpServer.
//
// Why not QHttpServer: in Qt 6.4 a route answers within its own call, or from
// a pool thread through a QFuture. A delayed answer would then hold a worker
// thread for the whole delay and a request that is never answered would hold
// one for ever; and the exact moment an answer leaves, which the request log
// records, is not visible from outside. Here a request is handed on with a
// reply handle that may answer at once, after a timer, or never, all on the
// event loop.

#include "httpmessage.h"

#include <QPointer>
#include <QTcpServer>

#include <functional>

class HttpConnection;

/** Answers one request, once; harmless when the peer has gone away. */
class HttpReply
{
public:
    HttpReply() = default;
    HttpReply(QPointer<HttpConnection> connection, quint64 exchange) : m_connection(std::move(connection)), m_exchange(exchange) {}
    void send(const HttpResponse &response) const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_exchange = 0;
};

class HttpServer : public QObject
{
public:
    using Handler = std::function<void(const HttpRequest &, const HttpReply &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept();

    QTcpServer m_server;
    Handler m_handler;
};
