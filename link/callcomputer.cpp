// SPDX-License-Identifier: MIT
#include "callcomputer.h"

#include "home/devicekey.h"
#include "keys/requestsignature.h"
#include "link/signingrule.h"
#include "link/urlescape.h"
#include "platform/httpexchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

/** The object a caller sees: an object as sent, a list wrapped as "results", anything else empty. */
QJsonObject answerObject(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return QJsonObject{{u"results"_qs, document.array()}};
    return {};
}

QNetworkRequest makeRequest(const QUrl &url, const ComputerRequest &call)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!call.mac.isEmpty())
        request.setRawHeader("Cookie", "ngmac=" + call.mac.toUtf8());
    if (call.body)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

} // namespace

QString signatureQuery(const QString &nonce, const QString &signature, const QString &publicKey)
{
    return u"nonce="_qs + escapeQuery(nonce) + u"&sig="_qs + escapeQuery(signature) + u"&public="_qs + escapeQuery(publicKey);
}

QCoro::Task<Result<QJsonObject>> callComputer(QNetworkAccessManager &network, ComputerRequest call, QPointer<Cancellation> cancellation)
{
    // 1–5: the address, and the signature when there is a key and a mac.
    const QString address = trimmedDoor(call.door);
    QString path = call.path;
    std::optional<SigningChoice> signing;
    if (call.action)
        signing = SigningChoice{*call.action, call.values};
    else
        signing = signingRule(call.path, call.method, call.body);
    const std::optional<DeviceKey> key = deviceKeySlot().read();
    if (signing && key && !call.mac.isEmpty()) {
        auto signature = signRequest(signing->action, call.mac, signing->values, *key);
        if (!signature)
            co_return signature.error();
        if (call.body) {
            call.body->insert(u"nonce"_qs, signature->nonce);
            call.body->insert(u"sig"_qs, signature->signature);
            call.body->insert(u"public"_qs, signature->publicKey);
        } else {
            path += (path.contains(u'?') ? u'&' : u'?') + signatureQuery(signature->nonce, signature->signature, signature->publicKey);
        }
    }

    // 6–9: the request itself.
    const QUrl url(address + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return OrbinError{linkText::noAnswer};
    const QNetworkRequest request = makeRequest(url, call);
    std::optional<QByteArray> payload;
    if (call.body)
        payload = QJsonDocument(*call.body).toJson(QJsonDocument::Compact);

    // 10: sent once, bounded by the caller's time-out as a whole.
    const HttpAnswer http = co_await exchangeHttp(network, request, call.method.toLatin1(), payload, std::chrono::milliseconds(qint64(call.timeout * 1000)),
                                                  cancellation);
    if (!http.status) {
        if (http.timedOut)
            co_return PlatformError{linkText::timedOut};
        co_return PlatformError{http.transportError};
    }
    const QJsonObject answer = answerObject(http.body);
    const int code = *http.status;
    if (code >= 200 && code <= 299)
        co_return answer;
    const QJsonValue error = answer.value(u"error");
    if (error.isString() && !error.toString().isEmpty())
        co_return OrbinError{error.toString()};
    co_return OrbinError{linkText::noAnswer};
}
