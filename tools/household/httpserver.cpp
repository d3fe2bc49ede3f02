// SPDX-License-Identifier: MIT
#include "httpserver.h"

#include <QTcpSocket>

#include <cstdio>

namespace {

constexpr qsizetype headLimit = 64 * 1024;
constexpr qsizetype bodyLimit = 64 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QList<QPair<QString, QString>> splitQuery(QByteArrayView query)
{
    QList<QPair<QString, QString>> items;
    for (QByteArrayView item : query.toByteArray().split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const QByteArrayView key = equals < 0 ? item : item.first(equals);
        const QByteArrayView value = equals < 0 ? QByteArrayView() : item.sliced(equals + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key.toByteArray())),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()))});
    }
    return items;
}

} // namespace

/**
 * One client connection: reads requests one at a time and answers them in
 * order. While it waits for its peer (for a next request, for the rest of
 * one, or for the peer to take an answer) a timer runs; a peer that is too
 * slow is let go.
 */
class HttpConnection : public QObject
{
public:
    HttpConnection(QTcpSocket *socket, const HttpServer::Handler &handler, const HttpLimits &limits, QObject *parent)
        : QObject(parent), m_socket(socket), m_handler(handler), m_limits(limits)
    {
        socket->setParent(this);
        // Bytes the server is not ready for stay with the peer, not in memory here.
        socket->setReadBufferSize(readChunk);
        m_wait.setSingleShot(true);
        connect(&m_wait, &QTimer::timeout, this, &HttpConnection::waitedTooLong);
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
        connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::tookAnswer);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        waitFor(Waiting::Request);
        readMore();
    }

    void answer(quint64 exchange, const HttpResponse &response)
    {
        if (exchange != m_pending)
            return;
        m_pending = 0;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (!m_headOnly)
            out += response.body;
        m_socket->write(out);
        if (!m_keepAlive) {
            // A peer that never takes the answer would keep the socket closing for ever.
            waitFor(Waiting::Close);
            m_socket->disconnectFromHost();
            return;
        }
        waitFor(Waiting::Request);
        // A client may have sent its next request while this one waited.
        readMore();
    }

