// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

/** Wall-clock time; tests use a fixed or virtual one. */
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 secondsSinceEpoch() const = 0;
};

class SystemClock final : public Clock
{
public:
    qint64 secondsSinceEpoch() const override;
};

Clock &systemClock();
