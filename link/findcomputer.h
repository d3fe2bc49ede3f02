// SPDX-License-Identifier: MIT
#pragma once

#include "link/localaddresses.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

/** The computer as a probe found it. */
struct FoundDoor {
    QString url;       // "http://" + host + ":4782"; becomes the copy's door
    QStringList words; // the six words the computer shows on its own screen
    QString publicKey; // becomes the copy's sealPublic
};

/** Asks one address whether the computer is there; every failure is none. */
class ComputerProber
{
public:
    virtual ~ComputerProber() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation) = 0;
};

/** The real probe: GET door + "/api/seal" within 0.7 seconds. */
class HttpProber final : public ComputerProber
{
public:
    explicit HttpProber(QNetworkAccessManager &network) : m_network(network) {}
    QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation) override;

private:
    QNetworkAccessManager &m_network;
};

/** Reads a probe's answer: six words and a key (the expected one when given). */
std::optional<FoundDoor> readSealAnswer(const QString &door, int status, const QByteArray &body, const QString &expectedPublic);

[[nodiscard]] QCoro::Task<std::optional<FoundDoor>> probeComputer(QNetworkAccessManager &network, QString door, QString expectedPublic,
                                                                  QPointer<Cancellation> cancellation = {});

/**
 * Probes every host at once; the first valid answer wins, the other probes
 * are cancelled and awaited before the group returns.
 */
[[nodiscard]] QCoro::Task<std::optional<FoundDoor>> probeGroup(ComputerProber &prober, QStringList hosts, QString expectedPublic,
                                                               QPointer<Cancellation> cancellation = {});

/**
 * Looks for the computer on the phone's private subnets: the hosts near each
 * own address first, then every host of each subnet in chunks of 32.
 * An empty expectedPublic accepts any computer.
 */
[[nodiscard]] QCoro::Task<std::optional<FoundDoor>> findComputer(const InterfaceList &interfaces, ComputerProber &prober, QString expectedPublic,
                                                                 QPointer<Cancellation> cancellation = {});
