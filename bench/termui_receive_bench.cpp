// LuTerm receiving at full pseudo-terminal speed: a megabyte of text and of
// random bytes in display modes 0, 2 and 3 (bytes shown per second, UI-thread
// processor seconds per MiB, the longest time the UI thread did not get to
// its events during the burst, peak memory), the processor time at a paced
// 11.5 kB/s (115200 baud), and with the port open on a quiet line in both
// poll modes (for these two the UI thread's and the whole process's: all
// threads but the bench's own writer; for the quiet line also how often the
// UI thread is woken). Each case runs in a child process of
// its own so that its peak memory is its own. Prints figures; never fails on
// time.
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "common/msg.h"
#include "platform/port_map.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/term_ui.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kBytes = 1 << 20;

double ThreadCpu()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// All threads of the process (Qt's raster engine fills and copies large
// areas on a thread pool of its own).
double ProcessCpu()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// How often the calling thread went to sleep and was woken again (its
// voluntary context switches).
long ThreadWakeUps()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

double ThreadCpuOf(std::thread& thread)
{
    clockid_t id {};
    timespec t {};
    if (pthread_getcpuclockid(thread.native_handle(), &id) != 0 || clock_gettime(id, &t) != 0)
        return 0;
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Setup {
    int master = -1;
    std::string dir;
};

Setup Prepare(const std::string& ini)
{
    Setup s;
    s.master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(s.master);
    unlockpt(s.master);
    static std::list<lutest::TempDir> dirs;  // every one stays until the program's end
    s.dir = dirs.emplace_back("luterm-bench").Path();
    QDir::setCurrent(QString::fromStdString(s.dir));
    plat::SetSettingsDir(s.dir);
    std::ofstream(s.dir + "/COMPORTS.INI") << "COM1=" << ptsname(s.master) << "\r\n";
    std::ofstream(s.dir + "/LUTERM.INI") << ini;
    SetMsgBoxHook([](const std::string&, const std::string& text, int) {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return 1;
    });
    return s;
}

// LuTerm started in a fresh directory with the settings given and COM1 open.
bool StartOpen(CLuTermApp& app, Setup& s, const std::string& ini)
{
    s = Prepare(ini);
    if (!app.InitInstance())
        return false;
    app.MainFrame()->OnComOpenClose();
    if (!ComPort.m_Open)
        std::printf("port did not open\n");
    return ComPort.m_Open != 0;
}

int Finish(CLuTermApp& app, Setup& s)
{
    app.MainFrame()->OnComOpenClose();
    app.ExitInstance();
    close(s.master);
    return 0;
}

std::string MakeData(bool text, unsigned seed)
{
    std::string data(kBytes, '\0');
    std::mt19937 rng(seed);
    for (size_t i = 0; i < kBytes; ++i) {
        if (text)
            data[i] = (i % 62 == 60) ? '\r' : (i % 62 == 61) ? '\n' : static_cast<char>('A' + rng() % 26);
        else
            data[i] = static_cast<char>(rng());
    }
    return data;
}

// Records the longest time between two ticks of a 1 ms timer while armed.
struct EventGap {
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    double longest = 0;
    EventGap()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
        });
    }
    void Start()
    {
        last = std::chrono::steady_clock::now();
        timer.start();
    }
};

int RunReceive(CLuTermApp& app, int mode, bool text)
{
    Setup s;
    if (!StartOpen(app, s, "RX_DispMode=" + std::to_string(mode) + "\r\nCOM_MSG=0\r\nRX_MaxStr=1000000\r\n"))
        return 1;
    const std::string data = MakeData(text, static_cast<unsigned>(mode) + 1);
    EventGap gap;
    gap.Start();
    const double cpu0 = ThreadCpu();
    const auto t0 = std::chrono::steady_clock::now();
    std::thread writer([&] {
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t r = ::write(s.master, data.data() + done, data.size() - done);
            if (r <= 0)
                break;
            done += static_cast<size_t>(r);
        }
    });
    while (RxCount < static_cast<int>(kBytes)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(5))
            break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpu() - cpu0;
    gap.timer.stop();
    writer.join();
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    const double mib = RxCount / double(1 << 20);
    std::printf("receive mode %d, %-6s: %7d bytes in %5.2f s = %9.0f bytes shown/s, UI thread "
                "%.3f CPU s per MiB, longest event gap %5.1f ms, list %u entries, peak RSS %ld kB\n",
                mode, text ? "text" : "random", RxCount, wall, RxCount / wall, mib > 0 ? cpu / mib : 0,
                gap.longest * 1000, RxList.Count(), u.ru_maxrss);
    return Finish(app, s);
}

