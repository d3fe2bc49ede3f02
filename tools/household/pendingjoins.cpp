// SPDX-License-Identifier: MIT
#include "pendingjoins.h"

bool PendingJoins::add(const QString &mac)
{
    if (mac.isEmpty() || mac.size() > maxMacLength)
        return false;
    // A phone asking again moves to the newest end, so it is the last to be forgotten.
    m_macs.removeAll(mac);
    if (m_macs.size() >= capacity)
        m_macs.removeFirst();
    m_macs.append(mac);
    return true;
}
