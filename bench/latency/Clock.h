// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <thread>

// One monotonic clock for every timestamp of the probe, so times taken around different
// processes and X requests compare directly.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

inline double msSince(TimePoint start, TimePoint end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

inline TimePoint deadlineIn(double ms)
{
    return Clock::now() + std::chrono::microseconds(long(ms * 1000));
}

inline void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(long(ms * 1000)));
}
