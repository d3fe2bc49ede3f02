// SPDX-License-Identifier: MIT
// Finding the computer: the address lists, the probe's reading of answers and the group rule.
// The interface list and the prober are fakes; the HTTP probe runs only against loopback.
#include "link/findcomputer.h"

#include "fixedinterfaces.h"
#include "loopbackhttp.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

namespace {

// The words that ScriptedProber puts into every FoundDoor it returns.
const QStringList sixWords = {u"amber"_qs, u"birch"_qs, u"cedar"_qs, u"delta"_qs, u"ember"_qs, u"fjord"_qs};

/** Answers from a table after a delay; hosts not in it stay silent for silentMs. Counts what it sees. */
class ScriptedProber final : public ComputerProber
{
public:
    // delayMs is how long the host waits before replying. publicKey is the key it reports.
    struct Answer {
        int delayMs = 0;
        QString publicKey;
    };

    // Records the door, then waits on a single timer: the host's delay, or silentMs for unknown
    // hosts. A cancellation shortens the wait to zero. The probe returns nothing when cancelled,
    // when the host is unknown, or when expectedPublic is set and differs from the host's key.
    QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation) override
    {
        asked.append(door);
        const auto it = answers.constFind(door);
        const bool answers_ = it != answers.cend();
        QTimer timer;
        timer.setSingleShot(true);
        bool cancelled = false;
        if (cancellation)
            QObject::connect(cancellation, &Cancellation::cancelled, &timer, [&] {
                cancelled = true;
                timer.start(0);
            });
        timer.start(answers_ ? it->delayMs : silentMs);
        // This checks again after starting the timer. A cancellation made before the connect never
        // emits, and without this check the probe would sit out the full wait.
        if (cancellation && cancellation->isCancelled())
            cancelled = true, timer.start(0);
        // QTimer's own awaiter: QCoro 0.8's generic signal awaiter hands a
        // private signal's tag on through a queued call as a null reference.
        co_await timer;
        // finished counts every probe that ends its wait, cancelled or not. Tests compare it with
        // the number of probes started.
        ++finished;
        if (cancelled) {
            ++cancelledCount;
            co_return std::nullopt;
        }
        if (!answers_ || (!expectedPublic.isEmpty() && it->publicKey != expectedPublic))
            co_return std::nullopt;
        co_return FoundDoor{door, sixWords, it->publicKey};
    }

    QHash<QString, Answer> answers;
    int silentMs = 0;
    QStringList asked;
    int finished = 0;
    int cancelledCount = 0;
};

QStringList hostsOf(const QString &prefix, std::initializer_list<int> numbers)
{
    QStringList hosts;
    for (int n : numbers)
        hosts.append(prefix + u'.' + QString::number(n));
    return hosts;
}

// The range includes both ends and counts down for a negative step. For example, 245 to 226 with
// step -1 gives 20 hosts.
QStringList hostRange(const QString &prefix, int from, int to, int step = 1)
{
    QStringList hosts;
    for (int n = from; step > 0 ? n <= to : n >= to; n += step)
        hosts.append(prefix + u'.' + QString::number(n));
    return hosts;
}

TEST(Discovery, PrivateAddressRule)
{
    // Only 10/8, 172.16–172.31 and 192.168/16 count as private. Carrier-grade, link-local,
    // loopback, documentation and three-part addresses do not.
    const QList<QPair<QString, bool>> cases = {
        {u"10.0.0.1"_qs, true},     {u"172.16.0.1"_qs, true},   {u"172.31.255.1"_qs, true}, {u"172.15.0.1"_qs, false},
        {u"172.32.0.1"_qs, false},  {u"192.168.1.5"_qs, true},  {u"192.169.1.5"_qs, false}, {u"100.64.1.2"_qs, false},
        {u"169.254.3.4"_qs, false}, {u"127.0.0.1"_qs, false},   {u"10.0.0"_qs, false},      {u"192.0.2.2"_qs, false},
    };
    for (const auto &[address, isPrivate] : cases)
        EXPECT_EQ(isPrivateAddress(address), isPrivate) << address.toStdString();
}

