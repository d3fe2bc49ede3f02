// SPDX-License-Identifier: MIT
#pragma once

// The small measures the benchmarks share.

#include <algorithm>
#include <ctime>
#include <vector>

/** The processor time this process has used, all its threads together, in seconds. */
inline double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/** The middle value (the mean of the two middle ones for an even count); negative when there are none. */
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
