// CI-V port, frame builders and receiver on an in-memory serial device: each
// builder's command bytes and the frame assembly (the codec's own tables are
// in civ_codec_test.cpp).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "civ_frames.h"
#include "civ_receiver.h"
#include "common/msg.h"
#include "common/notice.h"
#include "common/strings.h"
#include "fake_serial.h"  // tests/support
#include "freq_text.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"
#include "radio_state.h"
#include "sim_uart.h"  // tests/support
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the place of the timed message window: one notice at a time, up for
// its time while events are processed; a notice given while one is up is
// dropped, as the window drops it.
class NoticeWindow {
public:
    NoticeWindow()
    {
        previous = SetNoticeSink([this](const char*, const char* text, int ms, const NoticeRect&) {
            if (up)
                return;
            Hold(text);
            DelayMs(ms);
            TakeDown();
        });
    }
    ~NoticeWindow() { SetNoticeSink(previous); }
    bool Up() const { return up; }
    const std::string& Text() const { return text; }
    // A notice of some other part of the program, up until TakeDown.
    void Hold(const char* t)
    {
        up = true;
        text = t;
    }
    void TakeDown()
    {
        up = false;
        text.clear();
    }

private:
    NoticeSink previous;
    bool up = false;
    std::string text;
};

class CivLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRadioState();
        ResetRadioTable();
        ResetIcomSettings();
        PadNameTables();
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        boxes.clear();
        SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
            boxes.push_back(caption + ":" + text + ":" + std::to_string(kind));
            return IDOK;
        });
        ASSERT_EQ(IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000), 1);
        Fake().written.clear();
    }
    void TearDown() override
    {
        IcomPort.Close();
        SetMsgBoxHook({});
    }
    // Selects a radio record and activates it.
    void Select(int record)
    {
        RadioSelection = record;
        ActivateRadio();
    }
    FakeSerialScope fake;
    NoticeWindow notice;
    std::vector<std::string> boxes;
};

// ---- frame builders ----

struct FrameCase {
    const char* what;
    int record;  // 0: address 70 DSP; 1: 56 HW; 2: 58 HW
    std::function<void()> build;
    Bytes tail;  // bytes after FE FE addr E0, FD included; empty: nothing sent
};

