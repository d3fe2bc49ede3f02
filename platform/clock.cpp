// SPDX-License-Identifier: MIT
#include "clock.h"

#include <QDateTime>

qint64 SystemClock::secondsSinceEpoch() const
{
    return QDateTime::currentSecsSinceEpoch();
}

Clock &systemClock()
{
    // One SystemClock, made on first call and shared by all callers.
    static SystemClock clock;
    return clock;
}
