// SPDX-License-Identifier: MIT
#pragma once

// The computer's answers served from memory: a network whose every reply is
// a body already held, handed over from the event loop as a reply from a
// socket would be. What the phone does with an answer is then measured
// without the computer's own work or the sockets' waiting.

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

class MemoryReply : public QNetworkReply
{
public:
    MemoryReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation, QByteArray body, QObject *parent)
        : QNetworkReply(parent), m_body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QMetaObject::invokeMethod(
            this,
            [this] {
                setFinished(true);
                Q_EMIT readyRead();
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 count = std::min(max, qint64(m_body.size()) - m_read);
        std::memcpy(data, m_body.constData() + m_read, std::size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

/** Answers each request by its path (query left out) with the body set for it; "{}" for any other. */
class MemoryNetwork : public QNetworkAccessManager
{
public:
    void answer(const QString &path, QByteArray body) { m_bodies.insert(path, std::move(body)); }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new MemoryReply(request, operation, m_bodies.value(request.url().path(), QByteArrayLiteral("{}")), this);
    }

private:
    QHash<QString, QByteArray> m_bodies;
};
