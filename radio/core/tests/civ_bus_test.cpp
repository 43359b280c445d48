// End to end: the CI-V link against the simulated bus on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "civ_frames.h"
#include "civ_receiver.h"
#include "civsim.h"
#include "common/msg.h"
#include "common/notice.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_ops.h"
#include "radio_records.h"
#include "radio_state.h"

namespace {

// Fixture: each test gets a simulated bus at 19200 baud with two radios, a settings directory
// whose ini maps the port to the bus's pseudo-terminal, a hook that catches message boxes, and
// IcomPort opened on it. IcomPort, RadioState and the radio table are globals, so the fixture
// resets them itself before each test.
class CivBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The reset calls come first because a prior test may have left the radio table, settings
        // or exchange fence changed. ForgetUnanswered drops any exchange the port still holds as
        // unanswered.
        ResetRadioState();
        ResetRadioTable();
        ResetIcomSettings();
        PadNameTables();
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        // Each test starts from a fixed CmdDel. NestedExchangeKeepsTheFence raises it to 300 so a
        // timer can fire within it, and RadioOffAndLateAnswerTimeOut drops it to 0.
        CmdDel = 20;
        // Only addresses 70 and 58 answer on this bus, so the tests select record 0 or 2.
        civsim::Radio dsp;  // record 0: IC-7000 at 70, DSP filters
        dsp.address = 0x70;
        dsp.dsp = true;
        civsim::Radio hw;  // record 2: IC-706 at 58, hardware filter codes
        hw.address = 0x58;
        hw.filterByte = 0x01;
        bus.AddRadio(dsp);
        bus.AddRadio(hw);
        // If an ASSERT in SetUp fails, gtest skips the test body, but TearDown still runs and
        // closes whatever was opened.
        ASSERT_TRUE(bus.Start());
        plat::SetSettingsDir(dir.path().toStdString());
        ASSERT_TRUE(civsim::WriteComPortsIni(dir.path().toStdString(), 2, bus.DevicePath()));
        // Each box is recorded as caption:text and answered with IDOK, so no box waits for a user.
        // TearDown then requires that none came up.
        SetMsgBoxHook([this](const std::string& c, const std::string& t, int) {
            boxes.push_back(c + ":" + t);
            return IDOK;
        });
        // Open runs last, after the bus has started and the settings directory holds the ini that
        // names bus.DevicePath(). It reports success as 1.
        ASSERT_EQ(IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000), 1);
    }
    void TearDown() override
    {
        IcomPort.Close();
        bus.Stop();
        plat::SetSettingsDir("");
        SetMsgBoxHook({});
        // gtest evaluates the streamed message only when the check fails. boxes.front() is
        // therefore read only when the vector is not empty, and it shows the first unexpected box.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    void Select(int record)
    {
        // ActivateRadio reads the global RadioSelection, so the selection has to be set before it
        // is called.
        RadioSelection = record;
        ActivateRadio();
    }
    // Notices dropped, as while another message is up: the time-outs stay
    // short (no 1000 ms popup).
    struct QuietMessages {
        // The previous sink is kept and restored by the destructor, so the silencing lasts only as
        // long as the scope of the object.
        NoticeSink previous = SetNoticeSink([](const char*, const char*, int, const NoticeRect&) {});
        ~QuietMessages() { SetNoticeSink(previous); }
    };

    QTemporaryDir dir;
    // 19200 is the bus's baud rate. ControllerThatStopsReadingDoesNotStallTheBus raises it and
    // then sets it back to this value.
    civsim::Bus bus {19200};
    std::vector<std::string> boxes;
};