TEST(Discovery, NearListsAndChunks)
{
    // For .5, the list starts with .1, then alternates outward as 4, 6, 3, 7, 2, 8, then climbs
    // from 9 to 29.
    EXPECT_EQ(nearHosts({u"192.168.1.5"_qs}), hostsOf(u"192.168.1"_qs, {1, 4, 6, 3, 7, 2, 8}) + hostRange(u"192.168.1"_qs, 9, 29));

    // For .250, the alternation stops at 254, the highest host, and the list then continues
    // downward from 245 to 226.
    QStringList high = hostsOf(u"10.0.0"_qs, {1, 249, 251, 248, 252, 247, 253, 246, 254});
    high += hostRange(u"10.0.0"_qs, 245, 226, -1);
    EXPECT_EQ(nearHosts({u"10.0.0.250"_qs}), high);

    // Addresses in the same /24 give one prefix, and prefixes keep the order they were first seen.
    EXPECT_EQ(subnetPrefixes({u"192.168.1.5"_qs, u"192.168.1.200"_qs, u"10.1.2.3"_qs}), (QStringList{u"192.168.1"_qs, u"10.1.2"_qs}));

    // Hosts .1 to .254 fall into eight chunks: seven of 32 and a last one of 30, since 7 × 32 + 30
    // = 254.
    const auto chunks = sweepChunks(u"192.168.7"_qs);
    ASSERT_EQ(chunks.size(), 8);
    EXPECT_EQ(chunks.first().first(), u"192.168.7.1");
    EXPECT_EQ(chunks.first().size(), 32);
    EXPECT_EQ(chunks.last().size(), 30);
    EXPECT_EQ(chunks.last().last(), u"192.168.7.254");
}

TEST(Discovery, NoPrivateAddressSendsNothing)
{
    // Only a non-private address and loopback are present, so no host may be asked.
    for (const QString &address : {u"100.64.1.2"_qs, u"169.254.3.4"_qs}) {
        FixedInterfaces interfaces({address, u"127.0.0.1"_qs});
        ScriptedProber prober;
        EXPECT_FALSE(QCoro::waitFor(findComputer(interfaces, prober, QString())).has_value());
        EXPECT_TRUE(prober.asked.isEmpty());
    }
}

TEST(Discovery, TwoAddressesInOneSubnetSweepItOnce)
{
    FixedInterfaces interfaces({u"192.168.1.5"_qs, u"192.168.1.200"_qs});
    ScriptedProber prober;
    EXPECT_FALSE(QCoro::waitFor(findComputer(interfaces, prober, QString())).has_value());
    // No host answers, so the search runs to its end: both near lists, then one sweep of 254 hosts
    // for the shared /24.
    EXPECT_EQ(prober.asked.count(u"http://192.168.1.1:4782"_qs), 2) << "once near, once in the sweep";
    EXPECT_EQ(prober.asked.size(), nearHosts(interfaces.ipv4Addresses()).size() + 254);
}

TEST(Discovery, GroupReturnsTheFirstAnswerAfterItsSiblingsEnd)
{
    ScriptedProber prober;
    // Among .1 to .20, .9 answers after 30 ms and .3 after 60 ms, while the rest stay silent for 5
    // s. The first answer, from .9, wins, and the other 19 probes, .3 included, are cancelled and
    // must end before the group returns.
    prober.silentMs = 5000;
    prober.answers.insert(u"http://192.168.1.9:4782"_qs, {30, u"KEY"_qs});
    prober.answers.insert(u"http://192.168.1.3:4782"_qs, {60, u"OTHER"_qs});
    const auto found = QCoro::waitFor(probeGroup(prober, hostRange(u"192.168.1"_qs, 1, 20), QString()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url, u"http://192.168.1.9:4782");
    EXPECT_EQ(prober.finished, 20) << "every sibling has ended before the group returns";
    EXPECT_EQ(prober.cancelledCount, 19);
}

TEST(Discovery, AnAlreadyCancelledSearchProbesNothing)
{
    FixedInterfaces interfaces({u"192.168.1.5"_qs});
    ScriptedProber prober;
    prober.answers.insert(u"http://192.168.1.6:4782"_qs, {0, u"HOME"_qs});
    Cancellation cancellation;
    // Cancelling first means neither findComputer nor probeGroup may ask a single host.
    cancellation.cancel();
    EXPECT_FALSE(QCoro::waitFor(findComputer(interfaces, prober, QString(), &cancellation)).has_value());
    EXPECT_FALSE(QCoro::waitFor(probeGroup(prober, hostRange(u"192.168.1"_qs, 1, 20), QString(), &cancellation)).has_value());
    EXPECT_EQ(prober.asked, QStringList());
}

TEST(Discovery, ADifferentKeyIsPassedOverAndTheSearchGoesOn)
{
    FixedInterfaces interfaces({u"192.168.1.5"_qs});
    ScriptedProber prober;
    // .6 reports the wrong key, so the prober returns nothing for it. .77 lies beyond .5's near
    // list, which stops at .29, so the sweep has to find it.
    prober.answers.insert(u"http://192.168.1.6:4782"_qs, {0, u"STRANGER"_qs});
    prober.answers.insert(u"http://192.168.1.77:4782"_qs, {0, u"HOME"_qs});
    const auto found = QCoro::waitFor(findComputer(interfaces, prober, u"HOME"_qs));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url, u"http://192.168.1.77:4782");
    EXPECT_EQ(found->publicKey, u"HOME");
}

