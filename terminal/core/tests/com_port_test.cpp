#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/msg.h"
#include "fake_serial.h"  // tests/support
#include "platform/port_map.h"
#include "sim_uart.h"  // tests/support
#include "temp_dir.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"

namespace {

struct Box {
    std::string caption, text;
    int kind;
};

// Records message boxes instead of showing them.
class BoxRecorder {
public:
    BoxRecorder()
    {
        SetMsgBoxHook([this](const std::string& c, const std::string& t, int k) {
            boxes.push_back({c, t, k});
            return IDOK;
        });
    }
    ~BoxRecorder() { SetMsgBoxHook({}); }
    std::vector<Box> boxes;
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const Box& b : boxes)
            t.push_back(b.text);
        return t;
    }
};

// ---------------------------------------------------------------------------
// End to end over a pseudo-terminal: the test holds the master side, COM1 is
// mapped to the slave through COMPORTS.INI.

class PtyPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTermSettings();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
        dir.Write("COMPORTS.INI", "COM1=" + slave + "\r\nCOM2=" + dir.File("no-such-device") + "\r\n");
    }
    void TearDown() override
    {
        port.Close();
        if (master >= 0)
            close(master);
        ResetTermSettings();
    }
    std::string ReadMaster(size_t n)
    {
        std::string got;
        while (got.size() < n) {
            pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                break;
            char buf[256];
            const ssize_t k = read(master, buf, sizeof buf);
            if (k <= 0)
                break;
            got.append(buf, static_cast<size_t>(k));
        }
        return got;
    }
    // Waits (generously) until the port sees n bytes.
    int WaitForInput(int n)
    {
        int waiting = 0;
        for (int i = 0; i < 500 && (waiting = port.BytesWaiting()) < n; ++i)
            usleep(10000);
        return waiting;
    }
    termios MasterAttr()
    {
        termios t {};
        tcgetattr(master, &t);
        return t;
    }

    TempSettingsDir dir;
    BoxRecorder boxes;
    int master = -1;
    std::string slave;
    CComPort port;
};

TEST_F(PtyPortTest, OpenAppliesTheLineSettings)
{
    // The pseudo-terminal driver forces 8 data bits without parity bit, so
    // of those only odd/even shows here; the fake device below sees them all.
    struct Case {
        int baud, data, stop, parity, handshake;
        speed_t speed;
        tcflag_t oddParity, stopBit;
        bool crtscts, xonXoff;
    } cases[] = {
        {8, 4, 0, 4, 3, B19200, 0, 0, false, false},
        {11, 3, 2, 1, 0, B115200, 0, CSTOPB, true, false},
        {7, 2, 0, 0, 2, B9600, PARODD, 0, false, true},
        {0, 1, 1, 9, 1, B75, 0, CSTOPB, false, false},  // 1.5 stop bits with 5 data bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_EQ(port.Open(0, c.baud, c.data, c.stop, c.parity, c.handshake, 1000, 100, 17, 19), 1);
        EXPECT_EQ(port.m_Open, 1);
        EXPECT_STREQ(port.m_DevName, "COM1");
        const termios t = MasterAttr();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & PARODD, c.oddParity);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stopBit);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        // Xon/Xoff: the terminal's own input is held by the kernel (IXOFF);
        // its output obeys the far end in the device.
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
        EXPECT_EQ(t.c_iflag & IXON, 0u);
        EXPECT_EQ(port.Close(), 1);
        EXPECT_EQ(port.m_Open, 0);
        EXPECT_FALSE(port.m_hCom);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // The settings copies stay after the close.
    EXPECT_EQ(port.m_Baud, 0);
    EXPECT_EQ(port.m_Handshake, 1);
}

