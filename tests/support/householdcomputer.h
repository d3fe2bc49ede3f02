// SPDX-License-Identifier: MIT
#pragma once

// Runs the reference household computer (orbin-household) on a free loopback
// port for one test or benchmark, and drives its controls synchronously.
// The executable's path comes from ORBIN_HOUSEHOLD_BIN (see
// orbin_household_test in tests/CMakeLists.txt).

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>

#include "programsstart.h"

#include <csignal>
#include <sys/prctl.h>

#ifndef ORBIN_HOUSEHOLD_BIN
#error "ORBIN_HOUSEHOLD_BIN must name the orbin-household executable"
#endif

/** Fails the test when the computer did not start; skips it where no program can start (see programsstart.h). */
#define ASSERT_COMPUTER_STARTED(computer)                                   \
    do {                                                                    \
        SKIP_UNLESS_PROGRAMS_START();                                       \
        ASSERT_TRUE((computer).started()) << "orbin-household did not start"; \
    } while (false)

class HouseholdComputer
{
public:
    /** Starts the computer with "--port 0" and the extra arguments; waits for its listening line. */
    explicit HouseholdComputer(const QStringList &arguments = {})
    {
        m_process.setProgram(QStringLiteral(ORBIN_HOUSEHOLD_BIN));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that dies (a sanitizer's report, a crash) takes its computer
        // with it: left behind, it would hold the test's output open and keep
        // ctest waiting.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 10000 && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("listening on "))
            m_door = QString::fromUtf8(line.sliced(13));
    }

    ~HouseholdComputer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    HouseholdComputer(const HouseholdComputer &) = delete;
    HouseholdComputer &operator=(const HouseholdComputer &) = delete;

    /** "http://127.0.0.1:PORT"; empty when the computer did not start. */
    QString door() const { return m_door; }
    bool started() const { return !m_door.isEmpty(); }
    /** The computer's process, for a test that looks at it from outside (its descriptors, its limits). */
    qint64 processId() const { return m_process.processId(); }

    // Faults. A path ending in "*" is a prefix; an empty path (silent only) is every path.
    bool fail(const QString &path, int status, const QString &error = {}, int times = -1)
    {
        QJsonObject body{{QStringLiteral("path"), path}, {QStringLiteral("status"), status}};
        if (!error.isEmpty())
            body.insert(QStringLiteral("error"), error);
        if (times >= 0)
            body.insert(QStringLiteral("times"), times);
        return post(QStringLiteral("fail"), body);
    }
    bool delay(const QString &path, int ms) { return post(QStringLiteral("delay"), {{QStringLiteral("path"), path}, {QStringLiteral("ms"), ms}}); }
    bool malformed(const QString &path, const QByteArray &body, int status = 200)
    {
        return post(QStringLiteral("malformed"),
                    {{QStringLiteral("path"), path}, {QStringLiteral("body"), QString::fromUtf8(body)}, {QStringLiteral("status"), status}});
    }
    bool silent(const QString &path = {})
    {
        return post(QStringLiteral("silent"), path.isEmpty() ? QJsonObject{} : QJsonObject{{QStringLiteral("path"), path}});
    }
    bool reset() { return post(QStringLiteral("reset"), {}); }
    /** Requests to path wait, unanswered, until release (or reset); with times >= 0, only the next that many. */
    bool hold(const QString &path, int times = -1) { return holdWhere(path, {}, times); }
    /** Like hold, for only the requests to path whose query carries every item of query ({"q": "garden"}). */
    bool holdWhere(const QString &path, const QJsonObject &query, int times = -1)
    {
        QJsonObject body{{QStringLiteral("path"), path}};
        if (!query.isEmpty())
            body.insert(QStringLiteral("query"), query);
        if (times >= 0)
            body.insert(QStringLiteral("times"), times);
        return post(QStringLiteral("hold"), body);
    }
    /**
     * Answers the requests held under path (with query items, only those
     * carrying them) and ends its hold; false when the control failed.
     */
    bool release(const QString &path, const QJsonObject &query = {})
    {
        QJsonObject body{{QStringLiteral("path"), path}};
        if (!query.isEmpty())
            body.insert(QStringLiteral("query"), query);
        return post(QStringLiteral("release"), body);
    }
    /** How many requests wait on a hold. */
    int held() { return control("GET", QStringLiteral("held")).value(QStringLiteral("waiting")).toInt(-1); }

    // The household.
    /** Adds a member with a fresh key pair; the member's public key text, empty on failure. */
    QString addMember(const QString &name)
    {
        return control("POST", QStringLiteral("member"), {{QStringLiteral("name"), name}}).value(QStringLiteral("public")).toString();
    }
    /** Gives the member a new key pair; its new public key text, empty on failure. */
    QString changeMemberKey(const QString &name)
    {
        return control("POST", QStringLiteral("member-key"), {{QStringLiteral("name"), name}}).value(QStringLiteral("public")).toString();
    }
    /** A message from a member; sealed to the phone's key or plain; for one phone (mac) or every phone. */
    bool addMessage(const QString &from, const QString &text, bool sealed = true, const QString &mac = {})
    {
        QJsonObject body{{QStringLiteral("from"), from}, {QStringLiteral("text"), text}, {QStringLiteral("sealed"), sealed}};
        if (!mac.isEmpty())
            body.insert(QStringLiteral("mac"), mac);
        return post(QStringLiteral("message"), body);
    }
    /**
     * Large answer sets: {"directory", "stories", "storyChars", "movies", "events", "shares"}; and the
     * messages ("messages", of which "sealedMessages" sealed, and of those "ownMessages" the phone's own
     * sends, sealed to a member with a copy to the phone) for the registered phone "mac", and "notes".
     */
    bool fill(const QJsonObject &sizes) { return post(QStringLiteral("fill"), sizes); }

    // What the computer received.
    /** Every request but the controls: method, path, target, query (decoded), cookie, body, status, start, end (ms). */
    QJsonArray log() { return control("GET", QStringLiteral("log")).value(QStringLiteral("requests")).toArray(); }
    /** Messages phones sent: mac, from, to, box, copy, text, opened, openedText, time. */
    QJsonArray sends() { return control("GET", QStringLiteral("sends")).value(QStringLiteral("sends")).toArray(); }
    QJsonArray notes() { return control("GET", QStringLiteral("notes")).value(QStringLiteral("notes")).toArray(); }
    /** Files phones shared: id, mac, from, to, name, box, opened, openedText, time. */
    QJsonArray shares() { return control("GET", QStringLiteral("shares")).value(QStringLiteral("shares")).toArray(); }
    /** mac → {"name", "public"}. */
    QJsonObject phones() { return control("GET", QStringLiteral("phones")).value(QStringLiteral("phones")).toObject(); }

    /**
     * One control exchange, blocking (no event loop runs meanwhile). The
     * answer object; on a transport failure or a failing status, an object
     * whose "error" says why.
     */
    QJsonObject control(const QByteArray &method, const QString &name, const QJsonObject &body = {})
    {
        const QUrl url(m_door);
        QTcpSocket socket;
        socket.connectToHost(url.host(), quint16(url.port()));
        if (!socket.waitForConnected(5000))
            return failure(socket.errorString());
        const QByteArray payload = method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray();
        socket.write(method + " /control/" + name.toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8()
                     + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(payload.size())
                     + "\r\nConnection: close\r\n\r\n" + payload);
        QByteArray answer;
        // Filling a large household seals thousands of messages first: on a busy machine its answer takes a while.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(120000))
            answer += socket.readAll();
        answer += socket.readAll();
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return failure(QStringLiteral("no answer from the household computer"));
        const int status = answer.first(headEnd).split(' ').value(1).toInt();
        const QJsonObject object = QJsonDocument::fromJson(answer.sliced(headEnd + 4)).object();
        if (status < 200 || status > 299)
            return object.contains(QStringLiteral("error")) ? object : failure(QStringLiteral("status %1").arg(status));
        return object;
    }

private:
    static QJsonObject failure(const QString &why) { return {{QStringLiteral("error"), why}}; }
    bool post(const QString &name, const QJsonObject &body) { return !control("POST", name, body).contains(QStringLiteral("error")); }

    QProcess m_process;
    QString m_door;
};
