// LuTerm line lists: a million one-character entries (a megabyte received in
// display mode 0), then random access to them. Prints time and heap bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "terminal/core/term_lists.h"
#include "terminal/core/tests/heap_counter.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    const uint32_t n = 1000000;
    // Heap figures are printed as differences from this base, and the peak is reset so it covers
    // only the append loop below.
    const long long base = HeapLiveBytes();
    HeapResetPeak();

    auto t0 = Clock::now();
    for (uint32_t i = 0; i < n; ++i) {
        // Entries cycle through 'A' to 'Z', so entry 27 (i = 26) is 'A' again; each is one
        // character plus its terminator.
        const char text[2] = {static_cast<char>('A' + i % 26), 0};
        ListAddText(RxList, text);
    }
    auto t1 = Clock::now();
    const double appendMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Nanoseconds per entry: ms × 1e6 / n, so 50 ms gives 50 ns.
    std::printf("append %u one-byte entries: %.1f ms (%.1f ns/entry)\n", n, appendMs, appendMs * 1e6 / n);
    std::printf("  text bytes %zu, heap in use %.2f MB, peak during growth %.2f MB (limit 32 MB)\n", RxList.TextBytes(),
                (HeapLiveBytes() - base) / 1048576.0, (HeapPeakBytes() - base) / 1048576.0);

    std::mt19937 rng(42);
    // Draws positions 1 to n inclusive.
    std::uniform_int_distribution<int32_t> pick(1, static_cast<int32_t>(n));
    const int lookups = 1000000;
    unsigned sum = 0;
    t0 = Clock::now();
    for (int i = 0; i < lookups; ++i)
        sum += static_cast<unsigned char>(ListGetAt(RxList, pick(rng))[0]);
    t1 = Clock::now();
    const double getMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    std::printf("random ListGetAt x %d: %.1f ms (%.1f ns/lookup, checksum %u)\n", lookups, getMs, getMs * 1e6 / lookups,
                sum);

    // A page of the receive view: ListGetAt for the first line, then ListGetNext.
    t0 = Clock::now();
    for (int page = 0; page < 10000; ++page) {
        // Each page starts at a random position, so pages never run in order.
        sum += static_cast<unsigned char>(ListGetAt(RxList, pick(rng))[0]);
        for (int k = 0; k < 99; ++k)
            sum += static_cast<unsigned char>(ListGetNext(RxList)[0]);
    }
    t1 = Clock::now();
    std::printf("10000 pages of 100 lines (GetAt + 99 GetNext): %.1f ms (%.1f us/page)\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::micro>(t1 - t0).count() / 10000);
    ListClear(RxList);
    // The exit status is 1 only when the checksum is zero.
    return sum == 0;
}
