// A port whose device goes away while it is open (the far end of a
// pseudo-terminal pair closed, as an unplugged adapter hangs up its tty):
// the time from the hang-up to the port shown closed (LuTerm: ComOpened 0
// and the status line "CLOSED"; LuICOM: the Remote dialog's port let go),
// and the processor time of the program in the 5 s after it, in both poll
// modes. Boxes are answered at once, so the figures are the program's own.
// Each case runs in a process of its own. Built twice, as LuTerm's
// (PORT_GONE_LUTERM) and as LuICOM's bench: the two programs cannot share
// one executable. Prints figures; never fails.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/msg.h"
#include "platform/port_map.h"
#ifdef PORT_GONE_LUTERM
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#else
#include "civsim.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/main_frame.h"
#endif

namespace {

constexpr int kAfterMs = 5000;
int Boxes = 0;  // "COM-ERROR" boxes since the hang-up

double ProcessCpu()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done holds; the milliseconds it took, -1 after 3 s.
double MsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > 3000)
            loop.quit();
    });
    check.start(0);  // looked at on every pass of the loop
    loop.exec();
    return done() ? clock.nsecsElapsed() / 1e6 : -1;
}

void Report(const char* program, int mode, double ms, double cpu)
{
    std::printf("%-7s %-10s hang-up to closed %7.2f ms (goal < 100), CPU in the %d s after "
                "%5.2f%% of a core (goal < 3%%), COM-ERROR boxes %d\n",
                program, mode ? "interval" : "continuous", ms, kAfterMs / 1000, 100.0 * cpu / (kAfterMs / 1000.0),
                Boxes);
}

#ifdef PORT_GONE_LUTERM
const char* const kProgram = "luterm";

int Run(int argc, char** argv, int mode)
{
    CLuTermApp app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    plat::SetSettingsDir(dir.path().toStdString());
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return 1;
    std::ofstream(dir.filePath("COMPORTS.INI").toStdString()) << "COM1=" << ptsname(master) << "\r\n";
    std::ofstream(dir.filePath("LUTERM.INI").toStdString())
        << "RX_DispMode=5\r\nCOM_MSG=1\r\nCOM_POLL_MODE=" << mode << "\r\n";
    if (!app.InitInstance())
        return 1;
    app.MainFrame()->OnComOpenClose();
    if (!ComOpened)
        return 1;
    RunFor(300);
    Boxes = 0;

    ::close(master);
    const double ms = MsUntil([] {
        FormatPortStatus();  // what the status line shows now
        return ComOpened == 0 && std::strstr(PortStatusText, "CLOSED") != nullptr;
    });
    const double cpu0 = ProcessCpu();
    RunFor(kAfterMs);
    Report("LuTerm", mode, ms, ProcessCpu() - cpu0);
    app.ExitInstance();
    return 0;
}

#else
const char* const kProgram = "luicom";

int Run(int argc, char** argv, int mode)
{
    CLuICOMApp app(argc, argv);
    QTemporaryDir dir;
    plat::SetSettingsDir(dir.path().toStdString());
    civsim::Bus bus(19200);
    civsim::Radio radio;
    radio.address = 0x70;
    bus.AddRadio(radio);
    if (!bus.Start() || !civsim::WriteComPortsIni(dir.path().toStdString(), 2, bus.DevicePath()))
        return 1;
    auto* frame = new CMainFrame;
    frame->show();
    RadioSelection = 0;
    COM_Poll_Mode = mode;
    frame->Action(IDM_REMOTE)->trigger();  // R&emote [F2]
    if (!TheRemoteDlg || !IcomPort.IsOpen())
        return 1;
    RunFor(300);
    Boxes = 0;

    bus.Stop();
    const double ms = MsUntil([] { return !IcomPort.IsOpen(); });
    const double cpu0 = ProcessCpu();
    RunFor(kAfterMs);
    Report("LuICOM", mode, ms, ProcessCpu() - cpu0);
    TheRemoteDlg->OnOK();
    RunFor(50);
    delete frame;
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3) {
        SetMsgBoxHook([](const std::string& caption, const std::string&, int) {
            Boxes += caption == "COM-ERROR" ? 1 : 0;
            return 1;
        });
        int qargc = 1;
        char* qargv[] = {argv[0], nullptr};
        return Run(qargc, qargv, std::atoi(argv[2]));
    }
    const char* cases[][2] = {{kProgram, "0"}, {kProgram, "1"}};
    for (const auto& c : cases) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], c[0], c[1], static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%s %s: did not run (status %d)\n", c[0], c[1], status);
    }
    return 0;
}