TEST_F(PtyPortTest, BytesBothWaysAndEveryEndOfLine)
{
    ASSERT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
    EXPECT_EQ(port.ReadByte(), -1);  // empty queue: no read, no failure

    const unsigned char in[] = {0x00, 'A', 0xFF, '\r', '\n'};
    ASSERT_EQ(write(master, in, sizeof in), static_cast<ssize_t>(sizeof in));
    ASSERT_EQ(WaitForInput(sizeof in), static_cast<int>(sizeof in));
    for (unsigned char b : in)
        EXPECT_EQ(port.ReadByte(), b);
    EXPECT_EQ(port.ReadByte(), -1);

    EXPECT_EQ(port.WriteByte(0x1A5), 1);  // low byte
    EXPECT_EQ(ReadMaster(1), "\xA5");

    struct {
        int eol;
        const char* sent;
    } cases[] = {
        {0, "line"}, {1, "line\r"}, {2, "line\n"}, {3, "line\r\n"}, {7, "line"},
    };
    for (const auto& c : cases) {
        char buf[8] = "line";
        EXPECT_EQ(port.WriteString(buf, c.eol), 1) << c.eol;
        EXPECT_STREQ(buf, c.sent);  // the end of line stays in the caller's buffer
        EXPECT_EQ(ReadMaster(std::strlen(c.sent)), c.sent) << c.eol;
    }
    EXPECT_EQ(port.TransmitChar('Z'), 1);
    EXPECT_EQ(ReadMaster(1), "Z");
    EXPECT_TRUE(boxes.boxes.empty());
}

// Bytes the device already holds are part of the input queue: counted,
// shown and taken in order, dropped by a purge of the receive side.
TEST_F(PtyPortTest, HeldBytesCountAsWaiting)
{
    ASSERT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
    const uint8_t* data = nullptr;
    EXPECT_EQ(port.PeekInput(&data), -1);
    std::string in;
    for (int i = 0; i < 200; ++i)
        in += static_cast<char>('a' + i % 26);
    ASSERT_EQ(write(master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    ASSERT_EQ(WaitForInput(200), 200);

    EXPECT_EQ(port.ReadByte(), 'a');
    EXPECT_EQ(port.BytesWaiting(), 199);  // held by the device after a block read
    ASSERT_EQ(port.PeekInput(&data), 199);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 199), in.substr(1));
    port.TakeInput(24);
    EXPECT_EQ(port.BytesWaiting(), 175);
    EXPECT_EQ(port.ReadByte(), in[25]);

    // Driver bytes behind the held ones come after them.
    ASSERT_EQ(write(master, "XY", 2), 2);
    ASSERT_EQ(WaitForInput(176), 176);
    std::string rest;
    for (int b; (b = port.ReadByte()) >= 0;)
        rest += static_cast<char>(b);
    EXPECT_EQ(rest, in.substr(26) + "XY");

    ASSERT_EQ(write(master, in.data(), 50), 50);
    ASSERT_EQ(WaitForInput(50), 50);
    EXPECT_EQ(port.ReadByte(), 'a');
    EXPECT_EQ(port.ClrRXBuf(), 1);
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_EQ(port.PeekInput(&data), -1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PtyPortTest, FailedOpensReportAndHoldNothing)
{
    struct Case {
        int port, data, stop, msg;
        const char* box;
        const char* why = "";  // the setting the line refused, where that is why
    } cases[] = {
        {1, 4, 0, 1, "OPEN\nCreateFile"},   // COM2: no such device
        {1, 4, 0, 0, nullptr},              // the same, silent with COM_MSG 0
        {25, 4, 0, 1, "OPEN\nCreateFile"},  // no COM26 at all
        {INT32_MAX, 4, 0, 1, "OPEN\nCreateFile"},
        {-1, 4, 0, 1, "OPEN\nCreateFile"},
        {0, 0, 0, 1, "OPEN\nSet new DCB", "4 data bits cannot be set on Linux"},
        {0, 4, 1, 1, "OPEN\nSet new DCB", "1.5 stop bits cannot be set with 8 data bits"},
        {0, 3, 1, 1, "OPEN\nSet new DCB", "1.5 stop bits cannot be set with 7 data bits"},
        {0, 1, 2, 1, "OPEN\nSet new DCB", "2 stop bits cannot be set with 5 data bits"},
        {0, 4, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box ? c.box : "silent");
        COM_MSG = c.msg;
        boxes.boxes.clear();
        EXPECT_EQ(port.Open(c.port, 8, c.data, c.stop, 4, 3, 1000, 100, 17, 19), 0);
        EXPECT_EQ(port.m_Open, 0);
        EXPECT_FALSE(port.m_hCom);
        if (c.box) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].caption, "COM-ERROR");
            // The box's own text, then why, in one line: "COM2 (<device>): ...".
            const std::string& text = boxes.boxes[0].text;
            const std::string head = std::string(c.box) + "\n\nCOM";
            EXPECT_EQ(text.rfind(head, 0), 0u) << text;
            EXPECT_NE(text.find("): ", head.size()), std::string::npos) << text;
            EXPECT_EQ(text.find('\n', head.size()), std::string::npos) << text;
            EXPECT_NE(text.find(c.why, head.size()), std::string::npos) << text;
            EXPECT_EQ(boxes.boxes[0].kind, BOX_ERROR);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
    // Nothing was left holding COM1.
    EXPECT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
}

