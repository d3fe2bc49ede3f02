// SPDX-License-Identifier: MIT
#include "sleeper.h"

#include <QTimer>

#include <QCoroTimer>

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
    // QCoro's own timer awaiter: its generic signal awaiter hands on the
    // timeout's private-signal argument as a null reference.
    co_await timer;
    co_return !cut;
}
