// SPDX-License-Identifier: MIT
#pragma once

// The phones that asked to join and have not registered yet. Anyone on the
// network may ask, so the list is bounded: past its size the oldest asking
// phone is forgotten (it only has to ask again), and a mac longer than any a
// phone makes is not taken at all.

#include <QList>
#include <QString>

class PendingJoins
{
public:
    static constexpr qsizetype maxMacLength = 64;
    static constexpr qsizetype capacity = 256;

    /** Notes the mac as asking to join; false, noting nothing, when it is empty or longer than maxMacLength. */
    bool add(const QString &mac);
    bool contains(const QString &mac) const { return m_macs.contains(mac); }
    void remove(const QString &mac) { m_macs.removeAll(mac); }
    qsizetype size() const { return m_macs.size(); }

private:
    QList<QString> m_macs; // oldest first
};
