// One CI-V exchange (CmdSetFreq, then WaitReply for the FB) through the
// simulated bus at 19200 baud, against its floor (the command delay plus the
// wire time of the frame, its echo and the FB) and against the bound of the
// one-wire bus, where the echo and the FB arrive during the command delay.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "civ_frames.h"
#include "civ_receiver.h"
#include "civsim.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;

    QTemporaryDir dir;
    civsim::Bus bus(19200);
    civsim::Radio radio;
    radio.address = 0x58;
    radio.replyDelayMs = 0;
    bus.AddRadio(radio);
    if (!bus.Start()) {
        std::fprintf(stderr, "no pty\n");
        return 1;
    }
    plat::SetSettingsDir(dir.path().toStdString());
    civsim::WriteComPortsIni(dir.path().toStdString(), 2, bus.DevicePath());
    PadNameTables();
    RadioSelection = 2;  // IC-706 at 58, 5 data bytes
    ActivateRadio();
    CmdDel = 20;
    if (IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000) != 1)
        return 1;

    const double frameUs = bus.WireMicros(11), fbUs = bus.WireMicros(6);
    char text[16];
    auto run = [&](int delay) {
        CmdDel = delay;
        std::vector<double> ms;
        int failures = 0;
        for (int i = 0; i < rounds + 5; ++i) {
            HzToFreqText(text, 7000000 + 1000ULL * static_cast<uint64_t>(i));
            auto t0 = std::chrono::steady_clock::now();
            IcomPort.CmdSetFreq(text);
            int ok = IcomPort.WaitReply(RK_FB);
            auto t1 = std::chrono::steady_clock::now();
            if (!ok)
                ++failures;
            if (i >= 5)
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            bus.WaitIdle(1000);
        }
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms)
            sum += v;
        const double mean = sum / ms.size(), median = ms[ms.size() / 2], p99 = ms[ms.size() * 99 / 100];
        // The floor as stated: delay + frame + echo + FB, one after the other.
        const double floorMs = delay + (2 * frameUs + fbUs) / 1000.0;
        // On the one-wire bus the echo comes back while the frame goes out,
        // and the FB follows the frame, both while the delay runs.
        const double wireBoundMs = std::max<double>(delay, (frameUs + fbUs) / 1000.0);
        std::printf("CmdSetFreq + WaitReply(251), 19200 baud, CmdDel %d ms, %d rounds, %d failed\n", delay, rounds,
                    failures);
        std::printf("  measured: median %.2f ms, mean %.2f ms, p99 %.2f ms, min %.2f ms\n", median, mean, p99,
                    ms.front());
        std::printf("  floor delay + frame %.2f + echo %.2f + FB %.2f ms = %.2f ms: ratio median/floor %.3f\n",
                    frameUs / 1000, frameUs / 1000, fbUs / 1000, floorMs, median / floorMs);
        std::printf("  bound max(delay, frame + FB) = %.2f ms: ratio median/bound %.3f\n", wireBoundMs,
                    median / wireBoundMs);
    };
    run(20);
    run(0);
    IcomPort.Close();
    bus.Stop();

    return 0;
}
