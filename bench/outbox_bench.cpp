// SPDX-License-Identifier: MIT
// One pass of 200 waiting messages to 5 members through the outbox gate,
// first against the reference household computer on loopback, then with the
// same computer's answers served from memory, against the bare crypto that
// every message needs. All measured in the same run, each iteration running
// one of each so a busy machine slows all of them alike; medians reported.
//
//   pass_ms           the pass against the computer, waiting included.
//   own_us_per_item   the phone's own work per message: the key request
//                     built and signed, its answer read, the key check, the
//                     two seals on the worker, the message's JSON and its
//                     signature. The same pass as above with the computer's
//                     answers (the members' confirmed keys, "ok" to each
//                     send) handed over in memory instead of over sockets.
//                     Processor time of the whole process, the sealing
//                     worker included.
//   bare_read_keys_us two seals and one ECDSA signature called straight on
//                     OpenSSL, with the member's and the phone's keys read
//                     beforehand, as the phone reads each key text once per
//                     pass: each seal makes a one-time P-256 key, agrees,
//                     derives with HKDF and encrypts with AES-GCM.
//   ratio_to_read_keys own_us_per_item against it: how much the phone adds
//                     to the crypto it cannot avoid. Goal: at most 1.5.
//   bare_us, ratio_to_bare  the same bare work reading both DER key texts
//                     for every message, and own_us_per_item against it:
//                     shown beside, it flatters the phone (the key reading
//                     the baseline repeats is work the phone does not do).

#include "measures.h"
#include "memorynetwork.h"
#include "barecrypto.h"
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "outbox/keeponphone.h"
#include "outbox/outboxgate.h"
#include "outbox/personkeys.h"
#include "platform/base64.h"
#include "platform/openssl.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");
// Four members of the household and this phone's own member name.
const QStringList members = {u"Ann"_qs, u"Ben"_qs, u"Cleo"_qs, u"Dev"_qs, u"Eve"_qs};
constexpr int itemCount = 200;

QString messageText(int i)
{
    return u"Message %1: the bins go out tonight, the plumber comes on Thursday at ten, and dinner is at seven. "
           "Can someone water the tomatoes?"_qs.arg(i);
}

Pocket withWaitingMessages(Pocket pocket)
{
    for (int i = 0; i < itemCount; ++i)
        pocket.outbox.append({.id = newItemId(), .kind = outKind::message, .to = members[i % members.size()], .text = messageText(i)});
    return pocket;
}

/** What the computer answers a pass, from memory: each member's confirmed key, and "ok" to every send. */
class AnsweringNetwork : public QNetworkAccessManager
{
public:
    explicit AnsweringNetwork(PersonKeys keys) : m_keys(std::move(keys)) {}

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *) override
    {
        QByteArray body = R"({"ok":"yes"})";
        if (request.url().path() == u"/api/person-key") {
            const QString name = QUrlQuery(request.url()).queryItemValue(u"name"_qs, QUrl::FullyDecoded);
            body = QJsonDocument(QJsonObject{{u"public"_qs, m_keys.value(personKeyName(name))}}).toJson(QJsonDocument::Compact);
        }
        return new MemoryReply(request, operation, std::move(body), this);
    }

private:
    PersonKeys m_keys;
};

/** The bare crypto of every message, in processor seconds per message; each key read per seal, or read once beforehand. */
double bareSecondsPerMessage(const QList<QByteArray> &memberKeys, const QByteArray &ownKey, EVP_PKEY *signer, bool readEachTime)
{
    std::vector<ossl::PKey> read;
    for (const QByteArray &der : memberKeys)
        read.push_back(readDer(der));
    const ossl::PKey own = readDer(ownKey);
    const double start = processSeconds();
    for (int i = 0; i < itemCount; ++i) {
        const QByteArray text = messageText(i).toUtf8();
        const auto member = std::size_t(i) % read.size();
        const bool sealed = readEachTime ? bareSeal(readDer(memberKeys[qsizetype(member)]).get(), text) && bareSeal(readDer(ownKey).get(), text)
                                         : bareSeal(read[member].get(), text) && bareSeal(own.get(), text);
        if (!sealed || !bareSign(signer, text))
            return -1;
    }
    return (processSeconds() - start) / itemCount;
}

void BM_OutboxPassAgainstBareCrypto(benchmark::State &state)
{
    HouseholdComputer computer;
    QNetworkAccessManager network;
    if (!computer.started()) {
        state.SkipWithError("the reference household computer did not start");
        return;
    }
    Pocket phone = registeredPhone(network, computer.door(), mac, u"Eve"_qs);
    const std::optional<DeviceKey> key = deviceKeySlot().read();
    if (phone.devicePublic.isEmpty() || !key || !key->privateKey) {
        state.SkipWithError("the computer did not register the phone");
        return;
    }

    // A first pass remembers the five members' keys, so the measured passes
    // check against remembered keys, as a phone does every day.
    OutboxGate gate;
    Pocket first = phone;
    for (const QString &member : members)
        first.outbox.append({.id = newItemId(), .kind = outKind::message, .to = member, .text = u"hello"_qs});
    phone.personKeys = QCoro::waitFor(gate.sendPending(network, first)).personKeys;
    if (phone.personKeys.size() != members.size()) {
        state.SkipWithError("the first pass did not reach every member");
        return;
    }
    QList<QByteArray> memberKeys;
    for (const QString &text : std::as_const(phone.personKeys))
        memberKeys.append(*decodeBase64(text));
    const QByteArray ownKey = *decodeBase64(phone.devicePublic);
    AnsweringNetwork answers(phone.personKeys);

    std::vector<double> passMs, own, bare, bareReadKeys;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const Pocket sent = QCoro::waitFor(gate.sendPending(network, withWaitingMessages(phone)));
        const double passSeconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(passSeconds);

        const double ownStart = processSeconds();
        const Pocket sentFromMemory = QCoro::waitFor(gate.sendPending(answers, withWaitingMessages(phone)));
        const double ownSeconds = (processSeconds() - ownStart) / itemCount;

        const double bareSeconds = bareSecondsPerMessage(memberKeys, ownKey, key->privateKey.get(), true);
        const double readKeysSeconds = bareSecondsPerMessage(memberKeys, ownKey, key->privateKey.get(), false);
        if (!sent.outbox.isEmpty() || !sentFromMemory.outbox.isEmpty() || bareSeconds < 0 || readKeysSeconds < 0) {
            state.SkipWithError("a pass left messages waiting, or the bare crypto failed");
            return;
        }
        passMs.push_back(passSeconds * 1e3);
        own.push_back(ownSeconds * 1e6);
        bare.push_back(bareSeconds * 1e6);
        bareReadKeys.push_back(readKeysSeconds * 1e6);
    }
    state.counters["pass_ms"] = median(passMs);
    state.counters["own_us_per_item"] = median(own);
    state.counters["bare_us"] = median(bare);
    state.counters["ratio_to_bare"] = median(own) / median(bare);
    state.counters["bare_read_keys_us"] = median(bareReadKeys);
    state.counters["ratio_to_read_keys"] = median(own) / median(bareReadKeys);
    deviceKeySlot().write(std::nullopt);
}
BENCHMARK(BM_OutboxPassAgainstBareCrypto)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv, "ratio_to_read_keys <= 1.5 (the baseline reads each key once per pass, as the phone does)");
}
