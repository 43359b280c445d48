// Clocks: a millisecond tick that wraps at 32 bits, local and UTC time.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t TickCount();
// Tests: shift the tick so that a wrap can be reached (added to the tick).
void SetTickOffset(uint32_t offset);

struct DateTime {
    int year, month, day;  // month 1..12
    int hour, minute, second, millisecond;
};
DateTime LocalNow();
DateTime UtcNow();

}  // namespace plat
