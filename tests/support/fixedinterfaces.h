// SPDX-License-Identifier: MIT
#pragma once

#include "link/localaddresses.h"

/** The phone's addresses as the test gives them, never the machine's. */
class FixedInterfaces final : public InterfaceList
{
public:
    explicit FixedInterfaces(QStringList addresses) : m_addresses(std::move(addresses)) {}
    QStringList ipv4Addresses() const override { return m_addresses; }

private:
    QStringList m_addresses;
};
