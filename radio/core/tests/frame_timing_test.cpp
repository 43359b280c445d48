// The receiver's frame time limit, with the bytes of a frame arriving over
// time on a real pseudo-terminal: 100 ms from the start of the call until a
// first FE comes, then 100 ms from that FE.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "civ_receiver.h"
#include "icom_port.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"
#include "radio_state.h"

namespace {

struct Burst {
    int atMs;  // after the first burst
    std::vector<uint8_t> bytes;
};

// Writes the bursts at their times into a pseudo-terminal that stands for
// COM2 and returns what one receive call gives once the first byte waits;
// late: how many ms the latest burst went out after its time.
int RunCase(const QTemporaryDir& dir, const std::vector<Burst>& bursts, int& late)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return -999;
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    char name[256];
    if (ttyname_r(slave, name, sizeof name) != 0)
        return -999;
    if (FILE* f = std::fopen(dir.filePath("COMPORTS.INI").toLocal8Bit().constData(), "wb")) {
        std::fprintf(f, "COM2=%s\r\n", name);
        std::fclose(f);
    }
    ResetIcomSettings();
    ResetRadioTable();
    ResetRadioState();
    RadioSelection = 2;  // the radio at 58
    ActivateRadio();
    if (IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000) != 1)
        return -999;

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    late = 0;
    std::thread writer([&] {
        for (const Burst& b : bursts) {
            const auto due = t0 + std::chrono::milliseconds(b.atMs);
            std::this_thread::sleep_until(due);
            (void)!::write(master, b.bytes.data(), b.bytes.size());
            const int ms
                = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due).count());
            late = std::max(late, ms);
        }
    });
    // The call starts once the first byte waits, as the pollers start it.
    int r = RK_NOTHING;
    while (r == RK_NOTHING && Clock::now() - t0 < std::chrono::seconds(2))
        r = IcomPort.ReceiveFrame();
    writer.join();
    IcomPort.Close();
    ::close(slave);
    ::close(master);
    return r;
}

TEST(FrameTiming, LimitRunsFromTheFirstFe)
{
    const std::vector<uint8_t> reply = {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x35, 0x14, 0x00, 0xFD};
    const std::vector<uint8_t> head(reply.begin(), reply.begin() + 4), tail(reply.begin() + 4, reply.end());
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int result;
    };
    const Case cases[] = {
        {"whole frame at once", {{0, reply}}, RK_FREQ},
        {"rest 40 ms after the first FE", {{0, head}, {40, tail}}, RK_FREQ},
        {"first FE late, rest 70 ms after it", {{0, {0x00}}, {70, head}, {140, tail}}, RK_FREQ},
        {"rest 170 ms after the first FE", {{0, head}, {170, tail}}, RK_TIMEOUT},
        {"no FE within 100 ms of the call", {{0, {0x00}}, {170, reply}}, RK_TIMEOUT},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    plat::SetSettingsDir(dir.path().toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run whose bytes went out late (a loaded machine) does not show
        // the timing it stands for: it is run again.
        int r = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            int late = 0;
            r = RunCase(dir, c.bursts, late);
            if (late <= 25)
                break;
        }
        EXPECT_EQ(r, c.result);
        if (c.result == RK_FREQ) {
            EXPECT_EQ(CurFreqHz, 14350000);
        }
    }
    plat::SetSettingsDir("");
}

}  // namespace
