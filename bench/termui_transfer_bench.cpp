// LuTerm sending a file: File -> TX Binary with no character delay, the far
// end reading as fast as it can.
// - One megabyte over a bare pseudo-terminal pair (no line rate at all),
//   against a plain sender that makes one write() per byte on a pair of
//   its own with the same far end: both times, their ratio (goal at most
//   1.5 x) and the processor share of each sender's thread.
// - 20 kB through the simulated UART (tests/support/sim_uart.h) at 9600 and
//   115200 baud, as over a real line: the time against the line's floor
//   (bytes x 10 / baud; goal at most 1.05 x).
// - 200 kB through the simulated UART at 115200 to a far end that echoes
//   everything: the most echo the far end holds unread by the terminal
//   during the transfer, in line time (goal at most one display interval,
//   0.1 s), in both poll modes, with the floor ratio and the event gaps.
// Each prints the processor time of the UI thread (goal below 5 % of a core
// while paced at 115200) and the longest gap between two processed window
// events, a 2 ms timer (goal below 50 ms), while the bytes go out. Never
// fails on time. "termui_transfer_bench pty [runs]" runs the first case
// only, runs times (default 1).
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "common/file_dialog.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "sim_uart.h"  // tests/support
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/main_frame.h"
#include "terminal/ui/term_ui.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kPtyBytes = 1 << 20;
constexpr int kLineBytes = 20 * 1024;
constexpr int kEchoBytes = 200 * 1024;
constexpr double kEchoGoalS = 0.1;
constexpr double kGapGoalMs = 50;
constexpr double kFloorGoal = 1.05;
constexpr double kCpuGoal = 5;
constexpr double kPlainGoal = 1.5;

double ThreadCpu()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Figures {
    bool finished = false;
    int sent = 0;
    long read = 0;
    double wall = 0, cpu = 0, maxGap = 0;
    long ticks = 0, over20 = 0;
    long maxOwed = 0;  // the most echo the far end held that the terminal had not read
};

// The far end of a line: reads what arrives as fast as it can, on a thread
// of its own; with echo it sends back everything it reads (master is
// non-blocking then).
class FarEnd {
public:
    FarEnd(int master, bool echo)
        : m_thread([this, master, echo] {
              char buf[65536];
              std::string owed;  // echo not yet taken by the line
              while (!m_stop) {
                  pollfd p {master, POLLIN, 0};
                  if (poll(&p, 1, echo ? 1 : 20) > 0 && (p.revents & POLLIN)) {
                      const ssize_t r = ::read(master, buf, sizeof buf);
                      if (r > 0) {
                          if (echo)
                              owed.append(buf, size_t(r));
                          got += r;
                      }
                  }
                  if (!owed.empty()) {
                      const ssize_t w = ::write(master, owed.data(), owed.size());
                      if (w > 0)
                          owed.erase(0, size_t(w));
                  }
              }
          })
    { }
    ~FarEnd() { Stop(); }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<long> got {0};

private:
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

// The plain sender: one blocking write() per byte to the raw slave of a
// pseudo-terminal pair of its own, the far end read as LuTerm's is. Its
// time and the processor time of its thread.
bool PlainSender(const std::string& data, double& wall, double& cpu)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios t {};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        close(master);
        return false;
    }
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    bool ok = true;
    {
        FarEnd far(master, false);
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpu();
        for (const char c : data) {
            if (::write(slave, &c, 1) != 1) {
                ok = false;
                break;
            }
        }
        cpu = ThreadCpu() - cpu0;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (far.got < long(data.size()) && std::chrono::steady_clock::now() < wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ok = ok && far.got == long(data.size());
    }
    close(slave);
    close(master);
    return ok;
}

// One File -> TX Binary of `bytes` with the far end on `master`; with echo
// the far end sends back everything it reads (master is non-blocking then).
Figures Transfer(CLuTermApp& app, int master, int bytes, bool echo = false)
{
    Figures f;
    app.MainFrame()->OnComOpenClose();
    if (!ComPort.m_Open) {
        std::printf("port did not open\n");
        return f;
    }
    FarEnd far(master, echo);
    const std::atomic<long>& got = far.got;

    // Events processed during the transfer: a 2 ms timer notes its gaps
    // while the bytes go out (between the RUNNING and the READY window).
    using Clock = std::chrono::steady_clock;
    Clock::time_point last {}, first {}, done {};
    double cpuFirst = 0, cpuDone = 0;
    auto noteGap = [&](Clock::time_point now) {
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        f.maxGap = std::max(f.maxGap, gap);
        f.over20 += gap > 20 ? 1 : 0;
    };
    QTimer tick;
    tick.setInterval(2);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (TxCount > 0 && first == Clock::time_point {}) {
            first = now;
            cpuFirst = ThreadCpu();
        } else if (TxCount > 0 && TxCount < bytes) {
            noteGap(now);
            ++f.ticks;
            if (echo)
                f.maxOwed = std::max(f.maxOwed, got.load() - RxCount);
        } else if (TxCount >= bytes && done == Clock::time_point {}) {
            noteGap(now);
            done = now;
            cpuDone = ThreadCpu();
        }
        last = now;
    });
    tick.start();
    // Started as the user starts it: from the handling of an event, where
    // the main loop's idle polling does not run.
    bool returned = false;
    QTimer::singleShot(0, [&] {
        app.MainFrame()->OnCommand(ID_FILE_TX_BINARY);
        returned = true;
    });
    while (!returned)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    tick.stop();
    const auto wait = Clock::now() + std::chrono::seconds(5);
    while (got < bytes && Clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    far.Stop();
    app.MainFrame()->OnComOpenClose();

    f.sent = TxCount;
    f.read = got.load();
    f.finished = done != Clock::time_point {} && first != Clock::time_point {};
    if (f.finished) {
        f.wall = std::chrono::duration<double>(done - first).count();
        f.cpu = cpuDone - cpuFirst;
    } else {
        std::printf("transfer did not finish: %d of %d bytes sent, %ld read\n", TxCount, bytes, f.read);
    }
    return f;
}

