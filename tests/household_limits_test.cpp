// SPDX-License-Identifier: MIT
// The reference household computer holds up against a careless or hostile
// peer on the network: byte ranges are read strictly, joins and the request
// log stay bounded, slow and idle connections are let go, connections are
// capped, and running out of descriptors only pauses it.
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "keys/devicekeyforms.h"
#include "link/registration.h"
#include "mediastream.h"
#include "pendingjoins.h"
#include "requestlog.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <QCoroTask>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every wait below is a bound on something that happens well before it.
constexpr int bound = 10000;

struct Answer {
    int status = 0; // 0: no answer
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers)
            if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

/** A connection to the computer written to byte by byte, as no HTTP client would. */
class RawPeer
{
public:
    explicit RawPeer(const QString &door)
    {
        const QUrl url(door);
        m_socket.connectToHost(url.host(), quint16(url.port()));
        m_socket.waitForConnected(bound);
    }

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(bound);
    }
    static QByteArray get(const QByteArray &target, const QByteArray &extraHeaders = {})
    {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    }
    static QByteArray post(const QByteArray &target, const QByteArray &body)
    {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    /** The next answer on this connection; status 0 when none came within the bound. */
    Answer answer()
    {
        QElapsedTimer waited;
        waited.start();
        qsizetype headEnd = -1;
        qsizetype length = 0;
        while (waited.elapsed() < bound) {
            m_buffer += m_socket.readAll();
            if (headEnd < 0 && (headEnd = m_buffer.indexOf("\r\n\r\n")) >= 0)
                length = headerOf(m_buffer.first(headEnd), "Content-Length").toLongLong();
            if (headEnd >= 0 && m_buffer.size() >= headEnd + 4 + length)
                break;
            if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
                return {};
            m_socket.waitForReadyRead(100);
        }
        if (headEnd < 0 || m_buffer.size() < headEnd + 4 + length)
            return {};
        Answer answer;
        const QList<QByteArray> lines = m_buffer.first(headEnd).split('\n');
        answer.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                answer.headers.append({lines[i].first(colon).trimmed(), lines[i].sliced(colon + 1).trimmed()});
        }
        answer.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);
        return answer;
    }

    /** Waits up to ms for the computer to send something or close; whether it did. */
    bool heardBack(int ms)
    {
        m_socket.waitForReadyRead(ms);
        m_buffer += m_socket.readAll();
        return !m_buffer.isEmpty() || m_socket.state() != QAbstractSocket::ConnectedState;
    }

    /** Whether the computer closed this connection within the bound; what it sent before is kept. */
    bool closedByComputer()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < bound) {
            m_buffer += m_socket.readAll();
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                return true;
            m_socket.waitForReadyRead(100);
        }
        return false;
    }