TEST_F(PtyPortTest, HandshakeWaitAndModemLines)
{
    COM_TO_TX_Con = 0;
    ASSERT_EQ(port.Open(0, 8, 4, 0, 4, 0, 1000, 100, 17, 19), 1);
    // A pseudo-terminal has no CTS: RTS/CTS output stays held.
    EXPECT_EQ(port.WaitClearToSend(1), 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"TX waiting for CTS"}));
    EXPECT_EQ(port.ReadModemStatus(), 1);  // first read: a change, all lines off
    EXPECT_EQ(port.m_CTS + port.m_DSR + port.m_RING + port.m_RLSD, 0);
    EXPECT_EQ(port.ReadModemStatus(), 0);

    boxes.boxes.clear();
    ASSERT_EQ(port.Open(0, 8, 4, 0, 4, 2, 1000, 100, 17, 19), 1);
    EXPECT_EQ(port.WaitClearToSend(1), 0);
    port.SetXoff();
    EXPECT_EQ(port.WaitClearToSend(1), 1);
    port.SetXon();
    EXPECT_EQ(port.WaitClearToSend(1), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"TX waiting for XON"}));

    ASSERT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
    EXPECT_EQ(port.WaitClearToSend(1), 0);
}

TEST_F(PtyPortTest, CloseOfAPortNeverOpenedShowsNothing)
{
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.WaitClearToSend(1), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

// ---------------------------------------------------------------------------
// Through a simulated UART: the output drains at the line rate and the
// handshake lines are the test's.

class SimPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTermSettings();
        dir.Write("COMPORTS.INI", "COM1=" + sim->Path() + "\r\n");
    }
    void TearDown() override
    {
        port.Close();
        ResetTermSettings();
    }
    // The line as the kernel holds it while the port is closed.
    termios LineAttr() const
    {
        termios t {};
        const int fd = ::open(sim->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        tcgetattr(fd, &t);
        ::close(fd);
        return t;
    }
    static long MsSince(std::chrono::steady_clock::time_point t)
    {
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
    }

    std::shared_ptr<SimUart> sim = std::make_shared<SimUart>();
    SimUartScope scope {sim};
    TempSettingsDir dir;
    BoxRecorder boxes;
    CComPort port;
};

