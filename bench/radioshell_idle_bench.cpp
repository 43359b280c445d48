// LuICOM idle polling: processor time of the UI thread and the time from the
// end of a transceive frame on the wire to its being taken by a poll, with
// the Remote dialog open in continuous (idle) and interval (timer) mode, on
// a quiet simulated bus and with a frame every 50 ms, and in continuous mode
// with bytes waiting while no radio is selected. Prints figures only.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "civsim.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/main_frame.h"

namespace {

double ThreadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Stands in for the display as the target of the poll's redraw events: the
// moment a frequency frame has been taken.
class Probe : public QObject {
public:
    QElapsedTimer clock;
    qint64 sentNs = -1;
    double wireMs = 0;
    std::vector<double> latencies;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == UM_DIGITS_REDRAW && sentNs >= 0) {
            latencies.push_back((clock.nsecsElapsed() - sentNs) / 1e6 - wireMs);
            sentNs = -1;
            return true;
        }
        return QObject::event(e);
    }
};

struct Figures {
    double cpuPercent = 0;
    double median = 0, p99 = 0, max = 0;
    size_t frames = 0;
};

Figures Measure(civsim::Bus& bus, Probe& probe, bool sending, int ms)
{
    probe.latencies.clear();
    QTimer sender;
    uint64_t hz = 7000000;
    // Every 50 ms, each frame moved by a random 0..9 ms so that it does not
    // keep one phase against the 10 ms poll timer.
    std::mt19937 rng(1);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        QTimer::singleShot(static_cast<int>(rng() % 10), Qt::PreciseTimer, &probe, [&] {
            hz += 10;
            probe.sentNs = probe.clock.nsecsElapsed();
            bus.TurnDial(0x70, hz);
        });
    });
    sender.setTimerType(Qt::PreciseTimer);
    if (sending)
        sender.start(50);
    const double cpu0 = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(ms);
    const double cpu = ThreadCpuSeconds() - cpu0;
    sender.stop();
    Figures f;
    f.cpuPercent = 100.0 * cpu / (wall.nsecsElapsed() / 1e9);
    std::vector<double> l = probe.latencies;
    f.frames = l.size();
    if (!l.empty()) {
        std::sort(l.begin(), l.end());
        f.median = l[l.size() / 2];
        f.p99 = l[std::min(l.size() - 1, l.size() * 99 / 100)];
        f.max = l.back();
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CLuICOMApp app(argc, argv);
    QTemporaryDir dir;
    plat::SetSettingsDir(dir.path().toStdString());
    SetMsgBoxHook([](const std::string& c, const std::string& t, int) {
        std::fprintf(stderr, "box: %s: %s\n", c.c_str(), t.c_str());
        return IDOK;
    });

    civsim::Bus bus(19200);
    civsim::Radio radio;
    radio.address = 0x70;
    bus.AddRadio(radio);
    if (!bus.Start() || !civsim::WriteComPortsIni(dir.path().toStdString(), 2, bus.DevicePath())) {
        std::fprintf(stderr, "simulated bus not available\n");
        return 1;
    }
    auto* frame = new CMainFrame;
    frame->show();
    RadioSelection = 0;  // IC-7000 at 70

    Probe probe;
    probe.clock.start();
    probe.wireMs = bus.WireMicros(11) / 1000.0;  // FE FE 00 70 00 + 5 BCD + FD

    const int ms = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::printf("LuICOM idle polling, Remote dialog open, 19200 Bd, %d ms per figure\n", ms);
    std::printf("latency: end of the frame on the wire (%.2f ms after it starts) to the poll that took it\n",
                probe.wireMs);
    std::printf("%-34s %8s %8s %10s %10s %10s\n", "mode / bus", "UI cpu%", "frames", "median ms", "p99 ms", "max ms");
    for (int mode : {0, 1}) {
        COM_Poll_Mode = mode;
        COM_Poll_Interval = 10;
        frame->OnRemote();
        if (!TheRemoteDlg) {
            std::fprintf(stderr, "Remote dialog did not open\n");
            return 1;
        }
        RunFor(300);
        PollTarget = &probe;
        for (bool sending : {false, true}) {
            Figures f = Measure(bus, probe, sending, ms);
            char name[64];
            std::snprintf(name, sizeof(name), "%s / %s", mode == 0 ? "continuous" : "interval 10 ms",
                          sending ? "frame every 50 ms" : "quiet");
            if (sending)
                std::printf("%-34s %8.2f %8zu %10.3f %10.3f %10.3f\n", name, f.cpuPercent, f.frames, f.median, f.p99,
                            f.max);
            else
                std::printf("%-34s %8.2f %8s %10s %10s %10s\n", name, f.cpuPercent, "-", "-", "-", "-");
        }
        if (mode == 0) {
            // No radio selected while a frame waits on the bus: the receiver
            // leaves the bytes queued, so the port stays readable.
            RadioSelection = -1;
            bus.TurnDial(0x70, 7000000);
            RunFor(100);
            Figures f = Measure(bus, probe, false, ms);
            std::printf("%-34s %8.2f %8s %10s %10s %10s\n", "continuous / no radio, bytes wait", f.cpuPercent, "-", "-",
                        "-", "-");
            RadioSelection = 0;
        }
        TheRemoteDlg->OnOK();
        RunFor(100);
    }
    delete frame;
    bus.Stop();
    return 0;
}
