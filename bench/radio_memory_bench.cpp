// LuICOM's memory write ("Set Radio-Memories from File") through a simulated
// UART at 19200 baud, against the floor of the wire time of LuICOM's own
// bytes: 100 channels with either store command (09 and 1A 00), against a
// far end that answers every frame with FB at once (a radio on USB: no
// echo). The time runs from the first byte at the far end to its last FB,
// plus one character. Prints bytes, frames, time, floor and their ratio
// (goal <= 1.05 x). Then the same write with one frame in ten left
// unanswered (the far end answers the frequency read that brings the radio
// back in step): the time per channel, with the 1 s notice of each time-out
// as the user has it and without notices.
#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/notice.h"
#include "platform/port_map.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/shell/radio_memories.h"
#include "radio/shell/small_dialogs_ids.h"
#include "sim_uart.h"  // tests/support

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.05;
constexpr int kChannels = 100;

// The radio at 70 on the far end of the line: FB for every frame to it.
class FarRadio {
public:
    explicit FarRadio(std::shared_ptr<SimUart> sim) : m_Sim(std::move(sim))
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~FarRadio()
    {
        m_Quit = true;
        m_Thread.join();
    }
    // unansweredEvery: every n-th frame gets no answer (0: all answered).
    void Reset(int unansweredEvery = 0)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Bytes = m_Frames = 0;
        m_Started = false;
        m_UnansweredEvery = unansweredEvery;
    }
    struct Figures {
        long bytes = 0, frames = 0;
        Clock::time_point first, lastAnswer;
    };
    Figures Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return {m_Bytes, m_Frames, m_First, m_LastAnswer};
    }

private:
    void Run()
    {
        std::vector<uint8_t> frame;
        while (!m_Quit) {
            pollfd p {m_Sim->Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            uint8_t buf[256];
            const ssize_t n = ::read(m_Sim->Master(), buf, sizeof buf);
            const auto now = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t b = buf[i];
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    if (!m_Started) {
                        m_Started = true;
                        m_First = now;
                    }
                    ++m_Bytes;
                }
                if (frame.empty() && b != 0xFE)
                    continue;
                frame.push_back(b);
                if (b != 0xFD)
                    continue;
                if (frame.size() >= 6 && frame[2] == 0x70) {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    ++m_Frames;
                    if (m_UnansweredEvery > 0 && m_Frames % m_UnansweredEvery == 0) {
                        frame.clear();
                        continue;
                    }
                    if (frame[4] == 0x03)  // the frequency read: 145.500 MHz
                        m_Sim->WriteFarEnd(std::string("\xFE\xFE\xE0\x70\x03\x00\x00\x50\x45\x01\xFD", 11));
                    else
                        m_Sim->WriteFarEnd(std::string("\xFE\xFE\xE0\x70\xFB\xFD", 6));
                    m_LastAnswer = Clock::now();
                }
                frame.clear();
            }
        }
    }

    std::shared_ptr<SimUart> m_Sim;
    std::thread m_Thread;
    std::atomic<bool> m_Quit {false};
    std::mutex m_Mutex;
    long m_Bytes = 0, m_Frames = 0;
    int m_UnansweredEvery = 0;
    bool m_Started = false;
    Clock::time_point m_First, m_LastAnswer;
};

// Clicks the button named ctl<id> of the next modal dialogs, one dialog per
// entry, then OK.
void AnswerDialogs(std::vector<int> choices)
{
    auto* timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, choices]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* b = modal->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(choices.front())))
            b->click();
        if (auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDOK)))
            ok->click();
        choices.erase(choices.begin());
        if (choices.empty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    plat::SetSettingsDir(path);

    auto sim = std::make_shared<SimUart>();
    SimUartScope scope(sim);
    std::ofstream(path + "/COMPORTS.INI") << "COM2=" << sim->Path() << "\r\n";
    FarRadio radio(sim);

    PadNameTables();
    ResetIcomSettings();  // COM2, 19200 baud, 8N1, no handshake
    RadioSelection = 0;   // the radio at 70, 5 data bytes
    const std::string memFile = path + "/bench.mem";
    {
        std::ofstream out(memFile, std::ios::binary);
        char line[96];
        for (int ch = 1; ch <= kChannels; ++ch) {
            std::snprintf(line, sizeof line, "M_%04d= 145.%03d,000 FM    >SF=.025;>DUP=-;>TXT=CH%03d;\r\n", ch,
                          ch * 5 % 1000, ch);
            out << line;
        }
    }
    SetFileDialogHook([memFile](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = memFile;
        return true;
    });
    std::string closing;
    SetMsgBoxHook([&closing](const std::string&, const std::string& text, int) {
        closing = text;
        return IDOK;
    });

    QWidget owner;
    owner.show();
    int failed = 0;
    double answeredS = 0;
    for (int command : {0, 1}) {
        radio.Reset();
        closing.clear();
        AnswerDialogs({IDC_MEMBANK_FIRST + 1, IDC_MEMCMD_FIRST + command});  // bank 2
        SetMemoriesFromFile(&owner);
        const FarRadio::Figures f = radio.Take();
        const double charS = 10.0 / 19200.0;
        const double floorS = f.bytes * charS;
        const double wallS = std::chrono::duration<double>(f.lastAnswer - f.first).count() + charS;
        std::printf("Set Radio-Memories from File, %d channels, store %s, 19200 baud through a simulated UART:\n",
                    kChannels, command == 0 ? "09" : "1A 00");
        std::printf("  %ld bytes in %ld frames, %.3f s against their wire time %.3f s = %.3f x (goal <= %.2f x)\n",
                    f.bytes, f.frames, wallS, floorS, wallS / floorS, kGoal);
        if (command == 0)
            answeredS = wallS;
        if (closing != "Memory operations done") {
            std::printf("  the run did not end well: %s\n", closing.c_str());
            ++failed;
        }
    }
    // One frame in ten unanswered: each costs its reply limit (and the
    // notice), then the frequency read of the resync.
    for (bool notices : {true, false}) {
        NoticeSink shown;
        if (!notices)
            shown = SetNoticeSink([](const char*, const char*, int, const NoticeRect&) {});
        radio.Reset(10);
        AnswerDialogs({IDC_MEMBANK_FIRST + 1, IDC_MEMCMD_FIRST + 0});
        const auto t0 = Clock::now();
        SetMemoriesFromFile(&owner);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const FarRadio::Figures f = radio.Take();
        std::printf("The same with store 09 and every 10th frame unanswered, %s:\n",
                    notices ? "with the 1 s notice of each time-out" : "without notices");
        std::printf("  %ld frames in %.1f s: %.0f ms a channel (%.0f ms with every frame answered)\n", f.frames, s,
                    1000.0 * s / kChannels, 1000.0 * answeredS / kChannels);
        if (!notices)
            SetNoticeSink(shown);
    }
    SetMsgBoxHook({});
    SetFileDialogHook({});
    return failed ? 1 : 0;
}
