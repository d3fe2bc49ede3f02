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
#include <QTimer>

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

/**
 * What one peer may hold of the server. Time is counted only while the server
 * waits for the peer; a request the server itself holds back (a delay, a
 * silent path) keeps its connection however long it waits.
 */
struct HttpLimits {
    int idleMs = 30000;       // between requests, and for a peer to take an answer
    int requestMs = 60000;    // from a request's first byte to its last
    int maxConnections = 128; // served at once; more wait to be accepted
    int acceptPauseMs = 250;  // no new connection is taken for this long after accepting failed
};

class HttpServer : public QObject
{
public:
    using Handler = std::function<void(const HttpRequest &, const HttpReply &)>;

    explicit HttpServer(Handler handler, HttpLimits limits = {}, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    int openConnections() const { return m_open; }
    /** The most connections served at once since the server started. */
    int mostConnections() const { return m_most; }
    /** How often accepting a connection failed (descriptors or memory ran out). */
    int acceptFailures() const { return m_acceptFailures; }

private:
    void accept();
    void acceptFailed(QAbstractSocket::SocketError error);
    void closed();
    /** Takes new connections only below the cap and outside a pause after a failed accept. */
    void updateAccepting();

    QTcpServer m_server;
    Handler m_handler;
    HttpLimits m_limits;
    QTimer m_acceptPause;
    int m_open = 0;
    int m_most = 0;
    int m_acceptFailures = 0;
    bool m_acceptFailing = false; // since the last connection accepted
};
