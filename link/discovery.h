// SPDX-License-Identifier: MIT
#pragma once

#include "link/findcomputer.h"
#include "link/localaddresses.h"

/**
 * What the screens look for the computer with: the phone's interfaces and
 * the prober that asks one address. The app hands in the system's list and
 * the HTTP probe; tests hand in a fixed list and a prober of their own, so
 * no test ever searches the machine's real networks.
 */
struct Discovery {
    const InterfaceList &interfaces;
    ComputerProber &prober;

    /** The search over the private subnets. */
    [[nodiscard]] QCoro::Task<std::optional<FoundDoor>> find(QString expectedPublic, QPointer<Cancellation> cancellation = {}) const
    {
        return findComputer(interfaces, prober, std::move(expectedPublic), std::move(cancellation));
    }
    /** One address only: the remembered door. */
    [[nodiscard]] QCoro::Task<std::optional<FoundDoor>> probe(QString door, QString expectedPublic, QPointer<Cancellation> cancellation = {}) const
    {
        return prober.probe(std::move(door), std::move(expectedPublic), std::move(cancellation));
    }
};
