// LuTerm sending a file: File -> TX Binary of one megabyte over a
// pseudo-terminal pair with no character delay, the far end reading as fast
// as it can. Prints the bytes per second, the processor time of the UI
// thread and the longest gap between two processed window events (a 2 ms
// timer) while the bytes go out. Never fails on time.
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "common/file_dialog.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/main_frame.h"
#include "terminal/ui/term_ui.h"

namespace {

constexpr int kBytes = 1 << 20;
constexpr double kGapGoalMs = 50;

double ThreadCpu()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    CLuTermApp app(qargc, qargv);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    char tmpl[] = "/tmp/luterm-transfer-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    QDir::setCurrent(QString::fromStdString(dir));
    plat::SetSettingsDir(dir);
    std::ofstream(dir + "/COMPORTS.INI") << "COM1=" << ptsname(master) << "\r\n";
    std::ofstream(dir + "/LUTERM.INI") << "COM_MSG=0\r\n";
    std::string data(kBytes, '\0');
    std::mt19937 rng(7);
    for (char& c : data)
        c = static_cast<char>(rng());
    std::ofstream(dir + "/file.bin", std::ios::binary) << data;
    SetMsgBoxHook([](const std::string&, const std::string& text, int) {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return 1;
    });
    SetFileDialogHook([&](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = dir + "/file.bin";
        return true;
    });

    if (!app.InitInstance())
        return 1;
    app.MainFrame()->OnComOpenClose();
    if (!ComPort.m_Open) {
        std::printf("port did not open\n");
        return 1;
    }

    // The far end.
    std::atomic<long> got {0};
    std::atomic<bool> stop {false};
    std::thread reader([&] {
        char buf[65536];
        while (!stop) {
            pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                const ssize_t r = ::read(master, buf, sizeof buf);
                if (r > 0)
                    got += r;
            }
        }
    });

    // Events processed during the transfer: a 2 ms timer notes its gaps
    // while the bytes go out (between the RUNNING and the READY window).
    using Clock = std::chrono::steady_clock;
    Clock::time_point last {}, first {}, done {};
    double cpuFirst = 0, cpuDone = 0, maxGap = 0;
    long ticks = 0, over20 = 0;
    auto noteGap = [&](Clock::time_point now) {
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        maxGap = std::max(maxGap, gap);
        over20 += gap > 20 ? 1 : 0;
    };
    QTimer tick;
    tick.setInterval(2);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (TxCount > 0 && first == Clock::time_point {}) {
            first = now;
            cpuFirst = ThreadCpu();
        } else if (TxCount > 0 && TxCount < kBytes) {
            noteGap(now);
            ++ticks;
        } else if (TxCount >= kBytes && done == Clock::time_point {}) {
            noteGap(now);
            done = now;
            cpuDone = ThreadCpu();
        }
        last = now;
    });
    tick.start();
    app.MainFrame()->OnCommand(ID_FILE_TX_BINARY);
    tick.stop();
    const auto wait = Clock::now() + std::chrono::seconds(5);
    while (got < kBytes && Clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    reader.join();

    if (done == Clock::time_point {} || first == Clock::time_point {}) {
        std::printf("transfer did not finish: %d of %d bytes sent, %ld read\n", TxCount, kBytes, got.load());
        return 1;
    }
    const double wall = std::chrono::duration<double>(done - first).count();
    const double cpu = cpuDone - cpuFirst;
    std::printf("File -> TX Binary, 1 MB over a pseudo-terminal at CharDelay 0: %d bytes sent, "
                "%ld read at the far end, %.2f s = %.0f bytes/s\n",
                TxCount, got.load(), wall, kBytes / wall);
    std::printf("UI thread CPU during the transfer: %.2f s (%.0f%% of its time)\n", cpu, 100 * cpu / wall);
    std::printf("longest gap between processed events: %.1f ms over %ld timer events, "
                "%ld gaps above 20 ms (goal < %.0f ms)\n",
                maxGap, ticks, over20, kGapGoalMs);

    app.MainFrame()->OnComOpenClose();
    app.ExitInstance();
    close(master);
    return 0;
}