private:
    static QByteArray headerOf(const QByteArray &head, QByteArrayView name)
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && QByteArrayView(line.first(colon).trimmed()).compare(name, Qt::CaseInsensitive) == 0)
                return line.sliced(colon + 1).trimmed();
        }
        return {};
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(HouseholdLimits, ByteRangesAreReadStrictly)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    const QByteArray media = wavTone(440, 3.0); // the radio stream
    const qint64 size = media.size();
    const QByteArray whole = "bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size);
    struct Case {
        const char *range;
        int status;
        QByteArray contentRange; // empty: none
        qint64 first = 0;
        qint64 length = 0;
    };
    const QList<Case> cases = {
        {"bytes=0-99", 206, "bytes 0-99/" + QByteArray::number(size), 0, 100},
        {"bytes=-100", 206, "bytes " + QByteArray::number(size - 100) + '-' + QByteArray::number(size - 1) + '/' + QByteArray::number(size), size - 100, 100},
        {"bytes=100-", 206, "bytes 100-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size), 100, size - 100},
        // Positions past any size are read without overflowing.
        {"bytes=0-99999999999999999999999", 206, whole, 0, size},
        {"bytes=-9223372036854775808", 206, whole, 0, size},
        {"bytes=-99999999999999999999999", 206, whole, 0, size},
        {"bytes=99999999999999999999999-", 416, "bytes */" + QByteArray::number(size)},
        {"bytes=9223372036854775807-9223372036854775807", 416, "bytes */" + QByteArray::number(size)},
        // Unsatisfiable: nothing of the media lies in the range.
        {"bytes=-0", 416, "bytes */" + QByteArray::number(size)},
        {"bytes=48044-", 416, "bytes */" + QByteArray::number(size)},
        // Not one valid range: ignored, the whole media goes out.
        {"bytes=--9223372036854775808", 200, {}, 0, size},
        {"bytes=--5", 200, {}, 0, size},
        {"bytes=+5-10", 200, {}, 0, size},
        {"bytes=5-+10", 200, {}, 0, size},
        {"bytes=-0x10", 200, {}, 0, size},
        {"bytes=10-5", 200, {}, 0, size},
        {"bytes=-", 200, {}, 0, size},
        {"bytes=5", 200, {}, 0, size},
        {"bytes=0-1,4-5", 200, {}, 0, size},
        {"lines=0-5", 200, {}, 0, size},
    };
    ASSERT_EQ(size, 48044) << "the cases above are written for the radio's tone";
    RawPeer peer(computer.door());
    for (const Case &c : cases) {
        peer.send(RawPeer::get("/api/radio/stream", "Range: " + QByteArray(c.range) + "\r\n"));
        const Answer answer = peer.answer();
        ASSERT_EQ(answer.status, c.status) << c.range;
        EXPECT_EQ(answer.header("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(answer.body, media.mid(c.first, c.length)) << c.range;
    }
}

TEST(HouseholdLimits, JoinsAndTheLogStayBounded)
{
    deviceKeySlot().write(std::nullopt);
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    RawPeer peer(computer.door());

    // 1. A mac no phone would make is refused and kept nowhere whole.
    struct Case {
        const char *what;
        qsizetype length;
        int status;
    };
    const QList<Case> cases = {
        {"as long as a mac may be", PendingJoins::maxMacLength, 200},
        {"one character longer", PendingJoins::maxMacLength + 1, 400},
        {"ten megabytes", 10 * 1024 * 1024, 400},
    };
    for (const Case &c : cases) {
        peer.send(RawPeer::post("/api/join", json({{u"mac"_qs, QString(c.length, u'a')}})));
        EXPECT_EQ(peer.answer().status, c.status) << c.what;
    }
    const QJsonArray log = computer.log();
    ASSERT_EQ(log.size(), cases.size());
    EXPECT_EQ(log.last()[u"body"].toString().size(), RequestLog::maxBodyBytes) << "the log keeps the start of a large body";
    EXPECT_GT(log.last()[u"bodyBytes"].toInteger(), 10 * 1024 * 1024) << "and says how long it was";

    // 2. Past its bound the oldest asking phone is forgotten: it cannot
    //    register until it asks again, while the newest can.
    QNetworkAccessManager network;
    const DeviceKeyTexts key = makeDeviceKey().value();
    Pocket phone;
    phone.devicePrivate = key.devicePrivate;
    phone.devicePublic = key.devicePublic;
    installDeviceKey(phone);
    const QString oldest = u"02:00:00:00:00:01"_qs;
    ASSERT_TRUE(QCoro::waitFor(requestJoin(network, computer.door(), oldest)).ok());
    QString newest;
    for (int i = 0; i < PendingJoins::capacity; ++i) {
        newest = u"06:00:00:00:%1:%2"_qs.arg(i / 256, 2, 16, QChar(u'0')).arg(i % 256, 2, 16, QChar(u'0'));
        peer.send(RawPeer::post("/api/join", json({{u"mac"_qs, newest}})));
        ASSERT_EQ(peer.answer().status, 200) << i;
    }
    const auto forgotten = QCoro::waitFor(registerPhone(network, computer.door(), oldest, u"kitchenpad"_qs, key.devicePublic));
    ASSERT_FALSE(forgotten.ok());
    EXPECT_EQ(forgotten.error().description(), u"This phone has not asked to join the household."_qs);
    const auto admitted = QCoro::waitFor(registerPhone(network, computer.door(), newest, u"kitchenpad"_qs, key.devicePublic));
    EXPECT_TRUE(admitted.ok()) << admitted.error().description().toStdString();
    ASSERT_TRUE(QCoro::waitFor(requestJoin(network, computer.door(), oldest)).ok());
    const auto again = QCoro::waitFor(registerPhone(network, computer.door(), oldest, u"hallpad"_qs, key.devicePublic));
    EXPECT_TRUE(again.ok()) << again.error().description().toStdString();
    deviceKeySlot().write(std::nullopt);
}

TEST(HouseholdLimits, SlowAndIdlePeersAreLetGo)
{
    HouseholdComputer computer({u"--idle-ms"_qs, u"300"_qs, u"--request-ms"_qs, u"600"_qs});
    ASSERT_COMPUTER_STARTED(computer);

    // Idle from the start, and idle after an answer.
    RawPeer silentPeer(computer.door());
    RawPeer keptAlive(computer.door());
    ASSERT_TRUE(silentPeer.connected() && keptAlive.connected());
    keptAlive.send(RawPeer::get("/api/seal"));
    EXPECT_EQ(keptAlive.answer().status, 200);
    EXPECT_TRUE(silentPeer.closedByComputer());
    EXPECT_TRUE(keptAlive.closedByComputer());

    // A request that trickles in, each byte well within the idle time, still
    // has to arrive whole within the request time.
    RawPeer trickle(computer.door());
    const QByteArray request = RawPeer::get("/api/seal", "X-Padding: " + QByteArray(400, 'p') + "\r\n");
    QElapsedTimer sending;
    sending.start();
    qsizetype sent = 0;
    while (sent < request.size() && sending.elapsed() < bound) {
        trickle.send(request.mid(sent, 1));
        ++sent;
        if (trickle.heardBack(50))
            break;
    }
    EXPECT_LT(sent, request.size()) << "the computer waited for the whole trickle";
    const Answer late = trickle.answer();
    EXPECT_EQ(late.status, 408);
    EXPECT_TRUE(trickle.closedByComputer());

    // A request the computer itself holds back keeps its connection past both times.
    ASSERT_TRUE(computer.delay(u"/api/seal"_qs, 1200));
    RawPeer patient(computer.door());
    patient.send(RawPeer::get("/api/seal"));
    EXPECT_EQ(patient.answer().status, 200);
}

TEST(HouseholdLimits, ConnectionsAreCapped)
{
    constexpr int cap = 2;
    HouseholdComputer computer({u"--max-connections"_qs, QString::number(cap), u"--idle-ms"_qs, u"200"_qs});
    ASSERT_COMPUTER_STARTED(computer);

    // More peers than the cap, each with a request: every one is answered in
    // turn as the idle ones before it are let go, never more than the cap at once.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 3 * cap; ++i) {
        peers.push_back(std::make_unique<RawPeer>(computer.door()));
        ASSERT_TRUE(peers.back()->connected());
        peers.back()->send(RawPeer::get("/api/seal"));
    }
    for (std::size_t i = 0; i < peers.size(); ++i)
        EXPECT_EQ(peers[i]->answer().status, 200) << "peer " << i;
    const QJsonObject connections = computer.control("GET", u"connections"_qs);
    EXPECT_EQ(connections[u"most"].toInt(), cap) << QJsonDocument(connections).toJson().toStdString();
}

TEST(HouseholdLimits, RunningOutOfDescriptorsOnlyPausesAccepting)
{
    HouseholdComputer computer;
    ASSERT_COMPUTER_STARTED(computer);
    // The limit bounds descriptor numbers, and a new descriptor takes the
    // lowest free one: the limit leaves four free numbers below it, and the
    // computer is out once every number below the limit is taken.
    const QDir fds(u"/proc/%1/fd"_qs.arg(computer.processId()));
    const auto numbersBelow = [&](int limit) {
        int taken = 0;
        for (const QString &name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
            taken += name.toInt() < limit ? 1 : 0;
        return taken;
    };
    int room = 1;
    while (room - numbersBelow(room) < 4)
        ++room;
    const auto pid = pid_t(computer.processId());
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = rlim_t(room);
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

    // More peers than that, all queued while the computer is stopped: it
    // takes them in one go when it goes on, and runs out of descriptors
    // before the queue is empty.
    const QString stat = u"/proc/%1/stat"_qs.arg(pid);
    const auto state = [&] {
        QFile file(stat);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split(')').value(1).trimmed().left(1) : QByteArray();
    };
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    QElapsedTimer waited;
    waited.start();
    while (state() != "T" && waited.elapsed() < bound)
        QThread::msleep(5);
    ASSERT_EQ(state(), "T");
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 20; ++i) {
        peers.push_back(std::make_unique<RawPeer>(computer.door()));
        peers.back()->send(RawPeer::get("/api/seal"));
    }
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    waited.restart();
    while (numbersBelow(room) < room && waited.elapsed() < bound)
        QThread::msleep(20);
    ASSERT_EQ(numbersBelow(room), room);

    // Once the peers are gone the computer accepts again.
    peers.clear();
    RawPeer later(computer.door());
    later.send(RawPeer::get("/api/seal"));
    EXPECT_EQ(later.answer().status, 200);
    const QJsonObject connections = computer.control("GET", u"connections"_qs);
    EXPECT_GE(connections[u"acceptFailures"].toInt(), 1) << QJsonDocument(connections).toJson().toStdString();
}

} // namespace