TEST_F(CivLinkTest, FrameBuildersByteForByte)
{
    char rpt[16] = "RPT";
    const FrameCase cases[] = {
        {"read freq", 2, [] { IcomPort.CmdReadFreq(); }, {0x03, 0xFD}},
        {"af 255", 2, [] { IcomPort.CmdSetAf(255); }, {0x14, 0x01, 0x02, 0x55, 0xFD}},
        {"af 0", 2, [] { IcomPort.CmdSetAf(0); }, {0x14, 0x01, 0x00, 0x00, 0xFD}},
        {"read nb level", 2, [] { IcomPort.CmdReadNbLevel(); }, {0x14, 0x12, 0xFD}},
        {"tx power", 2, [] { IcomPort.CmdSetTxPower(27); }, {0x1A, 0x05, 0x00, 0x01, 0x00, 0x27, 0xFD}},
        {"read tx power", 2, [] { IcomPort.CmdReadTxPower(); }, {0x14, 0x0A, 0xFD}},
        {"cw speed", 2, [] { IcomPort.CmdSetCwSpeed(128); }, {0x1A, 0x05, 0x00, 0x13, 0x01, 0x28, 0xFD}},
        {"rtty shift", 2, [] { IcomPort.CmdSetRttyShift(2); }, {0x1A, 0x05, 0x00, 0x11, 0x02, 0xFD}},
        {"read new line", 2, [] { IcomPort.CmdReadRttyNewLine(); }, {0x1A, 0x05, 0x01, 0x07, 0xFD}},
        {"vfo b", 2, [] { IcomPort.CmdSelectVfo(1); }, {0x07, 0x01, 0xFD}},
        {"vfo = ", 2, [] { IcomPort.CmdVfoEqual(); }, {0x07, 0xA0, 0xFD}},
        {"mem mode", 2, [] { IcomPort.CmdVfoMemMode(1); }, {0x08, 0xFD}},
        {"vfo mode", 2, [] { IcomPort.CmdVfoMemMode(0); }, {0x07, 0xFD}},
        {"preamp", 2, [] { IcomPort.CmdSetPreamp(2); }, {0x16, 0x02, 0x02, 0xFD}},
        {"sql", 2, [] { IcomPort.CmdReadSql(); }, {0x15, 0x01, 0xFD}},
        {"step", 2, [] { IcomPort.CmdSetStep(8); }, {0x10, 0x08, 0xFD}},
        {"bank", 2, [] { IcomPort.CmdSelectBank(3); }, {0x08, 0xA0, 0x03, 0xFD}},
        {"clear memory", 2, [] { IcomPort.CmdClearMemory(); }, {0x0B, 0xFD}},
        {"write memory",
         2,
         [&rpt] { IcomPort.CmdWriteMemory(1, 12, " 145.500,000", 2, 0, 1, rpt); },
         {0x1A, 0x00, 0x01, 0x00, 0x12, 0x00, 0x00, 0x00, 0x50, 0x45, 0x01, 0x05, 0x02, 0x10, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0x00, 0x00, 0x50, 0x45, 0x01, 0x05, 0x02, 0x10, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0x52, 0x50, 0x54, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xFD}},
    };
    const int addr[3] = {0x70, 0x56, 0x58};
    for (const FrameCase& c : cases) {
        Select(c.record);
        Fake().written.clear();
        c.build();
        Bytes expected;
        if (!c.tail.empty()) {
            expected = {0xFE, 0xFE, static_cast<uint8_t>(addr[c.record]), 0xE0};
            expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        }
        EXPECT_EQ(Fake().written, expected) << c.what;
    }
    EXPECT_STREQ(rpt, "RPT      ");  // the caller's name is padded
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CivLinkTest, DataLengthFourAndNoRadioSelected)
{
    Select(2);
    RadioTable[2].IB_Data = 4;
    ActivateRadio();
    IcomPort.CmdSetFreq("  14.350,000");
    EXPECT_EQ(Fake().written, (Bytes {0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00, 0x00, 0x35, 0x14, 0xFD}));

    Fake().written.clear();
    RadioSelection = -1;
    IcomPort.CmdReadFreq();
    IcomPort.CmdSetAf(10);
    char name[16] = "X";
    IcomPort.CmdWriteMemory(1, 1, "  14.350,000", 0, 0, 0, name);
    EXPECT_TRUE(Fake().written.empty());
}

// ---- receiver ----

struct RxCase {
    const char* what;
    Bytes input;
    int kind;
    std::function<void()> check;
    int dropped = 0;  // calls before that give RK_FOREIGN (a frame too long, dropped)
};

// A frame that is too long: FE FE and n bytes without an FD, then the
// transceive frame of 7.200 MHz from the radio at 58.
Bytes LongFrameThen7200(size_t n)
{
    Bytes b(n + 2, 0x01);
    b[0] = b[1] = 0xFE;
    b.insert(b.end(), {0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x20, 0x07, 0x00, 0xFD});
    return b;
}

