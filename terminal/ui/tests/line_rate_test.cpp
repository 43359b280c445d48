// File -> TX through a simulated UART, as over a real line: the bytes go at
// the line rate, and a handshake that holds the output for less than the
// write time-out costs the transfer nothing.
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <sys/ioctl.h>
#include <thread>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "sim_uart.h"  // tests/support
#include "term_fixture.h"
#include "terminal/ui/script_transfer.h"

namespace {

class LineRateTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        dir.Write("COMPORTS.INI", "COM1=" + sim->Path() + "\r\n");
        SetFileDialogHook([this](bool, const std::string&, const std::string&, std::string& chosen) {
            chosen = dir.File("file.bin");
            return true;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        TermTest::TearDown();
    }
    // Runs File -> TX Binary; the texts its timed window showed, in turn.
    std::vector<std::string> TransferWatched()
    {
        std::vector<std::string> windows;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ActiveMsgWin && (windows.empty() || windows.back() != QStringToAnsi(ActiveMsgWin->Text())))
                windows.push_back(QStringToAnsi(ActiveMsgWin->Text()));
        });
        watch.start();
        frame->OnCommand(ID_FILE_TX_BINARY);
        return windows;
    }
    // Sends data as File -> TX Binary; the far end reads it on its own
    // thread, and onRead sees each count it has read so far.
    std::vector<std::string> Send(const std::string& data, std::string& got,
                                  const std::function<void(size_t)>& onRead = {})
    {
        dir.Write("file.bin", data);
        std::atomic<bool> stop {false};
        std::atomic<size_t> read {0};
        std::thread far([&] {
            while (!stop && got.size() < data.size()) {
                got += sim->ReadFarEnd(data.size() - got.size(), 20);
                read = got.size();
                if (onRead)
                    onRead(got.size());
            }
        });
        const std::vector<std::string> windows = TransferWatched();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read < data.size() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
        far.join();
        return windows;
    }

    std::shared_ptr<SimUart> sim = std::make_shared<SimUart>();
    SimUartScope scope {sim};
};

std::string Pattern(size_t n)
{
    std::string data;
    for (size_t i = 0; i < n; ++i)
        data += static_cast<char>(i * 7 % 251);
    return data;
}

// 9600 baud and the port's queue of 100: byte after byte, never refused.
TEST_F(LineRateTest, FileGoesAtTheLineRateWithoutARefusal)
{
    Start("COM_BAUD=7\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    const std::string data = Pattern(1500);
    std::string got;
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::string> windows = Send(data, got);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, kTransferReady}));
    EXPECT_EQ(got, data);
    EXPECT_EQ(TxCount, 1500);
    EXPECT_GE(ms.count(), 1000 + (1500 - 16) * 10 * 1000 / 9600 * 9 / 10);  // the RUNNING window, then the line
    EXPECT_TRUE(boxes.boxes.empty());
}

// RTS/CTS: the far end drops CTS for 150 ms in the middle (less than the
// write time-out of 550 ms); the transfer waits and goes on.
TEST_F(LineRateTest, AShortHoldDoesNotEndTheTransfer)
{
    Start("COM_BAUD=8\r\nCOM_FLOW=0\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    const std::string data = Pattern(2000);
    std::string got;
    bool held = false;
    const std::vector<std::string> windows = Send(data, got, [&](size_t n) {
        if (held || n < 500)
            return;
        held = true;
        sim->SetLines(false, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sim->SetLines(true, true);
    });
    EXPECT_TRUE(held);
    EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, kTransferReady}));
    EXPECT_EQ(got, data);
    EXPECT_EQ(TxCount, 2000);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Files of the sizes a user sends, at the slow and the fast standard rate:
// each arrives whole with the port's default queue of 100.
TEST_F(LineRateTest, FilesArriveWholeAtSlowAndFastRates)
{
    const struct {
        int baudIndex;  // 7 = 9600, 11 = 115200
        size_t size;
    } cases[] = {{7, 256}, {11, 256}, {11, 20480}};
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, baud index " + std::to_string(c.baudIndex));
        TxCount = 0;
        COM_BAUD = c.baudIndex;
        F9();
        ASSERT_TRUE(ComPort.m_Open);
        const std::string data = Pattern(c.size);
        std::string got;
        const std::vector<std::string> windows = Send(data, got);
        EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, kTransferReady}));
        EXPECT_EQ(got, data);
        EXPECT_EQ(TxCount, static_cast<int>(c.size));
        EXPECT_TRUE(boxes.boxes.empty());
        F9();
        ASSERT_FALSE(ComPort.m_Open);
    }
}