TEST_F(CivBusTest, SetAndReadBackOnDspRadio)
{
    Select(0);
    bus.SetEcho(false);  // a radio on USB: no echo
    IcomPort.CmdSetFreq("   7.050,000");
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 1);
    EXPECT_EQ(bus.Get(0x70).freqHz, 7050000u);
    // On the DSP radio, mode 5 with filter 1 goes out as mode byte 03 and filter byte 03. The
    // read-back below turns the same two bytes back into mode 5 and filter 1.
    IcomPort.CmdSetMode(5, 1);  // CW narrow
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 1);
    EXPECT_EQ(bus.Get(0x70).modeByte, 0x03);
    EXPECT_EQ(bus.Get(0x70).filterByte, 0x03);

    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 1);
    EXPECT_STREQ(CurFreqText, "   7.050,000");
    EXPECT_EQ(CurFreqHz, 7050000);
    IcomPort.CmdReadMode();
    EXPECT_EQ(IcomPort.WaitReply(RK_MODE), 1);
    EXPECT_EQ(CurMode, 5);
    EXPECT_EQ(CurFilter, 1);

    // The AF level of 200 is checked twice: on the radio after the FB, and in AfLevel after the
    // level reply.
    IcomPort.CmdSetAf(200);
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 1);
    IcomPort.CmdReadAf();
    EXPECT_EQ(IcomPort.WaitReply(RK_LEVEL), 1);
    EXPECT_EQ(AfLevel, 200);
    // Each WaitReply ends its exchange, so after a string of matched replies the fence is down
    // again.
    EXPECT_EQ(ExchangeBusy, 0);
}

TEST_F(CivBusTest, SetAndReadBackOnHardwareFilterRadio)
{
    Select(2);
    IcomPort.CmdSetFreq("1296.200,000");  // beyond 31 bits of hertz? no, but beyond 1 GHz
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 1);
    EXPECT_EQ(bus.Get(0x58).freqHz, 1296200000u);
    // On the hardware-filter radio, filter 2 is not sent as 2 but as the record's code for CW
    // wide, which is 01. Reading the mode back turns code 01 into filter 2 again.
    IcomPort.CmdSetMode(5, 2);  // CW wide: the record's code 1
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 1);
    EXPECT_EQ(bus.Get(0x58).filterByte, 0x01);

    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 1);
    EXPECT_STREQ(CurFreqText, "1296.200,000");
    IcomPort.CmdReadMode();
    EXPECT_EQ(IcomPort.WaitReply(RK_MODE), 1);
    EXPECT_EQ(CurMode, 5);
    EXPECT_EQ(CurFilter, 2);

    char name[16] = "RPT";
    // The simulated radio keys a memory as bank*1000+channel. Bank 1 and channel 12 give 1012
    // here; bank 3 gives 3012 in MemoryChannelOperations. The name is padded with spaces to nine
    // characters.
    IcomPort.CmdWriteMemory(1, 12, " 145.500,000", 2, 0, 1, name);
    EXPECT_EQ(IcomPort.WaitReplyNoDelay(RK_FB), 1);
    civsim::Radio r = bus.Get(0x58);
    ASSERT_EQ(r.memories.count(1012), 1u);
    EXPECT_EQ(r.memories[1012].freqHz, 145500000u);
    EXPECT_EQ(r.memories[1012].name, "RPT      ");
}

