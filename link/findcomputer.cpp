// SPDX-License-Identifier: MIT
#include "findcomputer.h"

#include "platform/httpexchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoroSignal>

#include <memory>

namespace {

// Searches the phone's private subnets for the computer by asking candidate hosts for "/api/seal"
// on port 4782 and accepting only an answer with six words and a public key. findComputer runs
// probe groups one after another, near hosts first and then each subnet's chunks, and stops at the
// first group that finds it. A group starts all its probes at once around one shared Group: the
// first probe to find the computer becomes the winner and cancels the others, and the group
// returns only after every probe has ended.
constexpr auto probeLimit = std::chrono::milliseconds(700);
constexpr qsizetype wordCount = 6;

QString doorOf(const QString &host)
{
    return u"http://"_qs + host + u":4782"_qs;
}

// A string is split on spaces with empty pieces dropped; a list must hold only strings, or nothing
// is read. Either way at most six words are kept, so readSealAnswer rejects only answers that sent
// fewer.
QStringList readWords(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().split(u' ', Qt::SkipEmptyParts).mid(0, wordCount);
    if (!value.isArray())
        return {};
    QStringList words;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return {};
        words.append(item.toString());
    }
    return words.mid(0, wordCount);
}

/** One probe group's shared state: outlives the group's children. */
class Group : public QObject
{
    Q_OBJECT
public:
    // Children not yet ended; when it reaches zero, allDone wakes probeGroup.
    qsizetype running = 0;
    std::optional<FoundDoor> winner;
    Cancellation siblings;

Q_SIGNALS:
    void allDone();
};

QCoro::Task<> runChild(ComputerProber &prober, QString door, QString expectedPublic, std::shared_ptr<Group> group)
{
    auto found = co_await prober.probe(door, expectedPublic, &group->siblings);
    // Only the first find is kept; a later one, such as a probe that ended before its cancellation
    // took hold, is dropped.
    if (found && !group->winner) {
        group->winner = std::move(found);
        group->siblings.cancel();
    }
    if (--group->running == 0)
        Q_EMIT group->allDone();
}

} // namespace

std::optional<FoundDoor> readSealAnswer(const QString &door, int status, const QByteArray &body, const QString &expectedPublic)
{
    if (status != 200)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QStringList words = readWords(answer.value(u"words"));
    const QJsonValue key = answer.value(u"public");
    const QString publicKey = key.isString() ? key.toString() : QString();
    // Five words or a missing or non-string "public" both end here with none.
    if (words.size() != wordCount || publicKey.isEmpty())
        return std::nullopt;
    if (!expectedPublic.isEmpty() && publicKey != expectedPublic)
        return std::nullopt;
    return FoundDoor{door, words, publicKey};
}

QCoro::Task<std::optional<FoundDoor>> probeComputer(QNetworkAccessManager &network, QString door, QString expectedPublic,
                                                    QPointer<Cancellation> cancellation)
{
    const QUrl url(door + u"/api/seal"_qs, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    const HttpAnswer http = co_await exchangeHttp(network, request, QByteArrayLiteral("GET"), std::nullopt, probeLimit, cancellation);
    // No status means a time-out, a transport error or a cancellation; each of these is simply not
    // found.
    if (!http.status)
        co_return std::nullopt;
    co_return readSealAnswer(door, *http.status, http.body, expectedPublic);
}

QCoro::Task<std::optional<FoundDoor>> HttpProber::probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation)
{
    return probeComputer(m_network, std::move(door), std::move(expectedPublic), std::move(cancellation));
}

QCoro::Task<std::optional<FoundDoor>> probeGroup(ComputerProber &prober, QStringList hosts, QString expectedPublic, QPointer<Cancellation> cancellation)
{
    // A cancellation that has already fired will not fire again for the children.
    if (hosts.isEmpty() || (cancellation && cancellation->isCancelled()))
        co_return std::nullopt;
    auto group = std::make_shared<Group>();
    group->running = hosts.size();
    // The caller's cancellation is passed on to siblings, so it stops every child of this group.
    if (cancellation)
        QObject::connect(cancellation, &Cancellation::cancelled, &group->siblings, &Cancellation::cancel);
    for (const QString &host : hosts)
        runChild(prober, doorOf(host), expectedPublic, group);
    // If every probe ended without suspending, allDone was emitted before anyone waited for it;
    // checking the count keeps the group from waiting forever.
    if (group->running > 0)
        co_await qCoro(group.get(), &Group::allDone);
    co_return group->winner;
}

QCoro::Task<std::optional<FoundDoor>> findComputer(const InterfaceList &interfaces, ComputerProber &prober, QString expectedPublic,
                                                   QPointer<Cancellation> cancellation)
{
    auto stopped = [&cancellation] { return cancellation && cancellation->isCancelled(); };
    if (stopped())
        co_return std::nullopt;
    const QStringList addresses = localAddresses(interfaces);
    const QStringList prefixes = subnetPrefixes(addresses);
    if (prefixes.isEmpty())
        co_return std::nullopt;

    if (auto found = co_await probeGroup(prober, nearHosts(addresses), expectedPublic, cancellation))
        co_return found;
    for (const QString &prefix : prefixes) {
        for (const QStringList &chunk : sweepChunks(prefix)) {
            // Checked between chunks, so a cancellation ends the sweep instead of starting the
            // remaining chunks.
            if (stopped())
                co_return std::nullopt;
            if (auto found = co_await probeGroup(prober, chunk, expectedPublic, cancellation))
                co_return found;
        }
    }
    co_return std::nullopt;
}

#include "findcomputer.moc"
