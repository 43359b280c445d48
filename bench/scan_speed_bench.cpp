// LuICOM scan speed against the wire floor: a range scan at 19200 baud with
// StepDel 0 and CmdDel 0, spectrum on and stop rule 0 (set F, S-meter read
// and squelch read per step). Prints steps per second, the ratio of the time
// per step to the wire time of its three exchanges (frame plus reply; the
// echo overlaps the frame on the bus), how often the receiver went to sleep
// waiting for bytes per step, the UI thread's processor share during the
// scan, and the time from a Stop click to the loop's return. The speed is
// measured on the machine as it is, then once more with stress-ng loading
// every processor (skipped with a note where stress-ng is not installed).
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "civsim.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/scan_data.h"
#include "radio/scan/scan_dlg.h"
#include "radio/scan/scan_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A user's click on the button, from outside the UI thread.
void PostClick(QWidget* w)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QCoreApplication::postEvent(w,
                                new QMouseEvent(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                                                Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w,
                                new QMouseEvent(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                                                Qt::NoButton, Qt::NoModifier));
}

extern "C" char** environ;

// stress-ng with one processor-bound worker per processor; 0 when it is not
// installed. Its own time-out bounds it should the bench end without
// stopping it.
pid_t StartStress()
{
    const std::string n = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    const char* args[] = {"stress-ng", "--cpu", n.c_str(), "--timeout", "600s", "--quiet", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "stress-ng", nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        return 0;
    // A stress-ng that is not there ends at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
        return 0;
    return pid;
}

void StopStress(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
    const int stops = argc > 2 ? std::atoi(argv[2]) : 20;

    QTemporaryDir dir;
    civsim::Bus bus(19200);
    civsim::Radio radio;
    radio.address = 0x58;
    radio.replyDelayMs = 0;
    radio.smeter = 60;
    bus.AddRadio(radio);
    if (!bus.Start()) {
        std::fprintf(stderr, "no pty\n");
        return 1;
    }
    plat::SetSettingsDir(dir.path().toStdString());
    civsim::WriteComPortsIni(dir.path().toStdString(), 2, bus.DevicePath());
    if (chdir(dir.path().toLocal8Bit().constData()) != 0)
        return 1;
    PadNameTables();
    SetMsgBoxHook([](const std::string&, const std::string&, int) { return static_cast<int>(IDOK); });
    RadioSelection = 2;
    CmdDel = 0;
    RadioRecord& r = RadioTable[2];
    std::strcpy(r.SC_LoF, "144.000,000");
    std::strcpy(r.SC_HiF, "145.000,000");
    std::strcpy(r.SC_Fstep, ".010,000");  // 101 steps
    r.SC_M = 2;
    r.SC_StepDel = 0;
    r.SC_StopMode = 0;
    r.SC_WrSpec = 1;
    r.SC_LtSpec = 0;

    TheScanDlg = new SCAN_Dlg(nullptr);
    TheScanDlg->Create();
    TheScanDlg->show();
    DelayMs(50);
    TheScanDlg->OnScan();
    QPushButton* stop = TheScanDlg->Button(ScanId::Stop);

    // Speed: count the frequency frames the bus sees while the scan runs.
    auto freqFrames = [&] {
        size_t n = 0;
        for (const auto& f : bus.Frames())
            n += f.size() > 5 && f[4] == 0x05;
        return n;
    };
    // Frame plus reply of each exchange: 05 (11 + 6 bytes), 15 02 (7 + 9), 15 01 (7 + 8).
    const double floorMs = bus.WireMicros(11 + 6 + 7 + 9 + 7 + 8) / 1000.0;
    double perStep = 0;
    auto measure = [&](const char* load, const char* goal) {
        bus.ClearFrames();
        Clock::time_point t0 {}, t1 {};
        double cpu0 = 0, cpu1 = 0;
        uint64_t wake0 = 0, wake1 = 0;
        const int warm = 20;
        QTimer watch;
        watch.setInterval(20);  // light: its own cost lands on the UI thread too
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const size_t n = freqFrames();
            if (t0 == Clock::time_point {} && n >= static_cast<size_t>(warm)) {
                t0 = Clock::now();
                cpu0 = ThreadCpuMs();
                wake0 = CivReceiverWakeups();
                bus.ClearFrames();
            } else if (t0 != Clock::time_point {} && n >= static_cast<size_t>(steps)) {
                t1 = Clock::now();
                cpu1 = ThreadCpuMs();
                wake1 = CivReceiverWakeups();
                watch.stop();
                TheScanDlg->OnStop();
            }
        });
        watch.start();
        TheScanDlg->OnStart();
        const size_t done = freqFrames();
        const double wallMs = Ms(t1 - t0);
        perStep = wallMs / static_cast<double>(done);
        std::printf("scan 19200 Bd, StepDel 0, CmdDel 0, WrSpec 1, stop rule 0, %s: %zu steps in %.0f ms\n", load, done,
                    wallMs);
        std::printf("  %.1f steps/s, %.2f ms per step, wire floor %.2f ms per step, ratio %.3f (goal <= %s)\n",
                    1000.0 / perStep, perStep, floorMs, perStep / floorMs, goal);
        std::printf("  receiver wake-ups: %.1f per step (%.1f per exchange)\n",
                    static_cast<double>(wake1 - wake0) / done, static_cast<double>(wake1 - wake0) / done / 3.0);
        std::printf("  UI thread processor time during the scan: %.1f ms of %.0f ms (%.1f %%)\n", cpu1 - cpu0, wallMs,
                    100.0 * (cpu1 - cpu0) / wallMs);
    };
    measure("machine as it is", "1.08");
    const pid_t stress = StartStress();
    if (stress > 0) {
        measure("stress-ng --cpu on every processor", "1.10");
        StopStress(stress);
    } else {
        std::printf("stress-ng not installed: the loaded case is skipped\n");
    }

    // Stop latency: a click posted from another thread at a random moment
    // of a step, to the return of the Start handler.
    std::vector<double> lat;
    for (int i = 0; i < stops; ++i) {
        std::atomic<bool> clicked {false};
        Clock::time_point tc;
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + (i * 7) % 23));
            tc = Clock::now();
            PostClick(stop);
            clicked = true;
        });
        TheScanDlg->OnStart();
        const Clock::time_point tr = Clock::now();
        user.join();
        if (clicked)
            lat.push_back(Ms(tr - tc));
    }
    std::sort(lat.begin(), lat.end());
    double sum = 0;
    for (double v : lat)
        sum += v;
    if (!lat.empty())
        std::printf("  Stop click to loop return: n=%zu mean %.2f median %.2f max %.2f ms (one step is %.2f ms)\n",
                    lat.size(), sum / lat.size(), lat[lat.size() / 2], lat.back(), perStep);
    TheScanDlg->OnOK();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bus.Stop();
    return 0;
}
