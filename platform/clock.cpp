// Clocks: the 32-bit millisecond tick and the wall clock.
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace plat {
namespace {

// Added to every tick; relaxed ordering suffices because the offset orders no other data.
std::atomic<uint32_t> g_tickOffset {0};

DateTime FromTimespec(const timespec& ts, bool utc)
{
    std::tm tm {};
    time_t secs = ts.tv_sec;
    if (utc)
        gmtime_r(&secs, &tm);
    else
        localtime_r(&secs, &tm);
    DateTime d;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    // Truncated, never rounded: a tv_nsec of 999999999 gives 999, not 1000.
    d.millisecond = int(ts.tv_nsec / 1000000);
    return d;
}

}  // namespace

uint32_t TickCount()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Kept in 64 bits; the cast below drops the high bits, so the tick wraps at 2^32, and adding
    // the offset wraps the same way as unsigned arithmetic.
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms) + g_tickOffset.load(std::memory_order_relaxed);
}

void SetTickOffset(uint32_t offset) { g_tickOffset.store(offset, std::memory_order_relaxed); }

DateTime LocalNow()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return FromTimespec(ts, false);
}

DateTime UtcNow()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return FromTimespec(ts, true);
}

}  // namespace plat
