// SPDX-License-Identifier: MIT
// What `callComputer` adds to an exchange (signing, headers, the whole-call
// deadline, reading the answer) against the cheapest possible exchange: the
// same request sent bare through QNetworkAccessManager to the same loopback
// server. Each iteration runs one of each, alternating, so a busy machine
// slows both alike; the ratio of their medians is the result. The unsigned
// calls split what signing costs from what the exchange itself adds.
//
// Each iteration also makes one bare ECDSA signature straight on OpenSSL
// (sign_us): what no signed call can avoid. ratio_to_bare_and_signature
// holds the call against the bare request plus that signature, so what is
// left beside the crypto shows even where the signature alone takes a large
// share of the bare request (sign_share) on a slow processor.

#include "measures.h"
#include "barecrypto.h"
#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "link/callcomputer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <algorithm>
#include <optional>
#include <memory>
#include <vector>

namespace {

const QString mac = u"3e:91:07:c4:5b:d2"_qs;

/** A list of a dozen games: about the size of a typical answer. */
QByteArray typicalAnswer()
{
    QByteArray rows;
    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            rows += ',';
        rows += R"({"id":")" + QByteArray::number(i) + R"(","name":"Game )" + QByteArray::number(i) + R"(","players":4,"open":true})";
    }
    return R"({"results":[)" + rows + "]}";
}

/**
 * Answers every request on 127.0.0.1 with the same 200 answer and keeps the
 * connection open, so both sides reuse one connection and the comparison is
 * not swamped by TCP set-up.
 */
class AnsweringServer : public QObject
{
public:
    explicit AnsweringServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The buffer lives with the connection's slots, so nothing of the server is touched when a socket goes.
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] { serve(*socket, *pending); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString door() const { return u"http://127.0.0.1:%1"_qs.arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket &socket, QByteArray &buffer)
    {
        buffer += socket.readAll();
        while (true) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const qsizetype total = headEnd + 4 + contentLength(buffer.left(headEnd));
            if (buffer.size() < total)
                return;
            buffer.remove(0, total);
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(m_answer.size()) + "\r\n\r\n"
                          + m_answer);
        }
    }

    static qsizetype contentLength(const QByteArray &head)
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return 0;
    }

    QByteArray m_answer;
    QTcpServer m_server; // after the answer: its sockets go before the answer does
};

/**
 * The baseline: the same method and body sent plainly, nothing added, the
 * answer read whole. A POST is held against a bare POST: sending a body
 * costs Qt more than a GET before the phone adds anything.
 */
QCoro::Task<QByteArray> bareExchange(QNetworkAccessManager &network, QUrl url, std::optional<QByteArray> body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = body ? network.post(request, *body) : network.get(request);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    co_return reply->readAll();
}

/** One fixture per benchmark: the server, the app's one client and a device key in the slot. */
struct Loopback {
    Loopback() : server(typicalAnswer())
    {
        const DeviceKeyTexts texts = makeDeviceKey().value();
        Pocket pocket;
        pocket.devicePrivate = texts.devicePrivate;
        pocket.devicePublic = texts.devicePublic;
        installDeviceKey(pocket);
    }
    ~Loopback() { deviceKeySlot().write(std::nullopt); }

    AnsweringServer server;
    QNetworkAccessManager network;
};

