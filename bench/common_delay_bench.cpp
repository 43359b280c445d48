// DelayMs: overshoot of short waits and the processor time a 1 s wait
// burns, sleeping in the event loop (DelayMs) against the busy loop
// (DelayMsBusy). Prints figures only.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/msg.h"

namespace {

// Returns the processor time this process has used so far, in milliseconds, from the per-process
// CPU clock; only the difference between two calls is meaningful.
double CpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Each wait is timed on the steady clock and its excess over ms is kept; rounds must be at least
// one, because the report reads the first, middle and last entries.
void Overshoot(const char* name, void (*delay)(uint32_t), uint32_t ms, int rounds)
{
    std::vector<double> over;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        delay(ms);
        const auto t1 = std::chrono::steady_clock::now();
        over.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() - ms);
    }
    // After sorting, front and back are min and max, and index size/2 is the upper middle, e.g.
    // entry 20 of 40.
    std::sort(over.begin(), over.end());
    double sum = 0;
    for (double v : over)
        sum += v;
    std::printf("  %-6s %3u ms: overshoot mean %6.3f ms, median %6.3f, min %6.3f, max %6.3f\n", name, ms,
                sum / over.size(), over[over.size() / 2], over.front(), over.back());
}

// Compares the processor time used during one 1000 ms wait with the wall time it took.
void CpuOfOneSecond(const char* name, void (*delay)(uint32_t))
{
    const double c0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    delay(1000);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = CpuMs();
    std::printf("  %-6s 1000 ms wait: %7.1f ms CPU over %7.1f ms wall\n", name, c1 - c0,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
}

}  // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller set one, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = 40;
    std::printf("DelayMs overshoot (%d waits each)\n", rounds);
    for (uint32_t ms : {10u, 20u, 50u}) {
        Overshoot("sleep", DelayMs, ms, rounds);
        Overshoot("busy", DelayMsBusy, ms, rounds);
    }
    std::printf("Processor time of one wait\n");
    CpuOfOneSecond("sleep", DelayMs);
    CpuOfOneSecond("busy", DelayMsBusy);
    return 0;
}