TEST_F(CivLinkTest, ReceiveFrameClassifiesAndDecodes)
{
    const RxCase cases[] = {
        {"garbage then FB", {0x12, 0x34, 0xFE, 0xFE, 0xE0, 0x58, 0xFB, 0xFD}, RK_FB, nullptr},
        {"FC first",
         {0xFC, 0xFE, 0xFE, 0xE0, 0x58, 0xFB, 0xFD},
         RK_FC,
         [] { EXPECT_TRUE(Fake().input.empty()); }},  // receive side purged
        {"FC inside", {0xFE, 0xFE, 0xE0, 0xFC, 0x58}, RK_FC, nullptr},
        {"no FD in 100 bytes",
         [] {
             Bytes b(120, 0x01);
             b[0] = b[1] = 0xFE;
             return b;
         }(),
         RK_FOREIGN, nullptr},
        // A new preamble starts a new frame: a stray FE, or a frame cut off
        // by a collision or a radio switched on in the middle of one, does
        // not swallow the answer after it.
        {"stray FE then FB", {0xFE, 0xFE, 0xFE, 0xE0, 0x58, 0xFB, 0xFD}, RK_FB, nullptr},
        {"cut-off frame then FB", {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0xFE, 0xFE, 0xE0, 0x58, 0xFB, 0xFD}, RK_FB, nullptr},
        // Any FE FE starts a frame, also after a lone FE and one more byte.
        {"lone FE and a byte then frequency",
         {0xFE, 0x00, 0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x20, 0x07, 0x00, 0xFD},
         RK_FREQ,
         [] { EXPECT_EQ(CurFreqHz, 7200000u); }},
        // A frame longer than any is dropped; the frame after it is found.
        {"97 bytes without FD then frequency", LongFrameThen7200(97), RK_FREQ, [] { EXPECT_EQ(CurFreqHz, 7200000u); },
         1},
        {"cut-off frequency then frequency",
         {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0xFE, 0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x35, 0x14, 0x00,
          0xFD},
         RK_FREQ,
         [] {
             EXPECT_STREQ(CurFreqText, "  14.350,000");
             EXPECT_EQ(CurFreqHz, 14350000u);
         }},
        // A frequency with a nibble above 9 is no frequency.
        {"no BCD",
         {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0xFF, 0x00, 0x50, 0x45, 0x01, 0xFD},
         RK_UNKNOWN,
         [] {
             const RadioStateValues fresh;
             EXPECT_STREQ(CurFreqText, fresh.CurFreqText);
             EXPECT_EQ(CurFreqHz, fresh.CurFreqHz);
         }},
    };
    Select(2);
    for (const RxCase& c : cases) {
        ResetRadioState();
        PadNameTables();
        Fake().input.assign(c.input.begin(), c.input.end());
        for (int i = 0; i < c.dropped; ++i)
            EXPECT_EQ(IcomPort.ReceiveFrame(), RK_FOREIGN) << c.what;
        EXPECT_EQ(IcomPort.ReceiveFrame(), c.kind) << c.what;
        if (c.check) {
            SCOPED_TRACE(c.what);
            c.check();
        }
    }
    Fake().input.clear();
    EXPECT_EQ(IcomPort.ReceiveFrame(), RK_NOTHING);
}