TEST_F(CivBusTest, TransceiveFrameUpdatesState)
{
    Select(2);
    // Counts the redraw events that PollOnce posts to PollTarget. They stay queued until
    // sendPostedEvents delivers them below.
    struct Target : QObject {
        int digits = 0, lines = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == UM_DIGITS_REDRAW)
                ++digits;
            if (e->type() == UM_STATUSLINE_REDRAW)
                ++lines;
            return true;
        }
    } target;
    PollTarget = &target;
    // TurnDial and TurnMode make the radio send unsolicited transceive frames. No command is sent,
    // so PollOnce is the only thing that reads them.
    bus.TurnDial(0x58, 145612500);
    bus.TurnMode(0x58, 0x05, 0x02);  // FM, the record's FM narrow code
    std::vector<int> kinds;
    QElapsedTimer t;
    t.start();
    // The loop polls for up to 3 s and keeps only real results, so the two frames must come in
    // dial-then-mode order.
    while (kinds.size() < 2 && t.elapsed() < 3000) {
        int r = IcomPort.PollOnce();
        if (r != RK_NOTHING)
            kinds.push_back(r);
    }
    EXPECT_EQ(kinds, (std::vector<int> {RK_FREQ, RK_MODE}));
    EXPECT_STREQ(CurFreqText, " 145.612,500");
    EXPECT_EQ(CurFreqHz, 145612500);
    EXPECT_EQ(CurMode, 2);
    EXPECT_EQ(CurFilter, 1);
    QCoreApplication::sendPostedEvents(&target);
    // Exactly one event of each kind is expected: one digits redraw for the frequency frame and
    // one status-line redraw for the mode frame.
    EXPECT_EQ(target.digits, 1);
    EXPECT_EQ(target.lines, 1);
    // PollTarget is a global pointer to a stack object, so it is cleared before the object goes
    // out of scope.
    PollTarget = nullptr;
}

TEST_F(CivBusTest, CollisionThenTheBusWorksAgain)
{
    Select(2);
    QuietMessages quiet;
    // The bus answers the next read to 58 with a jam instead of a reply. Echo is on by default, so
    // the receiver sees our own frame first and then the FC.
    bus.JamNextReply(0x58);
    IcomPort.CmdReadFreq();
    std::vector<int> kinds;
    QElapsedTimer t;
    t.start();
    while (kinds.size() < 2 && t.elapsed() < 3000) {
        int r = IcomPort.ReceiveFrame();
        if (r != RK_NOTHING)
            kinds.push_back(r);
    }
    EXPECT_EQ(kinds, (std::vector<int> {RK_ECHO, RK_FC}));  // our echo, then the jam
    // After the collision the same read succeeds, and returns the frequency the radio held all
    // along, since this test never set it.
    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 1);
    EXPECT_EQ(CurFreqHz, 14350000);
}

TEST_F(CivBusTest, RadioOffAndLateAnswerTimeOut)
{
    Select(2);
    QuietMessages quiet;
    bus.SetPower(0x58, false);
    IcomPort.CmdSetFreq("   3.650,000");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 0);
    // With the radio off, the wait runs its full time of at least 200 ms before it gives up.
    // QuietMessages keeps the 1000 ms notice from adding to that.
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_EQ(ExchangeBusy, 0);
    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 0);
    // 10000000 is the value left by ResetRadioState in SetUp. The failed read does not change it.
    EXPECT_EQ(CurFreqHz, 10000000);  // unchanged

    bus.SetPower(0x58, true);
    bus.SetReplyDelay(0x58, 250);
    // With no command delay, the 250 ms reply delay is longer than the wait for the FB, so the
    // wait returns 0 even though the radio took the frequency.
    CmdDel = 0;
    IcomPort.CmdSetFreq("   3.650,000");
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 0);  // the FB after 250 ms is too late
    // The late FB is let onto the wire and then discarded with ClrRXBuf, so the next read does not
    // take it as its answer. The read then shows 3650000, the frequency the late command set.
    bus.WaitIdle(2000);
    IcomPort.ClrRXBuf();
    bus.SetReplyDelay(0x58, 2);
    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 1);
    EXPECT_EQ(CurFreqHz, 3650000);
}