TEST(Discovery, ProbeAnswerTable)
{
    struct Case {
        const char *what;
        int status;
        QByteArray body;
        QString expected;
        bool found;
    };
    // Only status 200 counts. Words may be a list of strings or one space-separated text, at least
    // six and cut to six. public must be a non-empty string equal to the expected key when one is
    // given. The body must be an object.
    const QList<Case> cases = {
        {"six words and a key", 200, R"({"words":["a","b","c","d","e","f"],"public":"K"})", {}, true},
        {"seven words in one text", 200, R"({"words":"a  b c d e f g","public":"K"})", {}, true},
        {"eight listed words cut to six", 200, R"({"words":["a","b","c","d","e","f","g","h"],"public":"K"})", {}, true},
        {"status 201", 201, R"({"words":["a","b","c","d","e","f"],"public":"K"})", {}, false},
        {"five words", 200, R"({"words":["a","b","c","d","e"],"public":"K"})", {}, false},
        {"a word that is a number", 200, R"({"words":["a","b","c","d","e",6],"public":"K"})", {}, false},
        {"empty public", 200, R"({"words":["a","b","c","d","e","f"],"public":""})", {}, false},
        {"numeric public", 200, R"({"words":["a","b","c","d","e","f"],"public":7})", {}, false},
        {"another key than expected", 200, R"({"words":["a","b","c","d","e","f"],"public":"K"})", u"J"_qs, false},
        {"the expected key", 200, R"({"words":["a","b","c","d","e","f"],"public":"K"})", u"K"_qs, true},
        {"a list", 200, R"([1,2])", {}, false},
        {"not JSON", 200, "\x01\x02 nope", {}, false},
    };
    for (const Case &c : cases) {
        const auto found = readSealAnswer(u"http://192.168.1.2:4782"_qs, c.status, c.body, c.expected);
        EXPECT_EQ(found.has_value(), c.found) << c.what;
        if (found && c.found)
            EXPECT_EQ(found->words, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs})) << c.what;
    }
}

TEST(Discovery, HttpProbeAgainstLoopback)
{
    LoopbackHttp server;
    QNetworkAccessManager network;
    // The words arrive as one text and must split into sixWords.
    server.reply = {200, R"({"words":"amber birch cedar delta ember fjord","public":"K"})"};
    const auto found = QCoro::waitFor(probeComputer(network, server.door(), QString()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url, server.door());
    EXPECT_EQ(found->words, sixWords);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().target, "/api/seal");
    EXPECT_FALSE(server.requests.first().hasHeader("Cookie"));

    // A 5 MiB body of unclosed lists must give nothing rather than hang or crash.
    server.reply = {200, QByteArray(5 * 1024 * 1024, '[')};
    EXPECT_FALSE(QCoro::waitFor(probeComputer(network, server.door(), QString())).has_value());

    server.reply.silent = true;
    EXPECT_FALSE(QCoro::waitFor(probeComputer(network, server.door(), QString())).has_value()) << "silence ends at the probe's limit";
}

TEST(Discovery, HttpProbeGivesNoneForHostileBodies)
{
    QByteArray binary(4096, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    const QList<QPair<const char *, QByteArray>> cases = {
        {"empty body", {}},
        {"binary body", binary},
        {"20,000 nested lists", QByteArray(20000, '[') + QByteArray(20000, ']')},
        {"20,000 unclosed lists", QByteArray(20000, '[')},
        {"10 MB object without words", R"({"public":"K","pad":")" + QByteArray(10 * 1024 * 1024, 'x') + R"("})"},
    };
    LoopbackHttp server;
    QNetworkAccessManager network;
    // Each hostile body must give nothing, yet exactly one request must reach the server, so the
    // answer was fetched and then refused.
    for (const auto &[what, body] : cases) {
        server.requests.clear();
        server.reply = {200, body};
        EXPECT_FALSE(QCoro::waitFor(probeComputer(network, server.door(), QString())).has_value()) << what;
        EXPECT_EQ(server.requests.size(), 1) << what << ": the probe reached the server";
    }
}

} // namespace