// Only a whole frame for this controller is read: no CI-V frame carries FE
// as data, so a frame with a lone FE inside it (one that never got its FD,
// then the start of another; an FE in the data) is none, and a frame to
// another controller (E1) is neither a reply nor news. None of them changes
// the radio's state, and the answer after them is still found.
TEST_F(CivLinkTest, NoFrameWithAnFeInsideOrForAnotherControllerIsTaken)
{
    const struct {
        const char* what;
        int record;  // 0: the radio at 70; 2: the one at 58
        Bytes input;
    } cases[] = {
        {"transceive frequency without its FD, then FE E0 70 FD",
         0,
         {0xFE, 0xFE, 0x00, 0x70, 0x00, 0x00, 0x50, 0x43, 0x14, 0x00, 0xFE, 0xE0, 0x70, 0xFD}},
        {"AF level with an FE in its data", 2, {0xFE, 0xFE, 0xE0, 0x58, 0x14, 0x01, 0x02, 0xFE, 0x55, 0xFD}},
        {"mode with an FE for its filter", 2, {0xFE, 0xFE, 0xE0, 0x58, 0x01, 0x05, 0xFE, 0xFD}},
        {"transceive frequency to another controller",
         0,
         {0xFE, 0xFE, 0xE1, 0x70, 0x00, 0x00, 0x80, 0x43, 0x14, 0x00, 0xFD}},
        {"FB to another controller", 2, {0xFE, 0xFE, 0xE1, 0x58, 0xFB, 0xFD}},
        {"AF level to another controller", 2, {0xFE, 0xFE, 0xE1, 0x58, 0x14, 0x01, 0x02, 0x00, 0xFD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.record);
        ResetRadioState();
        PadNameTables();
        const RadioStateValues before = RadioState;
        Fake().input.assign(c.input.begin(), c.input.end());
        std::vector<int> kinds;
        for (int calls = 0; !Fake().input.empty() && calls < 20; ++calls)
            kinds.push_back(IcomPort.ReceiveFrame());
        for (int k : kinds)
            EXPECT_TRUE(k == RK_FOREIGN || k == RK_ECHO || k == RK_TIMEOUT) << "kind " << k;
        EXPECT_EQ(CurFreqHz, before.CurFreqHz);
        EXPECT_EQ(CurMode, before.CurMode);
        EXPECT_EQ(AfLevel, before.AfLevel);

        // Nor is one taken for the answer awaited: an FB to another
        // controller is not ours, and the real answer after it is.
        const int addr = c.record == 0 ? 0x70 : 0x58;
        Bytes then = c.input;
        then.insert(then.end(), {0xFE, 0xFE, 0xE0, static_cast<uint8_t>(addr), 0xFB, 0xFD});
        Fake().input.assign(then.begin(), then.end());
        ExchangeBusy.StartExchange();
        EXPECT_EQ(IcomPort.AwaitReply(RK_FB), RK_FB);
        EXPECT_TRUE(Fake().input.empty());
        EXPECT_EQ(CurFreqHz, before.CurFreqHz);
        EXPECT_EQ(AfLevel, before.AfLevel);
    }
    // An FB to another controller alone answers nothing of ours.
    Select(2);
    const Bytes other {0xFE, 0xFE, 0xE1, 0x58, 0xFB, 0xFD};
    Fake().input.assign(other.begin(), other.end());
    ExchangeBusy.StartExchange();
    notice.Hold("other");  // the time-out's notice is dropped: no second's wait
    EXPECT_EQ(IcomPort.AwaitReply(RK_FB), RK_TIMEOUT);
    notice.TakeDown();
}

// A call that decodes no frame (nothing waiting, FC, a frame cut off by the
// time limit, one too long) leaves RadioState as it is: the values of the
// frame heard before do not come back over what was set since.
TEST_F(CivLinkTest, ReceiveFrameWithoutANewFrameChangesNothing)
{
    Select(2);
    const struct {
        const char* what;
        Bytes input;
        int kind;
    } cases[] = {
        {"nothing waiting", {}, RK_NOTHING},
        {"FC", {0xFC}, RK_FC},
        {"cut off", {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00}, RK_TIMEOUT},
        {"too long",
         [] {
             Bytes b(CIV_LONGEST_FRAME + 4, 0x01);
             b[0] = b[1] = 0xFE;
             return b;
         }(),
         RK_FOREIGN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes freq {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x20, 0x07, 0x00, 0xFD};
        Fake().input.assign(freq.begin(), freq.end());
        ASSERT_EQ(IcomPort.ReceiveFrame(), RK_FREQ);
        ASSERT_EQ(CurFreqHz, 7200000u);
        SetCurFreqHz(14350000);
        Fake().input.assign(c.input.begin(), c.input.end());
        EXPECT_EQ(IcomPort.ReceiveFrame(), c.kind);
        EXPECT_EQ(CurFreqHz, 14350000u);
        EXPECT_STREQ(CurFreqText, "  14.350,000");
    }
}

// Whatever bytes come before a frame (noise, lone FEs and FDs, frames cut
// off or too long; no FC, which purges the receive side), the frame after
// them is found, each call taking at least one byte. The frames: a
// transceive frequency and the longest frame, a memory channel's contents.
TEST_F(CivLinkTest, AFrameAfterAnyJunkIsFound)
{
    Select(2);
    CivFrame memory;
    ASSERT_TRUE(CivBuildWriteMemory(memory, ActiveCivRadio(), 1, 2, " 145.500,000", 3, 0, 0, "X"));
    ASSERT_EQ(memory.len, CIV_LONGEST_FRAME);
    std::swap(memory.bytes[2], memory.bytes[3]);  // from the radio to E0
    const struct {
        Bytes frame;
        int kind;
        uint32_t hz;
    } frames[] = {
        {{0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x20, 0x07, 0x00, 0xFD}, RK_FREQ, 7200000u},
        {Bytes(memory.bytes, memory.bytes + memory.len), RK_MEMORY, 145500000u},
    };
    std::mt19937 random(1234);
    for (int run = 0; run < 2000; ++run) {
        const auto& f = frames[run % 2];
        // Bytes of every kind, FE and FD often; in every other run then a
        // frame cut off after 0..129 bytes, so that the frame after it
        // falls at every place in a frame too long.
        Bytes input(random() % 101);
        for (uint8_t& b : input) {
            const uint32_t pick = random() % 16;
            b = pick < 5 ? 0xFE : pick < 7 ? 0xFD : pick < 8 ? 0x58 : pick < 9 ? 0xE0 : random() % 256;
            if (b == 0xFC)
                b = 0xFE;
        }
        if (run % 4 >= 2) {
            input.insert(input.end(), {0xFE, 0xFE});
            for (int i = run / 4 % 130; i > 0; --i)
                input.push_back(static_cast<uint8_t>(random() % 0xFC));
        }
        std::string junk;
        for (uint8_t b : input) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            junk += hex;
        }
        input.insert(input.end(), f.frame.begin(), f.frame.end());
        ResetRadioState();
        Fake().input.assign(input.begin(), input.end());
        int last = RK_NOTHING;
        for (size_t calls = 0; !Fake().input.empty() && calls < input.size(); ++calls)
            last = IcomPort.ReceiveFrame();
        ASSERT_TRUE(Fake().input.empty()) << junk;
        ASSERT_EQ(last, f.kind) << junk;
        ASSERT_EQ(CurFreqHz, f.hz) << junk;
    }
}

TEST_F(CivLinkTest, ReceiveThroughThePortAndNoRadioSelected)
{
    // A frame of the DSP radio through the port (the codec's tables are in
    // civ_codec_test.cpp).
    Select(0);
    Bytes dsp {0xFE, 0xFE, 0xE0, 0x70, 0x04, 0x03, 0x03, 0xFD};
    Fake().input.assign(dsp.begin(), dsp.end());
    EXPECT_EQ(IcomPort.ReceiveFrame(), RK_MODE);
    EXPECT_EQ(CurMode, 5);
    EXPECT_EQ(CurFilter, 1);

    // No radio selected: the waiting bytes stay.
    RadioSelection = 5;
    Fake().input.assign(dsp.begin(), dsp.end());
    EXPECT_EQ(IcomPort.ReceiveFrame(), RK_UNKNOWN);
    EXPECT_EQ(Fake().input.size(), dsp.size());
}

TEST_F(CivLinkTest, PartialFrameTimesOutAfterFrameLimit)
{
    Select(2);
    Bytes partial {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00};
    Fake().input.assign(partial.begin(), partial.end());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(IcomPort.ReceiveFrame(), RK_TIMEOUT);
    EXPECT_GE(t.elapsed(), 95);
}

TEST_F(CivLinkTest, ActivateRadioRecords)
{
    Select(0);
    EXPECT_EQ(CivAddress, 112);
    EXPECT_EQ(DataLen, 5);
    EXPECT_EQ(DspFilters, 1);
    Select(2);
    EXPECT_EQ(FilterCodes[12], 2);
    EXPECT_EQ(FilterCodes[13], 3);
    EXPECT_EQ(FilterCodes[14], 1);
    EXPECT_EQ(FilterCodes[6], -1);
    EXPECT_EQ(FilterCodes[8], -1);
    Select(3);
    EXPECT_EQ(CivAddress, 0);
    for (int c : FilterCodes)
        EXPECT_EQ(c, -1);
    RadioSelection = 4;
    ActivateRadio();
    EXPECT_EQ(CivAddress, 0);
}

// ---- the port ----

TEST_F(CivLinkTest, PortOpenSettingsAndFailures)
{
    IcomPort.Close();
    EXPECT_EQ(IcomPort.Close(), 0);  // not open: nothing, no box
    EXPECT_EQ(IcomPort.ReadByte(), -1);
    EXPECT_TRUE(boxes.empty());

    ASSERT_EQ(IcomPort.Open(19, 8, 4, 7, 9, 3, 1000, 1000), 1);
    EXPECT_STREQ(IcomPort.m_DevName, "COM20");
    EXPECT_EQ(Fake().applied.baud, 19200u);
    EXPECT_EQ(Fake().applied.dataBits, 8);
    EXPECT_EQ(Fake().applied.parity, plat::Parity::None);  // out-of-range index
    EXPECT_EQ(Fake().applied.stopBits, plat::StopBits::One);
    EXPECT_FALSE(Fake().applied.dtrOn);
    EXPECT_FALSE(Fake().applied.rtsOn);
    EXPECT_FALSE(Fake().applied.ctsOutFlow || Fake().applied.xonXoffOut || Fake().applied.dsrOutFlow);

    // Open while holding: the held device goes first, so only one is open.
    ASSERT_EQ(IcomPort.Open(1, 8, 4, 2, 1, 2, 1000, 1000), 1);
    EXPECT_EQ(Fake().openCount, 1);
    EXPECT_EQ(Fake().applied.parity, plat::Parity::Even);
    EXPECT_EQ(Fake().applied.stopBits, plat::StopBits::Two);
    EXPECT_TRUE(Fake().applied.xonXoffOut && Fake().applied.xonXoffIn);
    EXPECT_EQ(Fake().applied.xonChar, 0x11);
    EXPECT_EQ(Fake().applied.xoffChar, 0x13);

    IcomPort.Close();
    Fake().failSetup = true;
    EXPECT_EQ(IcomPort.Open(1, 8, 4, 0, 4, 3, 1000, 1000), 0);
    EXPECT_FALSE(IcomPort.IsOpen());
    EXPECT_EQ(Fake().openCount, 0);
    Fake().failSetup = false;
    EXPECT_EQ(IcomPort.Open(1, 8, 4, 0, 4, 3, 1000, 1000), 1);

    IcomPort.Close();
    Fake().failOpen = true;
    EXPECT_EQ(IcomPort.Open(1, 8, 4, 0, 4, 3, 1000, 1000), 0);
    Fake().failOpen = false;
    // Each box says below its own text why the port failed.
    EXPECT_EQ(boxes,
              (std::vector<std::string> {"COM-ERROR:OPEN(4)\n\nCOM2 (/dev/ttyS1): SetupComm failed:3",
                                         "COM-ERROR:OPEN(1)\n\nCOM2 (/dev/ttyS1): cannot be opened:3"}));

    // Close whose restore fails keeps the port; the next open still frees it.
    boxes.clear();
    ASSERT_EQ(IcomPort.Open(1, 8, 4, 0, 4, 3, 1000, 1000), 1);
    Fake().failRestore = true;
    EXPECT_EQ(IcomPort.Close(), 0);
    EXPECT_TRUE(IcomPort.IsOpen());
    Fake().failRestore = false;
    ASSERT_EQ(IcomPort.Open(1, 8, 4, 0, 4, 3, 1000, 1000), 1);
    EXPECT_EQ(Fake().openCount, 1);
    EXPECT_EQ(boxes, (std::vector<std::string> {"COM-ERROR:CLOSE(1):3"}));
}

TEST_F(CivLinkTest, WriteRefusedWhenQueueFullAndModemLines)
{
    Fake().status.outQueue = 999;
    EXPECT_EQ(IcomPort.WriteByte(0x41), -1);
    EXPECT_TRUE(Fake().written.empty());
    EXPECT_EQ(boxes, (std::vector<std::string> {"COM-ERROR:WRITE(1):3"}));
    Fake().status.outQueue = 998;
    EXPECT_EQ(IcomPort.WriteByte(0x141), 1);
    EXPECT_EQ(Fake().written, (Bytes {0x41}));

    // The first reading reports a change even with every line off.
    IcomPort.m_PrevRLSD = IcomPort.m_PrevRING = IcomPort.m_PrevCTS = IcomPort.m_PrevDSR = -99;
    Fake().modemBits = 0;
    EXPECT_EQ(IcomPort.ReadMSR(), 1);
    EXPECT_EQ(IcomPort.ReadMSR(), 0);
    Select(1);
    Fake().modemBits = plat::MsRingOn;
    EXPECT_EQ(IcomPort.SqlFromRing(), 1);
    EXPECT_EQ(SqlOpen, 1);
    EXPECT_EQ(IcomPort.m_RING, 1);
    EXPECT_TRUE(Fake().written.size() == 1);  // no frame
}

// ---- on a simulated UART: the line's own pace and its handshake ----

class CivSimLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRadioState();
        ResetRadioTable();
        ResetIcomSettings();
        FILE* f = std::fopen((dir + "/COMPORTS.INI").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "COM1=%s\r\n", sim->Path().c_str());
        std::fclose(f);
        plat::SetSettingsDir(dir);
        SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
            boxes.push_back(caption + ":" + text + ":" + std::to_string(kind));
            return IDOK;
        });
    }
    void TearDown() override
    {
        IcomPort.Close();
        SetMsgBoxHook({});
        plat::SetSettingsDir("");
    }
    std::shared_ptr<SimUart> sim = std::make_shared<SimUart>();
    SimUartScope scope {sim};
    NoticeWindow notice;
    lutest::TempDir tmp {"luicom-line"};
    std::string dir = tmp.Path();
    std::vector<std::string> boxes;
};