// What the radio's answer may follow on the bus: a stray FE, a lone FE and
// one more byte, a frame cut off (a collision, a radio switched on in the
// middle of one). The answer to the read is taken all the same.
TEST_F(CivBusTest, AStrayFeOrACutOffFrameBeforeTheAnswer)
{
    Select(0);
    bus.Update(0x70, [](civsim::Radio& r) { r.freqHz = 145500000; });
    const std::vector<std::vector<uint8_t>> before[] = {
        {{0xFE}},
        {{0xFE, 0x00}},
        {{0xFE, 0xFE, 0xE0, 0x70, 0x03}},
        {{0xFE}, {0xFE, 0xFE, 0xE0, 0x70, 0x03, 0x00, 0x00}},
    };
    for (const auto& raw : before) {
        SCOPED_TRACE(raw.size());
        ResetRadioState();
        // The 15 ms reply delay makes the junk from SendRaw reach the port before the radio's
        // answer does.
        bus.SetReplyDelay(0x70, 15);
        for (const auto& bytes : raw)
            bus.SendRaw(bytes);
        EXPECT_EQ(RadioOps::ReadFrequency(RadioOps::Pace::NoDelay), RadioOps::OpResult::Ok);
        EXPECT_EQ(CurFreqHz, 145500000);
        // The bus goes idle before the next case, so no byte of this case runs into the next one.
        bus.WaitIdle(1000);
    }
}