private:
    enum class Waiting { Nothing, Request, RestOfRequest, Close };

    static constexpr qint64 readChunk = 256 * 1024;

    void waitFor(Waiting what)
    {
        m_waiting = what;
        switch (what) {
        case Waiting::Nothing:
            m_wait.stop();
            break;
        case Waiting::RestOfRequest:
            m_wait.start(m_limits.requestMs);
            break;
        case Waiting::Request:
        case Waiting::Close:
            m_wait.start(m_limits.idleMs);
            break;
        }
    }

    /** A peer taking its answer is not idle: its time starts again with every part it takes. */
    void tookAnswer()
    {
        if (m_waiting == Waiting::Request || m_waiting == Waiting::Close)
            m_wait.start(m_limits.idleMs);
    }

    void waitedTooLong()
    {
        switch (m_waiting) {
        case Waiting::Nothing:
            return;
        case Waiting::RestOfRequest:
            refuse(408, u"The request took too long to arrive."_qs);
            return;
        case Waiting::Request:
            // Idle between requests: nothing to say; an answer it never took is dropped.
            m_closing = true;
            if (m_socket->bytesToWrite() > 0) {
                m_socket->abort();
                deleteLater();
                return;
            }
            waitFor(Waiting::Close);
            m_socket->disconnectFromHost();
            return;
        case Waiting::Close:
            m_socket->abort();
            deleteLater();
            return;
        }
    }

    void readMore()
    {
        // One exchange at a time keeps answers in the order of the requests;
        // until its answer is out, what else the peer sends waits unread.
        if (m_pending != 0 || m_closing)
            return;
        m_buffer += m_socket->readAll();
        if (m_buffer.isEmpty())
            return;
        if (m_waiting == Waiting::Request)
            waitFor(Waiting::RestOfRequest);
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_buffer.size() > headLimit)
                refuse(400, u"The request head is too long."_qs);
            return;
        }
        HttpRequest request;
        qsizetype length = 0;
        if (!readHead(m_buffer.first(headEnd), request, length))
            return;
        if (length > bodyLimit) {
            refuse(413, u"The request body is too large."_qs);
            return;
        }
        if (m_buffer.size() < headEnd + 4 + length)
            return;
        request.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);
        request.peer = m_socket->peerAddress();
        m_pending = ++m_exchanges;
        waitFor(Waiting::Nothing);
        m_handler(request, HttpReply(this, m_pending));
    }

    bool readHead(const QByteArray &head, HttpRequest &request, qsizetype &length)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
            refuse(400, u"The request line is not HTTP/1.1."_qs);
            return false;
        }
        request.method = first[0];
        request.target = first[1];
        const qsizetype question = request.target.indexOf('?');
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.target.first(question < 0 ? request.target.size() : question)));
        if (question >= 0)
            request.query = splitQuery(QByteArrayView(request.target).sliced(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].first(colon).trimmed(), lines[i].sliced(colon + 1).trimmed()});
        }
        if (!request.header("Transfer-Encoding").isEmpty()) {
            refuse(501, u"Chunked request bodies are not accepted; send a Content-Length."_qs);
            return false;
        }
        bool numeric = true;
        const QByteArray lengthText = request.header("Content-Length");
        length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&numeric);
        if (!numeric || length < 0) {
            refuse(400, u"The Content-Length is not a number."_qs);
            return false;
        }
        const QByteArray connection = request.header("Connection").toLower();
        m_keepAlive = first[2] == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
        m_headOnly = request.method == "HEAD";
        return true;
    }

    /** Answers a request that cannot be read and closes, since the stream is out of step. */
    void refuse(int status, const QString &text)
    {
        m_closing = true;
        m_keepAlive = false;
        m_headOnly = false;
        m_pending = ++m_exchanges;
        answer(m_pending, HttpResponse::error(status, text));
    }

    QTcpSocket *m_socket;
    const HttpServer::Handler &m_handler;
    const HttpLimits &m_limits;
    QByteArray m_buffer;
    QTimer m_wait;
    Waiting m_waiting = Waiting::Nothing;
    quint64 m_exchanges = 0;
    quint64 m_pending = 0; // the exchange waiting for its answer; 0 when none
    bool m_keepAlive = true;
    bool m_headOnly = false;
    bool m_closing = false;
};

void HttpReply::send(const HttpResponse &response) const
{
    if (m_connection)
        m_connection->answer(m_exchange, response);
}

HttpServer::HttpServer(Handler handler, HttpLimits limits, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits)
{
    // At most one accepted connection waits inside Qt while the cap holds.
    m_server.setMaxPendingConnections(1);
    m_acceptPause.setSingleShot(true);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
    connect(&m_server, &QTcpServer::acceptError, this, &HttpServer::acceptFailed);
    connect(&m_acceptPause, &QTimer::timeout, this, &HttpServer::updateAccepting);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void HttpServer::accept()
{
    while (m_open < m_limits.maxConnections && !m_acceptPause.isActive()) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        auto *connection = new HttpConnection(socket, m_handler, m_limits, this);
        m_acceptFailing = false;
        ++m_open;
        m_most = qMax(m_most, m_open);
        connect(connection, &QObject::destroyed, this, &HttpServer::closed);
    }
    updateAccepting();
}

void HttpServer::acceptFailed(QAbstractSocket::SocketError)
{
    // Out of descriptors (or another resource): the waiting connection stays
    // queued and would fail again at once. Qt stops accepting after such an
    // error and never starts again by itself; try again after a pause.
    ++m_acceptFailures;
    if (!std::exchange(m_acceptFailing, true))
        std::fprintf(stderr, "orbin-household: cannot accept a connection (%s); trying again shortly\n", qPrintable(m_server.errorString()));
    m_acceptPause.start(m_limits.acceptPauseMs);
    updateAccepting();
}

void HttpServer::closed()
{
    --m_open;
    // A connection accepted while the cap held may be waiting inside Qt.
    accept();
}

void HttpServer::updateAccepting()
{
    if (m_open < m_limits.maxConnections && !m_acceptPause.isActive())
        m_server.resumeAccepting();
    else
        m_server.pauseAccepting();
}
