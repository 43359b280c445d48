// LuTerm receiving at full pseudo-terminal speed: a megabyte in display
// modes 0, 2 and 3 (bytes per second taken and shown, processor time, peak
// memory), and the processor time with the port open on a quiet line in
// both poll modes. Each case runs in a child process of its own so that its
// peak memory is its own. Prints figures; never fails on time.
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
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

namespace {

constexpr size_t kBytes = 1 << 20;
constexpr double kGoal = 20 * 11520.0;  // 20 x 115200 baud

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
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
    char tmpl[] = "/tmp/luterm-bench-XXXXXX";
    s.dir = mkdtemp(tmpl);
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

int RunReceive(CLuTermApp& app, int mode)
{
    Setup s = Prepare("RX_DispMode=" + std::to_string(mode) + "\r\nCOM_MSG=0\r\n");
    if (!app.InitInstance())
        return 1;
    app.MainFrame()->OnComOpenClose();
    if (!ComPort.m_Open) {
        std::printf("mode %d: port did not open\n", mode);
        return 1;
    }
    std::string data(kBytes, '\0');
    std::mt19937 rng(mode + 1);
    for (size_t i = 0; i < kBytes; ++i) {
        if (mode == 3)
            data[i] = (i % 62 == 60) ? '\r' : (i % 62 == 61) ? '\n' : static_cast<char>('A' + rng() % 26);
        else
            data[i] = static_cast<char>(rng());
    }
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
    writer.join();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double rate = RxCount / wall;
    std::printf("receive mode %d: %d bytes in %.2f s = %.0f bytes/s (%.1f x goal %.0f), "
                "UI thread CPU %.2f s, list %u entries, peak RSS %ld kB\n",
                mode, RxCount, wall, rate, rate / kGoal, kGoal, cpu, RxList.Count(), u.ru_maxrss);
    app.MainFrame()->OnComOpenClose();
    app.ExitInstance();
    close(s.master);
    return 0;
}

int RunQuiet(CLuTermApp& app, int pollMode)
{
    Setup s = Prepare("COM_POLL_MODE=" + std::to_string(pollMode) + "\r\nCOM_MSG=0\r\n");
    if (!app.InitInstance())
        return 1;
    app.MainFrame()->OnComOpenClose();
    if (!ComPort.m_Open)
        return 1;
    // Let start-up settle, then measure five quiet seconds.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double cpu0 = ProcessCpu();
    const auto t0 = std::chrono::steady_clock::now();
    // The frame refuses to close while the port is open, so the
    // application's quit would be refused too: a local loop measures.
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpu() - cpu0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("quiet line, %s poll mode: CPU %.3f s in %.1f s = %.2f%% of a core (goal < 3%%), "
                "peak RSS %ld kB (the program without received data)\n",
                pollMode ? "interval (10 ms)" : "continuous", cpu, wall, 100 * cpu / wall,
                u.ru_maxrss);
    app.MainFrame()->OnComOpenClose();
    app.ExitInstance();
    close(s.master);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 3) {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                         : qgetenv("QT_QPA_PLATFORM"));
        int qargc = 1;
        char* qargv[] = {argv[0], nullptr};
        CLuTermApp app(qargc, qargv);
        const int arg = std::atoi(argv[2]);
        return std::string(argv[1]) == "receive" ? RunReceive(app, arg) : RunQuiet(app, arg);
    }
    const char* cases[][2] = {{"receive", "0"}, {"receive", "2"}, {"receive", "3"},
                              {"quiet", "0"}, {"quiet", "1"}};
    for (const auto& c : cases) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], c[0], c[1], static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
