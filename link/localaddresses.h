// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

/** Where the phone's IPv4 addresses come from; tests hand in a fixed list. */
class InterfaceList
{
public:
    virtual ~InterfaceList() = default;
    /** Every IPv4 address as numeric text, in the order the system lists its interfaces. */
    virtual QStringList ipv4Addresses() const = 0;
};

/** The system's list: getifaddrs with numeric host formatting. */
class SystemInterfaces final : public InterfaceList
{
public:
    QStringList ipv4Addresses() const override;
};

/** 10/8, 172.16/12 and 192.168/16; loopback and link-local never qualify. */
bool isPrivateAddress(const QString &address);

/** The private addresses of the list, in order. */
QStringList localAddresses(const InterfaceList &interfaces);

/** The distinct first three numbers of each address ("192.168.1"), first seen first. */
QStringList subnetPrefixes(const QStringList &addresses);

/** The gateway and the 24 hosts on either side of each own address, then each prefix's ".1", without repeats. */
QStringList nearHosts(const QStringList &addresses);

/** The hosts 1–254 of a prefix in chunks of 32. */
QList<QStringList> sweepChunks(const QString &prefix);