// A file sent byte after byte and lines of 99 characters at 9600 baud with
// the queue of 100: each write waits for the line, so none is refused.
TEST_F(SimPortTest, WritesAtTheLineRateAreNeverRefused)
{
    ASSERT_EQ(port.Open(0, 7, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
    std::string sent;
    for (int i = 0; i < 300; ++i)
        sent += static_cast<char>('a' + i % 26);
    for (char c : {'X', 'Y', 'Z'})
        sent += std::string(99, c);
    std::string got;
    std::thread far([&] { got = sim->ReadFarEnd(sent.size(), 20000); });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(port.WriteByte(sent[static_cast<size_t>(i)]), 1) << i;
    for (int k = 0; k < 3; ++k) {
        char line[104] = {};
        std::memcpy(line, sent.data() + 300 + 99 * k, 99);
        ASSERT_EQ(port.WriteString(line, 0), 1) << k;
    }
    const long ms = MsSince(start);
    far.join();
    EXPECT_EQ(got, sent);
    EXPECT_GE(ms, (597 - 16) * 10 * 1000 / 9600 * 9 / 10);  // no faster than the line
    EXPECT_TRUE(boxes.boxes.empty());
}

// Output held by the handshake longer than the write time-out: the byte is
// refused within the time-out with the hold's own box, and stderr names the line;
// once the line is free the next byte goes.
TEST_F(SimPortTest, HeldOutputIsRefusedWithinTheWriteTimeout)
{
    const struct {
        int handshake;
        const char* wait;
        const char* note;
    } cases[] = {
        {0, "TX waiting for CTS", "output held: CTS is off"},
        {1, "TX waiting for DSR", "output held: DSR is off"},
        {2, "TX waiting for XON", "output held: an Xoff was received or set, and no Xon since"},
    };
    COM_TO_TX_Con = 200;
    COM_TO_TX_Mul = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        boxes.boxes.clear();
        sim->SetLines(true, true);
        ASSERT_EQ(port.Open(0, 7, 4, 0, 4, c.handshake, 1000, 100, 17, 19), 1);
        if (c.handshake == 2)
            sim->WriteFarEnd("\x13");
        else
            sim->SetLines(c.handshake != 0, c.handshake != 1);
        // The far end's Xoff comes through the driver: give it its time.
        for (int i = 0; i < 100 && port.WaitClearToSend(0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        testing::internal::CaptureStderr();
        EXPECT_EQ(port.WaitClearToSend(1), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(port.WriteByte('x'), -2);
        const long ms = MsSince(start);
        char text[8] = "ab";
        EXPECT_EQ(port.WriteString(text, 0), -2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_GE(ms, 190);
        EXPECT_LT(ms, 1500);
        // The write's refusal is the hold's own box, with why, and for the
        // string how much of it went.
        const std::string held = std::string(c.wait) + "\n\nCOM1 (" + sim->Path() + "): " + c.note;
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {c.wait, held, held + "\n\n0 of 2 bytes sent"}));
        EXPECT_NE(said.find("COM1 (" + sim->Path() + "): " + c.note), std::string::npos) << said;
        EXPECT_EQ(sim->ReadFarEnd(1, 100), "");

        if (c.handshake == 2)
            sim->WriteFarEnd("\x11");
        else
            sim->SetLines(true, true);
        boxes.boxes.clear();
        EXPECT_EQ(port.WaitClearToSend(1), 0);
        EXPECT_EQ(port.WriteByte('y'), 1);
        EXPECT_EQ(sim->ReadFarEnd(1, 3000), "y");
        EXPECT_TRUE(boxes.boxes.empty());
        port.Close();
    }
}

// An open that fails after the line was set leaves the line as it found it,
// so every later open with the same settings keeps (and puts back) the same
// old configuration.
TEST_F(SimPortTest, AFailedOpenLeavesTheLineAsItWas)
{
    const termios before = LineAttr();
    // 115200, two stop bits, even parity, RTS/CTS; a transmit queue of 0 fails
    // at SetupComm, after the new configuration was applied.
    ASSERT_EQ(port.Open(0, 11, 4, 2, 1, 0, 1000, 0, 17, 19), 0);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string> {"OPEN\nSetupComm\n\nCOM1 (" + sim->Path() + "): SetupComm failed"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const termios t = LineAttr();
        EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
        EXPECT_EQ(t.c_cflag, before.c_cflag);
        EXPECT_EQ(t.c_iflag, before.c_iflag);
        EXPECT_EQ(t.c_lflag, before.c_lflag);
        ASSERT_EQ(port.Open(0, 11, 4, 2, 1, 0, 1000, 100, 17, 19), 1);
        // The old configuration kept is the line's own, not the failed open's.
        EXPECT_NE(port.m_SavedDcb.baud, 115200u);
        EXPECT_FALSE(port.m_SavedDcb.ctsOutFlow);
        EXPECT_EQ(port.Close(), 1);
    }
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// ---------------------------------------------------------------------------
// Through a fake device: what a pseudo-terminal cannot show.

class FakePortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTermSettings();
        plat::SetSerialDeviceFactory([this] {
            states.push_back(std::make_shared<FakeSerialState>());
            if (prepare)
                prepare(*states.back());
            return std::unique_ptr<plat::SerialDevice>(new FakeSerialDevice(states.back()));
        });
    }
    void TearDown() override
    {
        port.Close();
        plat::SetSerialDeviceFactory({});
        ResetTermSettings();
    }
    FakeSerialState& Dev() { return *states.back(); }
    void OpenPort(int handshake = 3)
    {
        ASSERT_EQ(port.Open(0, 8, 4, 0, 4, handshake, 1000, 100, 17, 19), 1);
        boxes.boxes.clear();
    }

    std::vector<std::shared_ptr<FakeSerialState>> states;
    std::function<void(FakeSerialState&)> prepare;
    BoxRecorder boxes;
    CComPort port;
};

TEST_F(FakePortTest, OpenBuildsTheConfigurationFromTheIndices)
{
    COM_TO_RX_Mul = 1;
    COM_TO_RX_Con = 2;
    COM_TO_TX_Mul = 3;
    COM_TO_TX_Con = 4;
    ASSERT_EQ(port.Open(19, 11, 3, 7, -1, 2, 2000, 300, 0x111, 0x213), 1);
    EXPECT_STREQ(port.m_DevName, "COM20");
    EXPECT_EQ(Dev().path, plat::ComDevicePath(20));
    const plat::LineSettings& s = Dev().applied;
    EXPECT_EQ(s.baud, 115200u);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.parity, plat::Parity::None);     // out-of-range parity
    EXPECT_EQ(s.stopBits, plat::StopBits::One);  // out-of-range stop bits
    EXPECT_TRUE(s.xonXoffOut && s.xonXoffIn);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    EXPECT_FALSE(s.ctsOutFlow || s.dsrOutFlow || s.dtrOn || s.rtsOn);
    EXPECT_EQ(Dev().rxSize, 2000u);
    EXPECT_EQ(Dev().txSize, 300u);
    EXPECT_EQ(Dev().timeouts.readInterval, 0xFFFFFFFFu);
    EXPECT_EQ(Dev().timeouts.readTotalMultiplier, 1u);
    EXPECT_EQ(Dev().timeouts.readTotalConstant, 2u);
    EXPECT_EQ(Dev().timeouts.writeTotalMultiplier, 3u);
    EXPECT_EQ(Dev().timeouts.writeTotalConstant, 4u);
    // Both queues purged (abort first) at the end of the open.
    EXPECT_EQ(Dev().purges,
              (std::vector<unsigned> {plat::PurgeTxAbort, plat::PurgeTxClear, plat::PurgeRxAbort, plat::PurgeRxClear}));

    ASSERT_EQ(port.Open(0, 8, 4, 2, 1, 3, 1000, 100, 17, 19), 1);
    EXPECT_EQ(Dev().applied.parity, plat::Parity::Even);
    EXPECT_EQ(Dev().applied.stopBits, plat::StopBits::Two);
    EXPECT_FALSE(Dev().applied.dtrOn || Dev().applied.rtsOn || Dev().applied.xonXoffOut);
    ASSERT_EQ(port.Open(0, 12, 4, 0, 4, 3, 1000, 100, 17, 19), 0);  // baud index beyond the table
    EXPECT_EQ(Dev().setStates, 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"OPEN\nSet new DCB\n\nCOM1 (/dev/ttyS0): no such baud rate"}));
}

