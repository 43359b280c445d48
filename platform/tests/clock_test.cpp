// The 32-bit tick and the wall clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

TEST(Clock, TickWrapsAndDifferencesStaySmall)
{
    // Zeroing the offset first gives the raw tick, from which an offset is derived that leaves 50
    // ms before 0xFFFFFFFF.
    plat::SetTickOffset(0);
    uint32_t base = plat::TickCount();
    // Put the wrap 50 ms ahead.
    plat::SetTickOffset(uint32_t(0xFFFFFFFFu - base - 50u));
    uint32_t before = plat::TickCount();
    EXPECT_GT(before, 0xFFFFFF00u);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    uint32_t after = plat::TickCount();
    EXPECT_LT(after, 0x10000u);  // wrapped
    // Unsigned subtraction across the wrap still gives the elapsed time, about 120. The upper
    // bound of 5000 rejects a difference near 2^32.
    uint32_t diff = after - before;
    EXPECT_GE(diff, 110u);
    EXPECT_LT(diff, 5000u);
    // Resets the offset so later tests see the plain tick.
    plat::SetTickOffset(0);
}

TEST(Clock, WallClockFields)
{
    // Sample again if a second boundary fell between the readings.
    std::time_t now = 0;
    plat::DateTime u {}, l {};
    // Up to five tries for a sample where time() did not change and both clocks show the same
    // second. After five tries the last sample is compared anyway.
    for (int i = 0; i < 5; ++i) {
        now = std::time(nullptr);
        u = plat::UtcNow();
        l = plat::LocalNow();
        if (std::time(nullptr) == now && l.second == u.second)
            break;
    }
    std::tm utc {};
    gmtime_r(&now, &utc);
    EXPECT_EQ(u.year, utc.tm_year + 1900);
    EXPECT_EQ(u.month, utc.tm_mon + 1);
    EXPECT_EQ(u.day, utc.tm_mday);
    EXPECT_EQ(u.hour, utc.tm_hour);
    EXPECT_EQ(u.minute, utc.tm_min);
    EXPECT_EQ(u.second, utc.tm_sec);
    std::tm loc {};
    localtime_r(&now, &loc);
    // For the local time only the hour and the day are compared with localtime_r.
    EXPECT_EQ(l.hour, loc.tm_hour);
    EXPECT_EQ(l.day, loc.tm_mday);
    for (const auto& d : {u, l}) {
        EXPECT_GE(d.month, 1);
        EXPECT_LE(d.month, 12);
        EXPECT_GE(d.millisecond, 0);
        EXPECT_LE(d.millisecond, 999);
    }
}

}  // namespace
