// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"

#include <QPointer>

#include <QCoroTask>

#include <chrono>

/** Waiting a while, ended early by a cancellation; tests hand in one they step by hand. */
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    /** True when the whole time passed; false when the cancellation fired first (or already had). */
    [[nodiscard]] virtual QCoro::Task<bool> sleep(std::chrono::milliseconds duration, QPointer<Cancellation> cancellation) = 0;
};

/** Sleeps on a timer of the calling thread's event loop, which keeps running meanwhile. */
class TimerSleeper final : public Sleeper
{
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, QPointer<Cancellation> cancellation) override;
};