TEST_F(FakePortTest, ParityAndDataBitIndices)
{
    const plat::Parity parities[]
        = {plat::Parity::Odd, plat::Parity::Even, plat::Parity::Mark, plat::Parity::Space, plat::Parity::None};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(port.Open(0, 8, i, 0, i, 3, 1000, 100, 17, 19), 1);
        EXPECT_EQ(Dev().applied.parity, parities[i]) << i;
        EXPECT_EQ(Dev().applied.dataBits, 4 + i) << i;
    }
}

TEST_F(FakePortTest, DestructorReleasesAHeldPort)
{
    {
        CComPort local;
        ASSERT_EQ(local.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
        Dev().purges.clear();
    }
    EXPECT_FALSE(Dev().isOpen);
    // Purged in the destructor and again by the close it runs.
    EXPECT_EQ(Dev().purges.size(), 8u);
}

TEST_F(FakePortTest, FailedStepsReleaseTheDevice)
{
    struct Case {
        void (*fail)(FakeSerialState&);
        const char* box;
    } cases[] = {
        {[](FakeSerialState& s) { s.failOpen = true; }, "OPEN\nCreateFile\n\nCOM1 (/dev/ttyS0): cannot be opened"},
        {[](FakeSerialState& s) { s.failSave = true; },
         "OPEN\nStore old DCB\n\nCOM1 (/dev/ttyS0): Store old DCB failed"},
        {[](FakeSerialState& s) { s.failSetState = true; },
         "OPEN\nSet new DCB\n\nCOM1 (/dev/ttyS0): the device refused the line settings"},
        {[](FakeSerialState& s) { s.failSetup = true; }, "OPEN\nSetupComm\n\nCOM1 (/dev/ttyS0): SetupComm failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.boxes.clear();
        prepare = c.fail;
        EXPECT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 0);
        EXPECT_FALSE(Dev().isOpen);
        EXPECT_FALSE(port.m_hCom);
        EXPECT_EQ(port.m_Open, 0);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {c.box}));
        prepare = nullptr;
        EXPECT_EQ(port.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19), 1);
        EXPECT_EQ(port.Close(), 1);
    }
}