// The frames the receiver must not take, as they come off the wire: in
// pieces some milliseconds apart. A frame with a lone FE inside it, one to
// another controller (E1), and an FB to that controller while an exchange
// of ours waits for its own.
TEST_F(CivBusTest, FramesWithAnFeInsideOrForAnotherControllerInPieces)
{
    Select(0);
    QuietMessages quiet;
    using Pieces = std::vector<std::vector<uint8_t>>;
    const Pieces cases[] = {
        {{0xFE, 0xFE, 0x00, 0x70, 0x00, 0x00, 0x50}, {0x43, 0x14, 0x00, 0xFE}, {0xE0, 0x70, 0xFD}},
        {{0xFE, 0xFE, 0xE0, 0x70, 0x14, 0x01}, {0x02, 0xFE}, {0x55, 0xFD}},
        {{0xFE, 0xFE, 0xE0, 0x70, 0x01, 0x05}, {0xFE, 0xFD}},
        {{0xFE, 0xFE, 0xE1, 0x70, 0x00, 0x00}, {0x80, 0x43, 0x14, 0x00, 0xFD}},
    };
    for (const Pieces& pieces : cases) {
        // Subtracting the pointers gives the index of the case in the array.
        SCOPED_TRACE(testing::Message() << "case " << (&pieces - cases));
        ResetRadioState();
        PadNameTables();
        const RadioStateValues before = RadioState;
        // The pieces come 15 ms apart while the receiver reads: within the
        // time a frame may take.
        std::thread sender([&] {
            for (const auto& piece : pieces) {
                bus.SendRaw(piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) {
            const int r = IcomPort.PollOnce();
            // None of these inputs may decode as a reply or as news: only no data, a foreign
            // frame, or a frame time-out is allowed.
            EXPECT_TRUE(r == RK_NOTHING || r == RK_FOREIGN || r == RK_TIMEOUT) << "kind " << r;
        }
        // The thread is joined before the state checks, so every piece has been sent by the time
        // the state is compared.
        sender.join();
        EXPECT_EQ(CurFreqHz, before.CurFreqHz);
        EXPECT_EQ(CurMode, before.CurMode);
        EXPECT_EQ(AfLevel, before.AfLevel);
    }

    // With the radio off, the only FB on the bus goes to E1, split across two writes. WaitReply
    // must not take it and so returns 0.
    bus.SetPower(0x70, false);
    IcomPort.CmdSetFreq("   3.650,000");
    bus.SendRaw({0xFE, 0xFE, 0xE1});
    bus.SendRaw({0x70, 0xFB, 0xFD});
    EXPECT_EQ(IcomPort.WaitReply(RK_FB), 0);
    bus.SetPower(0x70, true);
}

TEST_F(CivBusTest, ControllerThatStopsReadingDoesNotStallTheBus)
{
    Select(2);
    QuietMessages quiet;
    // More bytes than the port's input holds, while the controller reads
    // nothing: the surplus is lost, the bus still hears the controller.
    bus.SetBaud(10000000);
    bus.SendRaw(std::vector<uint8_t>(32000, 0x55));
    ASSERT_TRUE(bus.WaitIdle(5000));
    IcomPort.CmdSetFreq("   7.000,000");
    QElapsedTimer t;
    t.start();
    // The loop polls the radio instead of waiting for a reply, because the reply may be lost among
    // the surplus bytes.
    while (bus.Get(0x58).freqHz != 7000000u && t.elapsed() < 3000)
        DelayMs(5);
    EXPECT_EQ(bus.Get(0x58).freqHz, 7000000u);

    // The rate is set back and the bus is let go idle, then ClrRXBuf drops whatever is left, so
    // the read that follows finds only its own answer.
    bus.SetBaud(19200);
    ASSERT_TRUE(bus.WaitIdle(2000));
    IcomPort.ClrRXBuf();
    IcomPort.CmdReadFreq();
    EXPECT_EQ(IcomPort.WaitReply(RK_FREQ), 1);
    EXPECT_EQ(CurFreqHz, 7000000);
}

TEST_F(CivBusTest, NestedExchangeKeepsTheFence)
{
    Select(2);
    QuietMessages quiet;
    CmdDel = 300;
    int busyAfterInner = -1, innerResult = -1;
    // The timer is tied to context, so it cannot fire after this test ends.
    QObject context;
    // Runs inside the outer exchange's command delay, like a second button.
    QTimer::singleShot(10, &context, [&] {
        IcomPort.CmdReadMode();
        innerResult = IcomPort.WaitReply(RK_MODE);
        busyAfterInner = ExchangeBusy;
    });
    IcomPort.CmdReadFreq();
    // The result is not checked, because the inner wait has already taken this read's reply.
    IcomPort.WaitReply(RK_FREQ);  // its reply went by during the inner wait
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(busyAfterInner, 1);  // the outer exchange was still under way
    EXPECT_EQ(ExchangeBusy, 0);
}

// ---- radio operations ----

using RadioOps::OpResult;

TEST_F(CivBusTest, OperationResultsAndState)
{
    Select(2);
    QuietMessages quiet;
    // Accepted: the current values, and the last state only when asked.
    SetCurMode(0);
    EXPECT_EQ(RadioOps::SetFrequency("   7.050,000", RadioOps::SaveLast::Yes), OpResult::Ok);
    EXPECT_STREQ(LastFreqText, "10.000,000");
    EXPECT_STREQ(CurFreqText, "   7.050,000");
    EXPECT_EQ(CurFreqHz, 7050000);
    EXPECT_EQ(bus.Get(0x58).freqHz, 7050000u);
    // 5000000000 Hz is above 4294967295, so the frequency must travel as a 64-bit value all the
    // way to the radio to read back whole.
    EXPECT_EQ(RadioOps::SetFrequencyHz(5000000000LL, RadioOps::SaveLast::No), OpResult::Ok);
    EXPECT_STREQ(CurFreqText, "5000.000,000");
    EXPECT_STREQ(LastFreqText, "10.000,000");
    EXPECT_EQ(bus.Get(0x58).freqHz, 5000000000u);
    // Send only: the radio moves, the current values stay.
    EXPECT_EQ(RadioOps::SendFrequency("  14.000,000"), OpResult::Ok);
    EXPECT_EQ(bus.Get(0x58).freqHz, 14000000u);
    EXPECT_STREQ(CurFreqText, "5000.000,000");
    EXPECT_EQ(RadioOps::SetModeFilter(5, 2), OpResult::Ok);
    EXPECT_STREQ(CurModeName, ModeNames[5]);
    EXPECT_STREQ(CurFilterName, FilterNames[2]);
    // SendModeFilter changes the radio to mode 2, while CurMode stays 5 until ReadMode fetches the
    // mode back.
    EXPECT_EQ(RadioOps::SendModeFilter(2, 0), OpResult::Ok);
    EXPECT_EQ(CurMode, 5);
    EXPECT_EQ(bus.Get(0x58).modeByte, 0x05);
    EXPECT_EQ(RadioOps::ReadMode(), OpResult::Ok);
    EXPECT_EQ(CurMode, 2);
    bus.Update(0x58, [](civsim::Radio& r) { r.levels[0x0A] = 99; });
    EXPECT_EQ(RadioOps::ReadLevel(RadioOps::Level::TxPower), OpResult::Ok);
    EXPECT_EQ(TxPower, 99);

    // Refused: the FA is told apart from silence (both after the full wait).
    bus.Update(0x58, [](civsim::Radio& r) { r.unknownCommands = {0x10}; });
    EXPECT_EQ(RadioOps::SetStep(3), OpResult::Refused);
    bus.Update(0x58, [](civsim::Radio& r) { r.unknownCommands.clear(); });
    bus.SetPower(0x58, false);
    SMeterRaw = 7;
    EXPECT_EQ(RadioOps::ReadSMeter(), OpResult::TimedOut);
    EXPECT_EQ(SMeterRaw, 7);
    bus.SetPower(0x58, true);
    // The bus goes idle and the buffer is cleared, so nothing from the time-outs is left for the
    // checks below.
    ASSERT_TRUE(bus.WaitIdle(2000));
    IcomPort.ClrRXBuf();

    // Nothing to send: no frame, no wait, no fence left behind.
    bus.ClearFrames();
    // Mode 9 and Dup 3 build no frame, so nothing is sent, although Dup still takes the value 3.
    // With no record selected, reads are NotSent as well.
    EXPECT_EQ(RadioOps::SendModeFilter(9, 0), OpResult::NotSent);
    EXPECT_EQ(RadioOps::SetSwitch(RadioOps::Switch::Dup, 3), OpResult::NotSent);
    EXPECT_EQ(Dup, 3);
    RadioSelection = -1;
    EXPECT_EQ(RadioOps::ReadFrequency(), OpResult::NotSent);
    EXPECT_EQ(RadioOps::ReadSquelch(RadioOps::SelectedSqlRule()), OpResult::NotSent);
    EXPECT_EQ(ExchangeBusy, 0);
    // The 30 ms wait leaves room for any frame to show up on the bus before the check that none
    // did.
    DelayMs(30);
    EXPECT_TRUE(bus.Frames().empty());
}

TEST_F(CivBusTest, SilentRadioReportsItsTimeOutToTheNoticeSink)
{
    Select(2);
    struct Notice {
        std::string caption, text;
        int ms, left, top, right, bottom;
    };
    std::vector<Notice> notices;
    // The sink records caption, text, duration and rectangle. The previous sink is kept so it can
    // be put back.
    NoticeSink shown = SetNoticeSink([&](const char* c, const char* t, int ms, const NoticeRect& r) {
        notices.push_back({c, t, ms, r.left, r.top, r.right, r.bottom});
    });
    bus.SetPower(0x58, false);
    EXPECT_EQ(RadioOps::ReadFrequency(), RadioOps::OpResult::TimedOut);
    IcomPort.CmdReadMode();
    EXPECT_EQ(IcomPort.WaitReply(RK_MODE), 0);
    // The sink is restored before the ASSERT, because a failing ASSERT returns at once and would
    // leave a sink that points at this function's local vector.
    SetNoticeSink(shown);
    // Two time-outs give two notices: one from RadioOps::ReadFrequency and one from the direct
    // CmdReadMode and WaitReply.
    ASSERT_EQ(notices.size(), 2u);
    for (const Notice& n : notices) {
        EXPECT_EQ(n.caption, "ICOM-Message");
        EXPECT_EQ(n.text, "ERROR: Radio OFF/NOT equipped with this function");
        EXPECT_EQ(n.ms, 1000);
        EXPECT_EQ((std::vector<int> {n.left, n.top, n.right, n.bottom}), (std::vector<int> {0, 0, 500, 100}));
    }
}

TEST_F(CivBusTest, SquelchByTheRecordsRule)
{
    Select(2);
    // The radio reports its squelch as open (1), so a frame read shows up as SqlOpen 1.
    bus.Update(0x58, [](civsim::Radio& r) { r.sqlOpen = 1; });
    struct Case {
        int sqlSh;
        RadioOps::SqlRule rule;
        OpResult result;
        size_t frames;
        int sqlOpen;
    };
    const Case cases[] = {
        {0, RadioOps::SqlRule::Frame, OpResult::Ok, 1, 1},
        {1, RadioOps::SqlRule::RiLine, OpResult::Ok, 0, 0},  // a pseudo-terminal's RI reads off
        {2, RadioOps::SqlRule::None, OpResult::NotSent, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlSh);
        // SQL_SH of the selected record picks the rule: 0 reads a frame, 1 reads the RI line and
        // sends nothing, and 2 has no rule and reports NotSent.
        RadioTable[2].SQL_SH = c.sqlSh;
        EXPECT_EQ(RadioOps::SelectedSqlRule(), c.rule);
        // SqlOpen is set to 5 before each case, so an unchanged 5 shows that nothing was stored.
        SqlOpen = 5;
        bus.ClearFrames();
        EXPECT_EQ(RadioOps::ReadSquelch(c.rule, 10), c.result);
        DelayMs(30);
        EXPECT_EQ(bus.Frames().size(), c.frames);
        EXPECT_EQ(SqlOpen, c.sqlOpen);
    }
}

TEST_F(CivBusTest, MemoryChannelOperations)
{
    Select(2);
    bus.SetEcho(false);
    // The first four bytes (FE FE and the two addresses) and the final FD are cut off each
    // recorded frame, which leaves only the command bytes.
    auto cmds = [this] {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : bus.Frames())
            out.emplace_back(f.begin() + 4, f.end() - 1);
        return out;
    };
    EXPECT_EQ(RadioOps::SelectBank(3), OpResult::Ok);
    EXPECT_EQ(RadioOps::SendFrequency(" 145.500,000", RadioOps::Pace::NoDelay), OpResult::Ok);
    EXPECT_EQ(RadioOps::SelectChannel(12), OpResult::Ok);
    char name[16] = "RPT";
    EXPECT_EQ(RadioOps::StoreChannel(RadioOps::StoreCommand::VfoToMemory, 3, 12, " 145.500,000", 2, 0, 1, name),
              OpResult::Ok);
    // The VFO-to-memory store sends no name, so the caller's buffer is left unpadded. The
    // WriteMemory store below pads it to nine characters.
    EXPECT_STREQ(name, "RPT");  // 09 sends no name
    EXPECT_EQ(bus.Get(0x58).memories.count(3012), 1u);
    EXPECT_EQ(RadioOps::StoreChannel(RadioOps::StoreCommand::WriteMemory, 3, 13, " 145.600,000", 2, 0, 1, name),
              OpResult::Ok);
    EXPECT_STREQ(name, "RPT      ");
    EXPECT_EQ(bus.Get(0x58).memories[3013].freqHz, 145600000u);

    bus.ClearFrames();
    EXPECT_EQ(RadioOps::ClearChannel(12), OpResult::Ok);
    // Clearing channel 12 is two frames: select memory 12 (08 00 12) and then clear (0B). Only
    // 3012 goes; 3013 stays.
    EXPECT_EQ(cmds(), (std::vector<std::vector<uint8_t>> {{0x08, 0x00, 0x12}, {0x0B}}));
    EXPECT_EQ(bus.Get(0x58).memories.count(3012), 0u);
    EXPECT_EQ(bus.Get(0x58).memories.count(3013), 1u);
    EXPECT_EQ(ExchangeBusy, 0);
}

}  // namespace
