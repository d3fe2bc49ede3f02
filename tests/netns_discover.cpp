// SPDX-License-Identifier: MIT
// Runs the phone's discovery over the interfaces of the network namespace it
// was started in and prints what it found as one JSON line ({} for nothing).
// Only the namespace test starts it, inside a namespace of its own making.
#include "link/findcomputer.h"
#include "link/localaddresses.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <cstdio>

namespace {

QCoro::Task<int> discover(QString expectedPublic)
{
    SystemInterfaces interfaces;
    QNetworkAccessManager network;
    HttpProber prober(network);
    const std::optional<FoundDoor> found = co_await findComputer(interfaces, prober, expectedPublic);
    QJsonObject printed;
    if (found)
        printed = {{u"url"_qs, found->url}, {u"words"_qs, QJsonArray::fromStringList(found->words)}, {u"public"_qs, found->publicKey}};
    std::printf("%s\n", QJsonDocument(printed).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    co_return found ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return QCoro::waitFor(discover(app.arguments().value(1)));
}