TEST_F(FakePortTest, CloseWhoseRestoreFailsStillReleasesTheDevice)
{
    OpenPort();
    Dev().failRestore = true;
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"CLOSE\nRestore old DCB"}));
    EXPECT_FALSE(Dev().isOpen);
    EXPECT_EQ(port.m_Open, 0);
    EXPECT_FALSE(port.m_hCom);

    OpenPort();
    Dev().failClose = true;
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"CLOSE\nCloseHandle"}));
    EXPECT_EQ(port.m_Open, 0);
    EXPECT_FALSE(port.m_hCom);
}

TEST_F(FakePortTest, OpenWhileHoldingClosesTheHeldPortFirst)
{
    OpenPort();
    FakeSerialState& first = Dev();
    OpenPort();
    EXPECT_FALSE(first.isOpen);
    EXPECT_EQ(first.closes, 1);
    EXPECT_TRUE(Dev().isOpen);
    EXPECT_EQ(port.m_Open, 1);
}

TEST_F(FakePortTest, QueueRoomIsCheckedBeforeWriting)
{
    OpenPort();
    Dev().status.outQueue = 98;
    EXPECT_EQ(port.WriteByte('a'), 1);
    Dev().status.outQueue = 99;
    EXPECT_EQ(port.WriteByte('b'), -2);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"WRITE\nNO space (CHAR) in TX-Buffer"}));

    char text[120];
    std::memset(text, 's', 99);
    text[99] = 0;
    Dev().status.outQueue = 0;
    EXPECT_EQ(port.WriteString(text, 0), 1);
    Dev().status.outQueue = 1;
    boxes.boxes.clear();
    EXPECT_EQ(port.WriteString(text, 0), -2);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"WRITE\nNO space (STRING) in TX-Buffer"}));
    EXPECT_EQ(Dev().written.size(), 1u + 99u);

    // A buffer without room for the end of line is refused untouched.
    char tight[6] = "abcd";
    Dev().status.outQueue = 0;
    EXPECT_EQ(port.WriteString(tight, 3), -2);
    EXPECT_STREQ(tight, "abcd");
    EXPECT_EQ(port.WriteString(tight, 1), 1);
    EXPECT_STREQ(tight, "abcd\r");
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(port.WriteString(unterminated, sizeof unterminated, 0), -2);
}

