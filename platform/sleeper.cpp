// SPDX-License-Identifier: MIT
#include "sleeper.h"

#include <QTimer>

#include <QCoroSignal>

QCoro::Task<bool> TimerSleeper::sleep(std::chrono::milliseconds duration, QPointer<Cancellation> cancellation)
{
    if (cancellation && cancellation->isCancelled())
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::CoarseTimer);
    bool cut = false;
    // A cancellation (or its owner going away) ends the wait at once through the same timer.
    const auto cutShort = [&timer, &cut] {
        cut = true;
        timer.start(0);
    };
    if (cancellation) {
        QObject::connect(cancellation, &Cancellation::cancelled, &timer, cutShort);
        QObject::connect(cancellation, &QObject::destroyed, &timer, cutShort);
    }
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return !cut;
}