// Text arriving as a 115200-baud line delivers it: 11.5 bytes a
// millisecond, handed over every millisecond, for five seconds.
int RunPaced(CLuTermApp& app, int mode)
{
    Setup s;
    if (!StartOpen(app, s, "RX_DispMode=" + std::to_string(mode) + "\r\nCOM_MSG=0\r\nRX_MaxStr=1000000\r\n"))
        return 1;
    const std::string data = MakeData(mode != RX_MODE_HEX_CELLS, 7);
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::atomic<bool> stop {false};
    std::atomic<size_t> sent {0};
    const double cpu0 = ThreadCpu();
    const double proc0 = ProcessCpu();
    const auto t0 = std::chrono::steady_clock::now();
    std::thread writer([&] {
        size_t done = 0;
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const size_t due = std::min(data.size(), static_cast<size_t>(elapsed * 11520.0));
            if (due > done && ::write(s.master, data.data() + done, due - done) > 0)
                done = due;
            sent = done;
        }
    });
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpu() - cpu0;
    // Every thread but the writer, which stands for the far end of the line.
    const double proc = ProcessCpu() - proc0 - ThreadCpuOf(writer);
    stop = true;
    writer.join();
    std::printf("paced 11.5 kB/s, mode %d, %-6s: %zu bytes sent, %d shown in %.1f s, UI thread CPU "
                "%.3f s = %.2f%% of a core (goal < 1%%), whole process %.3f s = %.2f%%\n",
                mode, mode != RX_MODE_HEX_CELLS ? "text" : "random", sent.load(), RxCount, wall, cpu, 100 * cpu / wall,
                proc, 100 * proc / wall);
    return Finish(app, s);
}

int RunQuiet(CLuTermApp& app, int pollMode)
{
    Setup s;
    if (!StartOpen(app, s, "COM_POLL_MODE=" + std::to_string(pollMode) + "\r\nCOM_MSG=0\r\n"))
        return 1;
    // Let start-up settle, then measure five quiet seconds.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double cpu0 = ThreadCpu();
    const double proc0 = ProcessCpu();
    const long wakes0 = ThreadWakeUps();
    const auto t0 = std::chrono::steady_clock::now();
    // The frame refuses to close while the port is open, so the
    // application's quit would be refused too: a local loop measures.
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpu() - cpu0;
    const double proc = ProcessCpu() - proc0;
    const long wakes = ThreadWakeUps() - wakes0;
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    std::printf("quiet line, %s poll mode: in %.1f s UI thread CPU %.3f s = %.2f%% of a core, whole process "
                "%.3f s = %.2f%% (goal < 3%%), UI thread woken %.0f times a second, peak RSS %ld kB (the program "
                "without received data)\n",
                pollMode ? "interval (10 ms)" : "continuous", wall, cpu, 100 * cpu / wall, proc, 100 * proc / wall,
                wakes / wall, u.ru_maxrss);
    return Finish(app, s);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 3) {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        int qargc = 1;
        char* qargv[] = {argv[0], nullptr};
        CLuTermApp app(qargc, qargv);
        const int arg = std::atoi(argv[2]);
        const std::string what = argv[1];
        if (what == "receive")
            return RunReceive(app, arg, argc >= 4 && std::string(argv[3]) == "text");
        if (what == "paced")
            return RunPaced(app, arg);
        return RunQuiet(app, arg);
    }
    // What runs, with the display mode or the poll mode it runs in.
    struct Case {
        const char* what;
        int mode;
        const char* data;
    };
    const Case cases[] = {
        {"receive", RX_MODE_CHARS, "text"},
        {"receive", RX_MODE_CHARS, "random"},
        {"receive", RX_MODE_HEX_CELLS, "text"},
        {"receive", RX_MODE_HEX_CELLS, "random"},
        {"receive", RX_MODE_LINES, "text"},
        {"receive", RX_MODE_LINES, "random"},
        {"paced", RX_MODE_CHARS, ""},
        {"paced", RX_MODE_HEX_CELLS, ""},
        {"paced", RX_MODE_LINES, ""},
        {"quiet", 0, ""},
        {"quiet", 1, ""},
    };
    for (const auto& c : cases) {
        const std::string mode = std::to_string(c.mode);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], c.what, mode.c_str(), c.data, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