/** Runs `request` against its bare baseline, alternating; reports both medians and their ratio. */
void measureAgainstBare(benchmark::State &state, const ComputerRequest &shape)
{
    Loopback loopback;
    if (!deviceKeySlot().read()) {
        state.SkipWithError("no device key: the calls would go unsigned");
        return;
    }
    ComputerRequest request = shape;
    request.door = loopback.server.door();
    const QUrl bareUrl(loopback.server.door() + shape.path);
    std::optional<QByteArray> bareBody;
    if (shape.body)
        bareBody = QJsonDocument(*shape.body).toJson(QJsonDocument::Compact);

    // The first exchanges open the connection and warm Qt's caches; neither side pays for that below.
    for (int i = 0; i < 20; ++i) {
        QCoro::waitFor(bareExchange(loopback.network, bareUrl, bareBody));
        if (!QCoro::waitFor(callComputer(loopback.network, request)).ok()) {
            state.SkipWithError("callComputer failed against the loopback server");
            return;
        }
    }

    const std::optional<DeviceKey> key = deviceKeySlot().read();
    // A text the size of what the calls sign: "orbin1", an action, a nonce, the mac and a value.
    const QByteArray signedText = "orbin1\nnotes\n1765000000-0123456789abcdef\n" + mac.toUtf8() + "\nBought milk and bread";
    std::vector<double> bare;
    std::vector<double> call;
    std::vector<double> signature;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const bool signedBare = bareSign(key->privateKey.get(), signedText);
        signature.push_back(double(clock.nsecsElapsed()) / 1e9);

        clock.start();
        const QByteArray plain = QCoro::waitFor(bareExchange(loopback.network, bareUrl, bareBody));
        bare.push_back(double(clock.nsecsElapsed()) / 1e9);

        clock.start();
        const auto answer = QCoro::waitFor(callComputer(loopback.network, request));
        const double callSeconds = double(clock.nsecsElapsed()) / 1e9;
        call.push_back(callSeconds);
        state.SetIterationTime(callSeconds);
        if (plain.isEmpty() || !answer.ok() || !signedBare) {
            state.SkipWithError("an exchange failed");
            return;
        }
    }
    const double bareMedian = median(bare);
    const double callMedian = median(call);
    state.counters["bare_us"] = bareMedian * 1e6;
    state.counters["call_us"] = callMedian * 1e6;
    state.counters["ratio_to_bare"] = callMedian / bareMedian;
    const double signMedian = median(signature);
    state.counters["sign_us"] = signMedian * 1e6;
    state.counters["sign_share"] = signMedian / bareMedian;
    state.counters["ratio_to_bare_and_signature"] = callMedian / (bareMedian + signMedian);
}

/** A note: a POST that the signing rule signs as "notes". */
void BM_SignedPost(benchmark::State &state)
{
    measureAgainstBare(state, {.path = u"/api/notes"_qs,
                                  .method = u"POST"_qs,
                                  .body = QJsonObject{{u"mac"_qs, mac}, {u"text"_qs, u"Bought milk and bread"_qs}},
                                  .mac = mac,
                                  .timeout = 8});
}
BENCHMARK(BM_SignedPost)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

/** The shares list: a GET whose caller names the action, so the signature rides in the query. */
void BM_SignedGet(benchmark::State &state)
{
    measureAgainstBare(state, {.path = u"/api/shares?mac="_qs + QString::fromLatin1(QUrl::toPercentEncoding(mac)),
                                  .mac = mac,
                                  .timeout = 20,
                                  .action = u"shares"_qs,
                                  .values = {u"shares"_qs}});
}
BENCHMARK(BM_SignedGet)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Without a mac nothing is signed: these two split the overhead into signing and the rest.
void BM_UnsignedPost(benchmark::State &state)
{
    measureAgainstBare(state, {.path = u"/api/notes"_qs,
                                  .method = u"POST"_qs,
                                  .body = QJsonObject{{u"mac"_qs, mac}, {u"text"_qs, u"Bought milk and bread"_qs}},
                                  .timeout = 8});
}
BENCHMARK(BM_UnsignedPost)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UnsignedGet(benchmark::State &state)
{
    measureAgainstBare(state, {.path = u"/api/games"_qs, .timeout = 20});
}
BENCHMARK(BM_UnsignedGet)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv,
                           "ratio_to_bare <= 1.2 for the signed calls (a GET against a bare GET, a POST against a bare POST); "
                           "ratio_to_bare_and_signature beside, for when sign_share alone is above 0.2");
}
