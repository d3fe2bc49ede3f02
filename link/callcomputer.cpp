// SPDX-License-Identifier: MIT
#include "callcomputer.h"

#include "link/answerjson.h"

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

namespace {

/** The path with its signature, and the body as sent. */
struct PreparedCall {
    QString path;
    std::optional<QByteArray> payload;
};

/** Steps 1–5 and the body: signing and encoding, the CPU part of a call. */
Result<PreparedCall> prepareCall(ComputerRequest call, const std::optional<DeviceKey> &key)
{
    PreparedCall prepared{call.path, std::nullopt};
    std::optional<SigningChoice> signing;
    if (call.action)
        signing = SigningChoice{*call.action, call.values};
    else
        signing = signingRule(call.path, call.method, call.body);
    if (signing && key && !call.mac.isEmpty()) {
        auto signature = signRequest(signing->action, call.mac, signing->values, *key);
        if (!signature)
            return signature.error();
        if (call.body) {
            call.body->insert(u"nonce"_qs, signature->nonce);
            call.body->insert(u"sig"_qs, signature->signature);
            call.body->insert(u"public"_qs, signature->publicKey);
        } else {
            prepared.path += (prepared.path.contains(u'?') ? u'&' : u'?') + signatureQuery(signature->nonce, signature->signature, signature->publicKey);
        }
    }
    if (call.body)
        prepared.payload = QJsonDocument(*call.body).toJson(QJsonDocument::Compact);
    return prepared;
}

/** The texts a call signs and sends, in characters: what its CPU work grows with. */
qsizetype callWeight(const ComputerRequest &call)
{
    qsizetype weight = 0;
    for (const QString &value : call.values)
        weight += value.size();
    if (call.body)
        for (auto it = call.body->begin(); it != call.body->end(); ++it)
            weight += it.value().isString() ? it.value().toString().size() : 0;
    return weight;
}

} // namespace

QCoro::Task<Result<ComputerAnswer>> exchangeWithComputer(QNetworkAccessManager &network, ComputerRequest call, QPointer<Cancellation> cancellation)
{
    // 1–5: the signature when there is a key and a mac, and the body. A
    // file's box can be megabytes to hash and encode: then both happen on a
    // worker. A note or a key request takes less than handing it over would.
    std::optional<DeviceKey> key = deviceKeySlot().read();
    Result<PreparedCall> prepared = PreparedCall{call.path, std::nullopt};
    if (callWeight(call) > workerThreshold) {
        auto prepareOnWorker = [call, key = std::move(key)] { return prepareCall(call, key); };
        auto preparing = workerResult(QtConcurrent::run(std::move(prepareOnWorker)));
        prepared = co_await preparing;
    } else {
        prepared = prepareCall(call, key);
    }
    if (!prepared)
        co_return prepared.error();

    // 6–9: the request itself.
    const QUrl url(trimmedDoor(call.door) + prepared->path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return OrbinError{linkText::noAnswer};
    const QNetworkRequest request = makeRequest(url, call);

    // 10: sent once, bounded by the caller's time-out as a whole.
    const HttpAnswer http = co_await exchangeHttp(network, request, call.method.toLatin1(), std::move(prepared->payload),
                                                  std::chrono::milliseconds(qint64(call.timeout * 1000)), cancellation);
    if (!http.status) {
        if (http.timedOut)
            co_return PlatformError{linkText::timedOut};
        co_return PlatformError{http.transportError};
    }
    co_return ComputerAnswer{*http.status, http.body};
}

Result<QJsonObject> readAnswer(const ComputerAnswer &http)
{
    QJsonObject answer = answerObject(http.body);
    if (http.status >= 200 && http.status <= 299)
        return answer;
    const QJsonValue error = answer.value(u"error");
    if (error.isString() && !error.toString().isEmpty())
        return OrbinError{error.toString()};
    return OrbinError{linkText::noAnswer};
}

Result<AnswerJson> parseAnswer(ComputerAnswer http)
{
    // A refusal is a short text: the JSON reader finds its "error".
    if (http.status < 200 || http.status > 299)
        return readAnswer(http).error();
    return AnswerJson::parse(std::move(http.body));
}

QCoro::Task<Result<QJsonObject>> callComputer(QNetworkAccessManager &network, ComputerRequest call, QPointer<Cancellation> cancellation)
{
    auto exchanged = co_await exchangeWithComputer(network, std::move(call), cancellation);
    if (!exchanged)
        co_return exchanged.error();
    // A short answer is read at once: parsing it costs less than a worker's turn.
    if (exchanged->body.size() <= workerThreshold)
        co_return readAnswer(*exchanged);
    auto readOnWorker = [answer = std::move(exchanged).value()] { return readAnswer(answer); };
    auto reading = workerResult(QtConcurrent::run(std::move(readOnWorker)));
    auto answer = co_await reading;
    co_return answer;
}