TEST_F(CivSimLineTest, FramesGoAtTheLinePaceAndAHeldLineEndsTheWrite)
{
    // 9600 baud: frames and single bytes are never refused, however fast
    // they follow each other.
    ASSERT_EQ(IcomPort.Open(0, 7, 4, 0, 4, 3, 1000, 1000), 1);
    const Bytes frame = {0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00, 0x50, 0x35, 0x45, 0x01, 0xFD};
    std::string sent;
    for (int i = 0; i < 30; ++i)
        sent.append(frame.begin(), frame.end());
    for (int i = 0; i < 100; ++i)
        sent += static_cast<char>(i);
    std::string got;
    std::thread far([&] { got = sim->ReadFarEnd(sent.size(), 20000); });
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(IcomPort.WriteFrame(frame.data(), static_cast<int>(frame.size())), 1) << i;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(IcomPort.WriteByte(i), 1) << i;
    far.join();
    EXPECT_EQ(got, sent);
    EXPECT_TRUE(boxes.empty());
    IcomPort.Close();

    // DTR/DSR with DSR off: the port sets no write time-outs, yet the write
    // ends (within 2 s) with the box for want of room and the line named.
    ASSERT_EQ(IcomPort.Open(0, 7, 4, 0, 4, 1, 1000, 1000), 1);
    sim->SetLines(true, false);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IcomPort.WriteByte(0x41), -1);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(ms.count(), 1900);
    EXPECT_LT(ms.count(), 6000);
    EXPECT_EQ(
        boxes,
        (std::vector<std::string> {"COM-ERROR:WRITE(1)\n\nCOM1 (" + sim->Path() + "): output held: DSR is off:3"}));
    EXPECT_NE(said.find("COM1 (" + sim->Path() + "): output held: DSR is off"), std::string::npos) << said;
    EXPECT_EQ(sim->ReadFarEnd(1, 100), "");
    sim->SetLines(true, true);
    EXPECT_EQ(IcomPort.WriteByte(0x42), 1);
    EXPECT_EQ(sim->ReadFarEnd(1, 3000), "B");
}

