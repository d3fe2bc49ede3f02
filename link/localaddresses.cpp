// SPDX-License-Identifier: MIT
#include "localaddresses.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

constexpr int neighbours = 24;
constexpr int chunkSize = 32;

// Pieces that are not decimal numbers are skipped, so such an address has fewer than four numbers
// and fails isPrivateAddress.
QList<int> numbersOf(const QString &address)
{
    QList<int> numbers;
    for (const QString &piece : address.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok, 10);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

QString prefixOf(const QString &address)
{
    QStringList pieces = address.split(u'.', Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    return pieces.join(u'.');
}

} // namespace

QStringList SystemInterfaces::ipv4Addresses() const
{
    QStringList addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char host[1025] = {};
        // Only AF_INET entries reach this point, so the size of sockaddr_in fits; NI_NUMERICHOST
        // gives dotted digits without a name lookup.
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        addresses.append(QString::fromLatin1(host));
    }
    freeifaddrs(list);
    return addresses;
}

bool isPrivateAddress(const QString &address)
{
    const QList<int> n = numbersOf(address);
    if (n.size() != 4)
        return false;
    // Accepts 10.x.x.x, 172.16–31.x.x and 192.168.x.x.
    return n[0] == 10 || (n[0] == 172 && n[1] >= 16 && n[1] <= 31) || (n[0] == 192 && n[1] == 168);
}

QStringList localAddresses(const InterfaceList &interfaces)
{
    QStringList privateOnes;
    for (const QString &address : interfaces.ipv4Addresses())
        if (isPrivateAddress(address))
            privateOnes.append(address);
    return privateOnes;
}

QStringList subnetPrefixes(const QStringList &addresses)
{
    QStringList prefixes;
    for (const QString &address : addresses) {
        const QString prefix = prefixOf(address);
        if (!prefix.isEmpty() && !prefixes.contains(prefix))
            prefixes.append(prefix);
    }
    return prefixes;
}

QStringList nearHosts(const QStringList &addresses)
{
    QStringList hosts;
    auto add = [&hosts](const QString &host) {
        if (!hosts.contains(host))
            hosts.append(host);
    };
    for (const QString &address : addresses) {
        const QStringList pieces = address.split(u'.', Qt::SkipEmptyParts);
        bool ok = false;
        // An address without four pieces, or with a last piece that is not a number, adds no
        // hosts.
        const int own = pieces.size() == 4 ? pieces[3].toInt(&ok, 10) : 0;
        if (!ok)
            continue;
        const QString prefix = pieces.mid(0, 3).join(u'.') + u'.';
        add(prefix + u'1');
        for (int k = 1; k <= neighbours; ++k) {
            if (own - k >= 1)
                add(prefix + QString::number(own - k));
            if (own + k <= 254)
                add(prefix + QString::number(own + k));
        }
    }
    for (const QString &prefix : subnetPrefixes(addresses))
        add(prefix + u".1"_qs);
    return hosts;
}

QList<QStringList> sweepChunks(const QString &prefix)
{
    QList<QStringList> chunks;
    // Chunks start at 1, 33, 65 and so on up to 225; the eighth holds 225–254.
    for (int first = 1; first <= 254; first += chunkSize) {
        QStringList chunk;
        for (int host = first; host < first + chunkSize && host <= 254; ++host)
            chunk.append(prefix + u'.' + QString::number(host));
        chunks.append(chunk);
    }
    return chunks;
}