TEST_F(FakePortTest, FailedWritesAndReads)
{
    OpenPort();
    Dev().failWriteAfter = 2;
    char text[16] = "abcdef";
    EXPECT_EQ(port.WriteString(text, 0), -3);
    EXPECT_EQ(std::string(Dev().written.begin(), Dev().written.end()), "ab");
    EXPECT_EQ(port.WriteByte('x'), -3);
    Dev().failTransmit = true;
    EXPECT_EQ(port.TransmitChar('t'), -3);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"WRITE\nSTRING", "WRITE\nCHAR", "WRITE\nTransmitCommChar"}));
    // Line errors are reported and the read still goes on.
    boxes.boxes.clear();
    Dev().input = {'q'};
    Dev().errors = plat::ErrFrame;
    EXPECT_EQ(port.ReadByte(), 'q');
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"OS:\nFraming\n"}));

    // A device with no input buffer of its own hands a block reader one
    // byte at a time, taken as ReadByte takes it; errors go with the block.
    boxes.boxes.clear();
    Dev().input = {'r', 's'};
    Dev().errors = plat::ErrRxParity;
    const uint8_t* data = nullptr;
    ASSERT_EQ(port.PeekInput(&data), 1);
    EXPECT_EQ(*data, 'r');
    port.TakeInput(1);
    EXPECT_EQ(port.BytesWaiting(), 1);
    ASSERT_EQ(port.PeekInput(&data), 1);
    EXPECT_EQ(*data, 's');
    port.TakeInput(1);
    EXPECT_EQ(port.PeekInput(&data), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"OS:\nParity error\n"}));
}

TEST_F(FakePortTest, LineErrorTexts)
{
    struct {
        uint32_t flags;
        const char* text;
    } cases[] = {
        {plat::ErrFrame | plat::ErrRxParity, "OS:\nFraming\nParity error\n"},
        {0x2000, "OS:\nUNKNOWN"},
        {plat::ErrTxFull, "OS:\nTX-Buffer overflow\n"},
        {0xFFFFFFFFu,
         "OS:\nGeneral I/O\nMode NOT supported\nBreak condition\nFraming\nInput-Buffer overrun\n"
         "RX-Buffer overflow\nParity error\nTX-Buffer overflow\n"},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        port.ReportLineErrors(c.flags);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "COM-ERROR");
        EXPECT_EQ(boxes.boxes[0].text, c.text);
    }
    COM_MSG = 0;
    boxes.boxes.clear();
    port.ReportLineErrors(plat::ErrBreak);
    port.ReportError(4, "DTR");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FakePortTest, LineCommandsAndTheirFailures)
{
    OpenPort();
    port.SetDTR();
    port.ClrDTR();
    port.SetRTS();
    port.ClrRTS();
    port.SetBreak();
    port.ClrBreak();
    port.SetXon();
    port.SetXoff();
    using E = plat::Escape;
    EXPECT_EQ(
        Dev().escapes,
        (std::vector<E> {E::SetDtr, E::ClrDtr, E::SetRts, E::ClrRts, E::SetBreak, E::ClrBreak, E::SetXon, E::SetXoff}));
    EXPECT_TRUE(boxes.boxes.empty());
    Dev().failEscape = true;
    port.SetDTR();
    port.ClrRTS();
    port.SetBreak();
    port.ClrBreak();
    port.SetXoff();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string> {"SET\nDTR", "RES\nRTS", "SET\nBREAK", "RES\nBREAK", "SET\nXOFF"}));
}