// ---- exchange ----

// The wait for a read takes its own answer only: a reply to another
// command answers nothing asked (a late one) and is passed over untaken,
// the radio's own news (its dial or mode turned) is taken on the way but is
// no answer either.
TEST_F(CivLinkTest, AwaitReplyTakesOnlyTheAnswerToItsRead)
{
    Select(2);
    IcomPort.CmdReadFreq();
    Bytes in {0xFE, 0xFE, 0x58, 0xE0, 0x03, 0xFD,                                 // echo
              0xFE, 0xFE, 0xE0, 0x56, 0xFB, 0xFD,                                 // other radio
              0xFE, 0xFE, 0xE0, 0x58, 0x04, 0x03, 0x02, 0xFD,                     // a mode reply: CW
              0xFE, 0xFE, 0x00, 0x58, 0x01, 0x01, 0x02, 0xFD,                     // the mode turned: USB
              0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x10, 0x07, 0x00, 0xFD,   // the dial: 7.100
              0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x35, 0x14, 0x00, 0xFD};  // the reply
    Fake().input.assign(in.begin(), in.end());
    EXPECT_EQ(IcomPort.AwaitReply(RK_FREQ), RK_FREQ);
    EXPECT_EQ(CurFreqHz, 14350000);
    EXPECT_EQ(CurMode, MODE_USB);
    EXPECT_EQ(ExchangeBusy, 0);
    EXPECT_FALSE(IcomPort.OutOfStep());

    // A read of AF is not answered by an RF level.
    IcomPort.CmdReadAf();
    AfLevel = 11;
    Bytes rf {0xFE, 0xFE, 0xE0, 0x58, 0x14, 0x02, 0x01, 0x28, 0xFD};
    Fake().input.assign(rf.begin(), rf.end());
    notice.Hold("other");  // no 1000 ms notice
    EXPECT_EQ(IcomPort.AwaitReply(RK_LEVEL), RK_TIMEOUT);
    notice.TakeDown();
    EXPECT_EQ(AfLevel, 11);
    EXPECT_EQ(RfLevel, 255);
    EXPECT_TRUE(IcomPort.OutOfStep());
}