void PrintEvents(const Figures& f)
{
    std::printf("  UI thread CPU during the transfer: %.3f s (%.1f%% of a core)\n", f.cpu, 100 * f.cpu / f.wall);
    std::printf("  longest gap between processed events: %.1f ms over %ld timer events, "
                "%ld gaps above 20 ms (goal < %.0f ms)\n",
                f.maxGap, f.ticks, f.over20, kGapGoalMs);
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
    static const lutest::TempDir tmp("luterm-transfer");  // goes after the program's end
    const std::string dir = tmp.Path();
    QDir::setCurrent(QString::fromStdString(dir));
    plat::SetSettingsDir(dir);
    std::ofstream(dir + "/COMPORTS.INI") << "COM1=" << ptsname(master) << "\r\n";
    std::ofstream(dir + "/LUTERM.INI") << "COM_MSG=0\r\n";
    std::string data(kPtyBytes, '\0');
    std::mt19937 rng(7);
    for (char& c : data)
        c = static_cast<char>(rng());
    std::ofstream(dir + "/file.bin", std::ios::binary) << data;
    std::ofstream(dir + "/line.bin", std::ios::binary) << data.substr(0, kLineBytes);
    std::string chosenFile = dir + "/file.bin";
    SetMsgBoxHook([](const std::string&, const std::string& text, int) {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return 1;
    });
    SetFileDialogHook([&](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = chosenFile;
        return true;
    });

    if (!app.InitInstance())
        return 1;

    const bool ptyOnly = argc > 1 && std::string(argv[1]) == "pty";
    const int runs = ptyOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        const Figures f = Transfer(app, master, kPtyBytes);
        if (!f.finished)
            return 1;
        std::printf("File -> TX Binary, 1 MB over a pseudo-terminal at CharDelay 0: %d bytes sent, "
                    "%ld read at the far end, %.2f s = %.0f bytes/s\n",
                    f.sent, f.read, f.wall, kPtyBytes / f.wall);
        PrintEvents(f);
        double plainWall = 0, plainCpu = 0;
        if (!PlainSender(data, plainWall, plainCpu)) {
            std::printf("  the plain sender did not finish\n");
            ++failed;
            continue;
        }
        std::printf("  a plain sender, one write() per byte: %.2f s, its thread %.1f%% of a core; "
                    "LuTerm takes %.2f x its time (goal <= %.1f x)\n",
                    plainWall, 100 * plainCpu / plainWall, f.wall / plainWall, kPlainGoal);
    }
    close(master);
    if (ptyOnly) {
        app.ExitInstance();
        return failed ? 1 : 0;
    }

    // Through the simulated UART: the line's own pace.
    auto sim = std::make_shared<SimUart>();
    SimUartScope scope(sim);
    std::ofstream(dir + "/COMPORTS.INI") << "COM1=" << sim->Path() << "\r\n";
    chosenFile = dir + "/line.bin";
    const struct {
        int baudIndex;
        double baud;
    } lines[] = {{7, 9600}, {11, 115200}};
    for (const auto& l : lines) {
        COM_BAUD = l.baudIndex;
        const Figures f = Transfer(app, sim->Master(), kLineBytes);
        if (!f.finished) {
            ++failed;
            continue;
        }
        const double floor = kLineBytes * 10 / l.baud;
        std::printf("File -> TX Binary, 20 kB through a simulated UART at %.0f baud: %d bytes sent, %ld read, "
                    "%.3f s against the line's %.3f s = %.3f x (goal <= %.2f x)\n",
                    l.baud, f.sent, f.read, f.wall, floor, f.wall / floor, kFloorGoal);
        PrintEvents(f);
        if (l.baud == 115200)
            std::printf("  (goal for the UI thread while paced at 115200: < %.0f%% of a core)\n", kCpuGoal);
    }

    // An echoing far end: what it sends back is read as the file goes.
    std::ofstream(dir + "/echo.bin", std::ios::binary) << data.substr(0, kEchoBytes);
    chosenFile = dir + "/echo.bin";
    COM_BAUD = 11;
    for (int mode : {POLL_CONTINUOUS, POLL_INTERVAL}) {
        COM_POLL_MODE = mode;
        const Figures f = Transfer(app, sim->Master(), kEchoBytes, true);
        if (!f.finished) {
            ++failed;
            continue;
        }
        const double floor = kEchoBytes * 10 / 115200.0;
        std::printf("File -> TX Binary, 200 kB at 115200 baud to an echoing far end, %s polling: %d bytes sent, "
                    "%.3f s against the line's %.3f s = %.3f x (goal <= %.2f x)\n",
                    mode == POLL_INTERVAL ? "interval" : "continuous", f.sent, f.wall, floor, f.wall / floor,
                    kFloorGoal);
        std::printf("  most echo unread at the far end: %ld bytes = %.3f s of the line (goal <= %.2f s); "
                    "%d bytes received\n",
                    f.maxOwed, f.maxOwed * 10 / 115200.0, kEchoGoalS, RxCount);
        PrintEvents(f);
    }

    app.ExitInstance();
    return failed ? 1 : 0;
}