TEST_F(FakePortTest, ModemStatusReportsChanges)
{
    OpenPort();
    EXPECT_EQ(port.ReadModemStatus(), 1);  // first read: a change even with all lines off
    EXPECT_EQ(port.ReadModemStatus(), 0);
    Dev().modemBits = plat::MsCtsOn | plat::MsRlsdOn;
    EXPECT_EQ(port.ReadModemStatus(), 1);
    EXPECT_EQ(port.m_CTS, 1);
    EXPECT_EQ(port.m_RLSD, 1);
    EXPECT_EQ(port.m_DSR, 0);
    EXPECT_EQ(port.m_RING, 0);
    EXPECT_EQ(port.ReadModemStatus(), 0);
    Dev().modemBits = plat::MsCtsOn | plat::MsRlsdOn | plat::MsRingOn | plat::MsDsrOn;
    EXPECT_EQ(port.ReadModemStatus(), 1);
    EXPECT_EQ(port.m_PrevRING, 1);

    // A reopen keeps the last reported states.
    OpenPort();
    Dev().modemBits = plat::MsCtsOn | plat::MsRlsdOn | plat::MsRingOn | plat::MsDsrOn;
    EXPECT_EQ(port.ReadModemStatus(), 0);
    Dev().failModem = true;
    EXPECT_EQ(port.ReadModemStatus(), 0);
    EXPECT_EQ(port.m_CTS, 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> {"MSR\nGetCommModemStatus"}));
}

TEST_F(FakePortTest, WaitClearToSend)
{
    struct {
        int handshake;
        bool plat::QueueStatus::*hold;
        const char* text;
    } cases[] = {
        {0, &plat::QueueStatus::ctsHold, "TX waiting for CTS"},
        {1, &plat::QueueStatus::dsrHold, "TX waiting for DSR"},
        {2, &plat::QueueStatus::xoffHold, "TX waiting for XON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpenPort(c.handshake);
        COM_TO_TX_Con = 0;
        EXPECT_EQ(port.WaitClearToSend(1), 0);  // clear: at once
        Dev().status.*c.hold = true;
        EXPECT_EQ(port.WaitClearToSend(0), 1);  // held, no box
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(port.WaitClearToSend(1), 1);  // held: the box at once
        COM_TO_TX_Con = -1;                     // from a hand-edited file
        EXPECT_EQ(port.WaitClearToSend(0), 1);  // tested once, no endless wait
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "COM-ERROR");
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].kind, BOX_ERROR);
        // A hold that lifts within the time allowed lets the byte go.
        boxes.boxes.clear();
        COM_TO_TX_Con = 60000;
        Dev().holdPolls = 3;
        EXPECT_EQ(port.WaitClearToSend(1), 0);
        EXPECT_TRUE(boxes.boxes.empty());
        // Only the watched line counts.
        Dev().status = plat::QueueStatus {};
        Dev().status.ctsHold = Dev().status.dsrHold = Dev().status.xoffHold = true;
        Dev().status.*c.hold = false;
        EXPECT_EQ(port.WaitClearToSend(1), 0);
    }
    OpenPort(3);
    Dev().status.ctsHold = Dev().status.dsrHold = Dev().status.xoffHold = true;
    EXPECT_EQ(port.WaitClearToSend(1), 0);
    OpenPort(7);
    EXPECT_EQ(port.WaitClearToSend(1), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