// The far end drops CTS (RTS/CTS) or DSR (DTR/DSR) as the driver takes the
// 5000th byte of a file at 115200 and holds it: the transfer ends with the
// hold's box, what the driver held then and was handed on after come to no
// more than its FIFO (57 bytes, and the byte handed as the line dropped),
// every byte handed is counted, and once the line is back the far end has
// them all, in order.
TEST_F(LineRateTest, AHoldInTheMiddleOfAFileStopsItWithinTheFifo)
{
    const struct {
        const char* name;
        int flow;
        int line;
        const char* box;
    } cases[] = {
        {"CTS off with RTS/CTS", 0, TIOCM_CTS, "TX waiting for CTS"},
        {"DSR off with DTR/DSR", 1, TIOCM_DSR, "TX waiting for DSR"},
    };
    Start("COM_BAUD=11\r\nCOM_MSG=1\r\n");
    const std::string data = Pattern(20000);
    dir.Write("file.bin", data);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        COM_FLOW = c.flow;
        sim->SetLines(true, true);
        F9();
        ASSERT_TRUE(ComPort.m_Open);
        sim->DropLineAt(5000, c.line);
        std::string got;
        std::atomic<size_t> read {0};
        std::atomic<bool> stop {false};
        std::thread far([&] {
            while (!stop) {
                got += sim->ReadFarEnd(data.size(), 20);
                read = got.size();
            }
        });
        const std::vector<std::string> windows = TransferWatched();
        const size_t sent = static_cast<size_t>(TxCount);
        sim->SetLines(true, true);
        ::WaitFor([&] { return read >= sent; }, 5000);
        Settle(50);
        stop = true;
        far.join();
        ASSERT_TRUE(sim->Dropped());
        EXPECT_LE(sim->DropPending() + sim->HandedSinceDrop(), 57u + 1);
        EXPECT_EQ(sim->Handed(), sent);
        EXPECT_EQ(got, data.substr(0, sent));
        EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, TransferErrorText(TxCount)}));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text.rfind(c.box, 0), 0u) << boxes.boxes[0].text;
        F9();
        ASSERT_FALSE(ComPort.m_Open);
    }
}

// With a character delay the bytes of a file go one at a time, the delay
// apart, and arrive whole.
TEST_F(LineRateTest, ACharacterDelayKeepsTheBytesOfAFileApart)
{
    Start("COM_BAUD=11\r\n");
    CharDelay = 5;
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    const std::string data = Pattern(40);
    using Clock = std::chrono::steady_clock;
    Clock::time_point first {}, last {};
    std::string got;
    Send(data, got, [&](size_t n) {
        const auto now = Clock::now();
        if (n > 0 && first == Clock::time_point {})
            first = now;
        if (n == data.size() && last == Clock::time_point {})
            last = now;
    });
    EXPECT_EQ(got, data);
    EXPECT_EQ(TxCount, 40);
    // 39 delays between the first byte and the last; the first may be
    // seen up to a few reads late.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(last - first).count(), 39 * 5 - 40);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A typed line longer than the port's queue goes out whole at 9600.
TEST_F(LineRateTest, ALongTypedLineArrivesWhole)
{
    Start("COM_BAUD=7\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    std::string line;
    for (int i = 0; i < 150; ++i)
        line += static_cast<char>('a' + i % 26);
    QTest::keyClicks(TheTxView, QString::fromLatin1(line.c_str()));
    QTest::keyClick(TheTxView, Qt::Key_Return);
    const std::string expect = line + "\r";
    EXPECT_EQ(sim->ReadFarEnd(expect.size(), 5000), expect);
    EXPECT_EQ(TxCount, static_cast<int>(expect.size()));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Xon/Xoff: an Xoff from the far end holds a typed line; the user is told
// "TX waiting for XON", and the Xon that comes while the box is up lets the
// line go whole.
TEST_F(LineRateTest, AnXoffHoldsTheLineUntilTheXon)
{
    Start("COM_BAUD=8\r\nCOM_FLOW=2\r\nCOM_MSG=1\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    sim->WriteFarEnd("\x13");
    Settle(200);  // the poller takes the Xoff from the input
    std::vector<std::string> texts;
    SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
        texts.push_back(text);
        if (text == "TX waiting for XON") {
            EXPECT_EQ(sim->ReadFarEnd(1, 100), "");  // nothing went while held
            sim->WriteFarEnd("\x11");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 1;
    });
    QTest::keyClicks(TheTxView, "r");
    QTest::keyClick(TheTxView, Qt::Key_Return);
    EXPECT_EQ(texts, (std::vector<std::string> {"TX waiting for XON"}));
    EXPECT_EQ(sim->ReadFarEnd(2, 3000), "r\r");
    EXPECT_EQ(TxCount, 2);
    EXPECT_EQ(RxCount, 0);  // the flow characters are no received data
    // Boxes are recorded again for the rest of the test, as the fixture does.
    SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
        boxes.boxes.push_back({caption, text, kind});
        return 1;
    });
}

}  // namespace
