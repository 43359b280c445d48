// LuICOM remote display: latency from a transceive frame of the (simulated)
// radio to the changed digit cells painted, in both poll modes. Prints the
// figures; never fails on time.
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "civsim.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/main_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared by OnPainted and the measuring loop: the loop to quit, the time of the first paint after
// a frame, and whether one has been seen.
struct Probe {
    QEventLoop* loop = nullptr;
    Clock::time_point painted;
    bool done = false;
};

// The display calls this after painting digit cells, with ctx as the Probe. Only the first paint
// after a reset is timed; later paints in the same round are ignored, and the waiting loop is
// quit.
void OnPainted(void* ctx)
{
    auto* p = static_cast<Probe*>(ctx);
    if (p->done)
        return;
    p->done = true;
    p->painted = Clock::now();
    if (p->loop)
        p->loop->quit();
}

// Takes the samples by value, so sorting leaves the caller's vector alone. Every figure has the
// wire time subtracted so it counts from the frame's end. With 200 samples, p95 takes index 190;
// the min keeps q near 1 inside the vector. No samples print zeros.
void Report(const char* name, std::vector<double> ms, double wireMs, int lost)
{
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    double sum = 0;
    for (double v : ms)
        sum += v;
    double mean = ms.empty() ? 0 : sum / ms.size();
    std::printf("%-28s n=%zu lost=%d  from frame end: mean %.2f  median %.2f  p95 %.2f  max %.2f ms"
                "  (from the radio's send, + %.2f ms wire time)\n",
                name, ms.size(), lost, mean - wireMs, pct(0.5) - wireMs, pct(0.95) - wireMs,
                (ms.empty() ? 0 : ms.back()) - wireMs, wireMs);
}

void Run(CMainFrame* frame, civsim::Bus& bus, uint8_t addr, int pollMode, int interval, const char* name)
{
    COM_Poll_Mode = pollMode;
    COM_Poll_Interval = interval;
    // A fresh Remote dialog for each case, so the poll mode and interval set just above apply from
    // its creation.
    TheRemoteDlg = new REMOTE_Dlg(frame);
    TheRemoteDlg->Create();
    TheRemoteDlg->show();
    DelayMs(100);

    Probe probe;
    TheRemDisp->m_AfterDigitPaint = &OnPainted;
    TheRemDisp->m_AfterDigitPaintCtx = &probe;
    const double wireMs = bus.WireMicros(11) / 1000.0;
    std::vector<double> lat;
    int lost = 0;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        // Idle a little, as between two steps of a turning dial.
        QEventLoop idle;
        // Idles 7 to 11 ms, varying with i, so frames do not arrive at one fixed phase.
        QTimer::singleShot(7 + i % 5, &idle, &QEventLoop::quit);
        idle.exec();

        QEventLoop loop;
        // Reset each round so a paint from the previous frame cannot be timed against this one.
        probe = Probe {&loop, Clock::time_point(), false};
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        // Each round's frequency differs from the last, so a digit repaint is due: i=0 gives
        // 145020000, i=1 145011000, i=2 145022000.
        uint64_t hz = 145000000 + static_cast<uint64_t>(i % 2 ? 10000 : 20000) + static_cast<uint64_t>(i) * 1000;
        Clock::time_point t0 = Clock::now();
        bus.TurnDial(addr, hz);
        // Ends on the paint or after 1000 ms; a round with no paint counts as lost.
        loop.exec();
        if (probe.done)
            lat.push_back(std::chrono::duration<double, std::milli>(probe.painted - t0).count());
        else
            ++lost;
    }
    // Unhooked before the dialog closes, since the context points at a local Probe.
    TheRemDisp->m_AfterDigitPaint = nullptr;
    Report(name, lat, wireMs, lost);
    TheRemoteDlg->OnOK();
    DelayMs(50);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Runs in a temporary working directory, so files written relative to it stay out of the
    // caller's.
    if (chdir(dir.path().toLocal8Bit().constData()) != 0)
        return 1;
    CLuICOMApp app(argc, argv);
    app.InitInstance();

    for (uint32_t baud : {19200u, 115200u}) {
        civsim::Bus bus(baud);
        civsim::Radio radio;
        radio.address = 0x58;
        bus.AddRadio(radio);
        if (!bus.Start()) {
            std::fprintf(stderr, "no pseudo-terminal\n");
            return 1;
        }
        civsim::WriteComPortsIni(plat::SettingsDir(), 2, bus.DevicePath());
        COM_PORT = 1;
        COM_BAUD = baud == 19200 ? 8 : 11;
        RadioSelection = 2;
        std::printf("bus at %u baud\n", baud);
        Run(app.MainFrame(), bus, 0x58, 1, 10, "  interval mode, 10 ms");
        Run(app.MainFrame(), bus, 0x58, 0, 10, "  continuous mode");
        bus.Stop();
    }
    return 0;
}
