// SPDX-License-Identifier: MIT
// Discovery end to end: the reference computer in one network namespace, the
// phone's discovery in another, joined by a veth pair in a private /24 of
// their own. Nothing is sent outside the two namespaces.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString computerAddress = QStringLiteral("192.168.231.10");
const QString phoneAddress = QStringLiteral("192.168.231.200");
const QString sixWords = QStringLiteral("amber kettle meadow violin harbor tulip");

struct IpRun {
    bool ok = false;
    QString output;
};

IpRun runIp(const QStringList &arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000))
        return {false, QStringLiteral("ip did not finish")};
    const bool ok = ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    return {ok, QString::fromLocal8Bit(ok ? ip.readAllStandardOutput() : ip.readAllStandardError()).trimmed()};
}

/** Two namespaces, "computer" and "phone", with one veth cable between them; removed on destruction. */
class NamespacePair
{
public:
    NamespacePair()
        : computer(QStringLiteral("orbin-pc-%1").arg(::getpid())), phone(QStringLiteral("orbin-ph-%1").arg(::getpid()))
    {
    }
    ~NamespacePair()
    {
        // Deleting a namespace takes its end of the cable with it.
        runIp({u"netns"_qs, u"del"_qs, computer});
        runIp({u"netns"_qs, u"del"_qs, phone});
    }

    /** Empty on success, otherwise why the namespaces could not be made. */
    QString make()
    {
        const QString cableA = QStringLiteral("orbv%1a").arg(::getpid());
        const QString cableB = QStringLiteral("orbv%1b").arg(::getpid());
        // Both ends are created inside their namespaces, so the host never holds them.
        const QList<QStringList> steps = {
            {u"netns"_qs, u"add"_qs, computer},
            {u"netns"_qs, u"add"_qs, phone},
            {u"-n"_qs, computer, u"link"_qs, u"add"_qs, cableA, u"type"_qs, u"veth"_qs, u"peer"_qs, u"name"_qs, cableB, u"netns"_qs, phone},
            {u"-n"_qs, computer, u"addr"_qs, u"add"_qs, computerAddress + u"/24"_qs, u"dev"_qs, cableA},
            {u"-n"_qs, phone, u"addr"_qs, u"add"_qs, phoneAddress + u"/24"_qs, u"dev"_qs, cableB},
            {u"-n"_qs, computer, u"link"_qs, u"set"_qs, u"lo"_qs, u"up"_qs},
            {u"-n"_qs, phone, u"link"_qs, u"set"_qs, u"lo"_qs, u"up"_qs},
            {u"-n"_qs, computer, u"link"_qs, u"set"_qs, cableA, u"up"_qs},
            {u"-n"_qs, phone, u"link"_qs, u"set"_qs, cableB, u"up"_qs},
        };
        for (const QStringList &step : steps) {
            const IpRun run = runIp(step);
            if (!run.ok)
                return u"ip "_qs + step.join(u' ') + u": "_qs + run.output;
        }
        return {};
    }

    const QString computer;
    const QString phone;
};

TEST(DiscoveryInNamespaces, FindsTheComputerOverRealInterfacesAndHttp)
{
    if (QProcess::execute(QStringLiteral("ip"), {u"-V"_qs}) != 0)
        GTEST_SKIP() << "iproute2's ip is not installed, so no network namespaces can be made";
    NamespacePair namespaces;
    if (const QString why = namespaces.make(); !why.isEmpty())
        GTEST_SKIP() << "network namespaces cannot be made on this machine (" << why.toStdString() << ")";

    // The phone's namespace holds nothing but its loopback and its end of the cable.
    const IpRun addresses = runIp({u"-n"_qs, namespaces.phone, u"-4"_qs, u"-o"_qs, u"addr"_qs});
    ASSERT_TRUE(addresses.ok);
    EXPECT_EQ(addresses.output.count(u"inet "_qs), 2) << addresses.output.toStdString();

    // The computer sits outside the phone's near list, so the search has to
    // wait out the silent near hosts and find it in the first sweep chunk.
    QProcess computer;
    computer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    computer.start(QStringLiteral("ip"), {u"netns"_qs, u"exec"_qs, namespaces.computer, QStringLiteral(ORBIN_HOUSEHOLD_BIN), u"--listen"_qs,
                                          computerAddress, u"--port"_qs, u"4782"_qs, u"--words"_qs, sixWords});
    ASSERT_TRUE(computer.waitForReadyRead(15000)) << "the reference computer did not start";
    ASSERT_TRUE(computer.readLine().startsWith("listening on http://" + computerAddress.toUtf8() + ":4782"));

    QProcess phone;
    phone.start(QStringLiteral("ip"), {u"netns"_qs, u"exec"_qs, namespaces.phone, QStringLiteral(ORBIN_NETNS_DISCOVER_BIN)});
    ASSERT_TRUE(phone.waitForFinished(60000)) << "discovery did not end";
    const QByteArray printed = phone.readAllStandardOutput();
    EXPECT_EQ(phone.exitCode(), 0) << printed.constData() << phone.readAllStandardError().constData();

    const QJsonObject found = QJsonDocument::fromJson(printed).object();
    EXPECT_EQ(found[u"url"].toString(), u"http://"_qs + computerAddress + u":4782"_qs);
    EXPECT_EQ(found[u"words"].toArray().toVariantList(), QVariant(sixWords.split(u' ')).toList());
    EXPECT_FALSE(found[u"public"].toString().isEmpty());

    computer.kill();
    computer.waitForFinished(5000);
}

} // namespace