TEST_F(CivLinkTest, AwaitReplySilentRadioTimesOutWithOneMessage)
{
    Select(2);
    std::string seen;
    int polls = 0;
    QTimer probe;
    probe.setInterval(100);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++polls;
        if (notice.Up() && seen.empty())
            seen = notice.Text();
        EXPECT_EQ(ExchangeBusy, 1);  // held while the message is up
    });
    probe.start();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(IcomPort.AwaitReply(RK_FB), RK_TIMEOUT);
    qint64 ms = t.elapsed();
    probe.stop();
    EXPECT_EQ(seen, "ERROR: Radio OFF/NOT equipped with this function");
    EXPECT_GE(ms, 1150);  // 200 ms of reading, then the 1000 ms message
    EXPECT_FALSE(notice.Up());
    EXPECT_EQ(ExchangeBusy, 0);

    // With a message already up there is no second one: -3 after ~200 ms.
    notice.Hold("other");
    t.restart();
    EXPECT_EQ(IcomPort.AwaitReply(RK_FB), RK_TIMEOUT);
    ms = t.elapsed();
    EXPECT_GE(ms, 195);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(notice.Text(), "other");
    notice.TakeDown();
}

TEST_F(CivLinkTest, PollOncePostsRedrawsAndShowsCollision)
{
    Select(2);
    struct Target : QObject {
        std::vector<int> types;
        bool event(QEvent* e) override
        {
            types.push_back(e->type());
            return true;
        }
    } target;
    PollTarget = &target;
    Bytes in {0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x35, 0x14, 0x00, 0xFD};
    Fake().input.assign(in.begin(), in.end());
    EXPECT_EQ(IcomPort.PollOnce(), RK_FREQ);
    Bytes mode {0xFE, 0xFE, 0x00, 0x58, 0x01, 0x03, 0xFD};
    Fake().input.assign(mode.begin(), mode.end());
    EXPECT_EQ(IcomPort.PollOnce(), RK_MODE);
    EXPECT_EQ(CurMode, MODE_CW);
    EXPECT_EQ(StatusLineNo, 1);
    // An answer while no exchange waits came after its wait: passed over.
    Bytes late {0xFE, 0xFE, 0xE0, 0x58, 0x15, 0x02, 0x02, 0x05, 0xFD, 0xFE,
                0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x10, 0x07, 0x00, 0xFD};
    Fake().input.assign(late.begin(), late.end());
    EXPECT_EQ(IcomPort.PollOnce(), RK_SMETER);
    EXPECT_EQ(IcomPort.PollOnce(), RK_FREQ);
    EXPECT_STREQ(SMeterTextBuf, "0");
    EXPECT_EQ(SMeterRaw, 0);
    EXPECT_EQ(CurFreqHz, 14350000);
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(target.types, (std::vector<int> {UM_DIGITS_REDRAW, UM_STATUSLINE_REDRAW}));
    EXPECT_EQ(IcomPort.PollOnce(), RK_NOTHING);
    PollTarget = nullptr;

    std::string seen;
    QObject context;
    QTimer::singleShot(100, &context, [&] {
        if (notice.Up())
            seen = notice.Text();
    });
    Fake().input = {0xFC};
    EXPECT_EQ(IcomPort.PollOnce(), RK_FC);
    EXPECT_EQ(seen, "Collision on ICOM-Bus");
    EXPECT_EQ(ExchangeBusy, 0);
}

}  // namespace
