// SPDX-License-Identifier: MIT
#pragma once

// One HTTP/1.1 request as it arrived and one answer to it.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query, exactly as sent
    QString path;      // percent-decoded, without the query
    QList<QPair<QString, QString>> query; // percent-decoded (so %26, %3D, %2B give "&", "=", "+"); a bare "+" stays "+"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    QByteArray header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers)
            if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }

    /** The first value of a query item, or none. */
    std::optional<QString> queryItem(QStringView name) const
    {
        for (const auto &[key, value] : query)
            if (key == name)
                return value;
        return std::nullopt;
    }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // beyond type, length and connection

    static HttpResponse json(int status, const QJsonObject &object)
    {
        return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
    }
    static HttpResponse error(int status, const QString &text) { return json(status, QJsonObject{{QStringLiteral("error"), text}}); }
};
