// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/error.h"
#include "platform/workerresult.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QtConcurrent>

#include <QCoroTask>

#include <optional>
#include <type_traits>

class QNetworkAccessManager;

namespace linkText {
inline const QString noAnswer = QStringLiteral("The computer did not answer.");
inline const QString timedOut = QStringLiteral("The request timed out.");
} // namespace linkText

/** One request to the computer, as its caller chooses it. */
struct ComputerRequest {
    QString door;                     // "http://host:4782"; "/" at either end ignored
    QString path;                     // begins with "/", may carry a query
    QString method = QStringLiteral("GET");
    std::optional<QJsonObject> body = std::nullopt; // none: no body
    QString mac;                      // empty: no cookie and no signature
    double timeout = 8;               // seconds, bounding the whole exchange
    std::optional<QString> action = std::nullopt; // none: the signing rule decides
    QStringList values = {};                      // signed with a caller-chosen action
};

/**
 * Below this many bytes (of answer) or characters (of what a call signs and
 * sends), the work is done where the call runs: handing it to a worker
 * costs the interface thread more than doing it.
 */
inline constexpr qsizetype workerThreshold = 64 * 1024;

/** An exchange that got an HTTP answer, its body not read yet. */
struct ComputerAnswer {
    int status = 0;
    QByteArray body;
};

/**
 * The network part of `callComputer`: signs, sends and waits. Fails only
 * when no HTTP answer came (the transport's error, or the time-out); the
 * status is not looked at. Signing and encoding a large body run on a worker.
 */
[[nodiscard]] QCoro::Task<Result<ComputerAnswer>> exchangeWithComputer(QNetworkAccessManager &network, ComputerRequest request,
                                                                       QPointer<Cancellation> cancellation = {});

/** What `callComputer` makes of an answer: its object, or the computer's refusal. */
Result<QJsonObject> readAnswer(const ComputerAnswer &answer);

/**
 * `callComputer`, with the answer parsed and handed to `read` on a worker:
 * a large answer is never parsed, read or freed on the interface thread.
 * `read` takes the answer object and must be safe to run on any thread.
 */
template<typename Read>
[[nodiscard]] QCoro::Task<Result<std::invoke_result_t<Read, const QJsonObject &>>>
callComputerReading(QNetworkAccessManager &network, ComputerRequest request, Read read, QPointer<Cancellation> cancellation = {})
{
    using Value = std::invoke_result_t<Read, const QJsonObject &>;
    auto exchanged = co_await exchangeWithComputer(network, std::move(request), cancellation);
    if (!exchanged)
        co_return exchanged.error();
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto readOnWorker = [answer = std::move(exchanged).value(), read = std::move(read)]() -> Result<Value> {
        const Result<QJsonObject> object = readAnswer(answer);
        if (!object)
            return object.error();
        return read(object.value());
    };
    auto reading = workerResult(QtConcurrent::run(std::move(readOnWorker)));
    co_return co_await reading;
}

/**
 * The one signed HTTP exchange with the computer. Gives the answer object (a
 * bare list comes wrapped as "results") or fails with the computer's "error"
 * text, "The computer did not answer.", the signing error or the transport's
 * own error. Cancelling aborts the request and ends the call with the
 * transport's cancellation error.
 */
[[nodiscard]] QCoro::Task<Result<QJsonObject>> callComputer(QNetworkAccessManager &network, ComputerRequest request,
                                                             QPointer<Cancellation> cancellation = {});

/** The query text that carries a signature on a request without a body. */
QString signatureQuery(const QString &nonce, const QString &signature, const QString &publicKey);
