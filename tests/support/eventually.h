// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

/**
 * Runs the event loop until the condition holds or the limit passes; whether
 * it holds. The loop sleeps until something happens (a tick every 10 ms at
 * the latest), so waiting burns no CPU that the code under test should get.
 */
template<typename Condition>
bool eventually(Condition condition, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(10);
    while (!condition() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return condition();
}
