// The far end of the port goes away while the terminal has it open (an
// adapter unplugged, the other program closed): one box, the port closed as
// F9 closes it, the capture file complete, and the port opens again later.
#include <random>

#include "term_fixture.h"

namespace {

int ComErrorBoxes(const BoxRecorder& r)
{
    int n = 0;
    for (const Box& b : r.boxes)
        n += b.caption == "COM-ERROR" ? 1 : 0;
    return n;
}

class DeviceGoneTest : public TermTest, public ::testing::WithParamInterface<int> { };

TEST_P(DeviceGoneTest, OneBoxThenClosedAsByF9AndOpensAgain)
{
    const int pollMode = GetParam();
    Start("RX_DispMode=5\r\nCOM_MSG=1\r\nCOM_POLL_MODE=" + std::to_string(pollMode) + "\r\n");
    F9();
    ASSERT_EQ(ComOpened, 1);
    std::string data(5000, '\0');
    std::mt19937 rng(11);
    for (char& ch : data)
        ch = static_cast<char>(rng());
    pty.Write(data);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(data.size()); }));

    const std::string slave = pty.SlavePath();
    testing::internal::CaptureStderr();
    pty.Hangup();
    ASSERT_TRUE(WaitFor([] { return ComOpened == 0; }, 3000));
    Settle(1500);  // idle passes on: nothing more is said
    const std::string said = testing::internal::GetCapturedStderr();
    SaveShot(frame, "luterm_device_gone_mode" + std::to_string(pollMode));

    EXPECT_EQ(ComErrorBoxes(boxes), 1);
    EXPECT_TRUE(boxes.Saw("MSR\nGetCommModemStatus\n\nCOM1 (" + slave
                          + "): Input/output error (the device was unplugged or hung up; the port is closed)"));
    EXPECT_TRUE(boxes.Saw("RXREC-File CLOSED"));
    EXPECT_EQ(said,
              std::string(program_invocation_short_name) + ": COM1 (" + slave
                  + "): Input/output error (the device was unplugged or hung up; the port is closed)\n");
    EXPECT_EQ(ComPort.m_Open, 0);
    EXPECT_FALSE(ComPort.m_hCom);
    EXPECT_EQ(RxRecOpen, 0);
    EXPECT_EQ(dir.Read("RXREC"), data);
    EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &OPEN\tF9");
    FormatPortStatus();
    EXPECT_NE(std::string(PortStatusText).find("COM 1: CLOSED"), std::string::npos) << PortStatusText;
    EXPECT_EQ(PollTimerId, 0u);

    // The device is back (a new pair): F9 opens it as before, and closing
    // the window is allowed again once it is closed.
    PtyPair back;
    dir.Write("COMPORTS.INI", "COM1=" + back.SlavePath() + "\r\n");
    boxes.boxes.clear();
    F9();
    ASSERT_EQ(ComOpened, 1);
    ::write(back.Master(), "ok", 2);
    ASSERT_TRUE(WaitFor([] { return RxCount == 2; }));
    F9();
    EXPECT_EQ(ComErrorBoxes(boxes), 0);
    EXPECT_EQ(dir.Read("RXREC"), "ok");
}

INSTANTIATE_TEST_SUITE_P(PollModes, DeviceGoneTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Interval" : "Continuous"; });

}  // namespace
