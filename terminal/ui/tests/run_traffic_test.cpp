// Traffic both ways while a script, a file or a typed line goes out, through
// a simulated UART: what the far end sends meanwhile is read, shown and
// counted at once, in both poll modes; the window keeps answering while a
// send waits for the line; a hold says what holds it and how much went.
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "sim_uart.h"  // tests/support
#include "term_fixture.h"
#include "terminal/ui/script_transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The far end on a thread of its own: it reads everything that arrives and
// may answer from react (called on that thread with all read so far).
class FarEnd {
public:
    using React = std::function<void(const std::string& all)>;
    FarEnd(SimUart& sim, React react = {}) : m_Sim(sim), m_React(std::move(react))
    {
        m_Thread = std::thread([this] {
            while (!m_Stop) {
                const std::string fresh = m_Sim.ReadFarEnd(1 << 16, 5);
                if (fresh.empty())
                    continue;
                std::string all;
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Got += fresh;
                    all = m_Got;
                }
                if (m_React)
                    m_React(all);
            }
        });
    }
    ~FarEnd()
    {
        m_Stop = true;
        m_Thread.join();
    }
    std::string Got()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Got;
    }
    // Waits (without events) until n bytes are in or ms pass.
    std::string WaitFor(size_t n, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Got().size() < n && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Got();
    }

private:
    SimUart& m_Sim;
    React m_React;
    std::mutex m_Mutex;
    std::string m_Got;
    std::atomic<bool> m_Stop {false};
    std::thread m_Thread;
};

// Watches the window from inside a send: the timer ticks only while the
// window answers. It samples what the user sees on each tick.
class Watch {
public:
    Watch()
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            ++ticks;
            if (SendRunning) {
                rxInRun = std::max(rxInRun, RxCount);
                listedInRun = std::max<size_t>(listedInRun, RxList.Count());
            }
            if (onTick)
                onTick();
        });
        m_Timer.start();
        TheTxView->installEventFilter(&m_Filter);
    }
    ~Watch() { TheTxView->removeEventFilter(&m_Filter); }
    int CounterRedraws() const { return m_Filter.redraws; }

    int ticks = 0;
    int32_t rxInRun = 0;     // the most RxCount showed while a run was on
    size_t listedInRun = 0;  // the most receive-list entries while a run was on
    std::function<void()> onTick;

private:
    // Counts the counter redraws the transmit view handles during a run.
    struct Filter : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (static_cast<int>(e->type()) == UM_COUNTERS_REDRAW && SendRunning)
                ++redraws;
            return false;
        }
        int redraws = 0;
    } m_Filter;
    QTimer m_Timer;
};

std::string Pattern(size_t n)
{
    std::string data;
    for (size_t i = 0; i < n; ++i)
        data += static_cast<char>(i * 7 % 251);
    return data;
}

class RunTrafficTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        dir.Write("COMPORTS.INI", "COM1=" + sim->Path() + "\r\n");
        SetFileDialogHook([this](bool, const std::string&, const std::string&, std::string& chosen) {
            chosen = dir.File(answer);
            return true;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        TermTest::TearDown();
    }
    // A run starts from a command the user gives, inside the handling of
    // an event (where the idle polling of the main loop does not run).
    void FromEvent(int command)
    {
        bool done = false;
        QTimer::singleShot(0, [&] {
            frame->OnCommand(command);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    void RunFile(const std::string& data)
    {
        answer = "file.bin";
        dir.Write(answer, data);
        FromEvent(ID_FILE_TX_BINARY);
    }
    void RunScript(const std::string& text)
    {
        answer = "script.txt";
        dir.Write(answer, text);
        FromEvent(ID_SCRIPT_TX);
    }
    // The COM-ERROR boxes recorded so far.
    std::vector<std::string> ComErrors() const
    {
        std::vector<std::string> texts;
        for (const Box& b : boxes.boxes)
            if (b.caption == "COM-ERROR")
                texts.push_back(b.text);
        return texts;
    }

    std::shared_ptr<SimUart> sim = std::make_shared<SimUart>();
    SimUartScope scope {sim};
    std::string answer;
};

std::string ListText()
{
    std::string text;
    for (uint32_t i = 1; i <= RxList.Count(); ++i)
        text += RxList.At(i);
    return text;
}

struct ArrivalCase {
    const char* name;
    int pollMode;
    bool script;  // a script waiting for the modem's answers, else a file
    friend void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
};
class ArrivalTest : public RunTrafficTest, public ::testing::WithParamInterface<ArrivalCase> { };

}  // namespace

// The far end answers three times while the run waits or sends: each answer
// is in the receive list and the counter before the run ends, and the
// counters are redrawn as the run goes, not only at its end.
TEST_P(ArrivalTest, WhatArrivesDuringARunIsShownAndCountedBeforeItEnds)
{
    const ArrivalCase& c = GetParam();
    Start("COM_BAUD=" + std::string(c.script ? "7" : "11") + "\r\nCOM_POLL_MODE=" + std::to_string(c.pollMode)
          + "\r\nCOM_POLL_IV=20\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    const std::string answers = "OK\r\nOK\r\nOK\r\n";
    std::atomic<bool> started {false};
    FarEnd far(*sim, [&](const std::string& all) {
        if (all.size() < 4 || started.exchange(true))
            return;
        std::thread([this] {
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                sim->WriteFarEnd("OK\r\n");
            }
        }).detach();
    });
    Watch watch;
    const std::string data = Pattern(30000);  // some 2.6 s at 115200
    if (c.script)
        RunScript("ATZ\r\n<CR>\r\n<WAIT 1500>\r\nATI\r\n<CR>\r\n");
    else
        RunFile(data);
    EXPECT_EQ(watch.rxInRun, static_cast<int32_t>(answers.size()));
    EXPECT_EQ(watch.listedInRun, answers.size());  // display mode 0: an entry a byte
    EXPECT_EQ(ListText(), answers);
    EXPECT_GE(watch.CounterRedraws(), 3);
    EXPECT_TRUE(far.WaitFor(c.script ? 8 : data.size(), 3000) == (c.script ? "ATZ\rATI\r" : data));
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, ArrivalTest,
                         ::testing::Values(ArrivalCase {"script_wait_continuous", 0, true},
                                           ArrivalCase {"script_wait_interval", 1, true},
                                           ArrivalCase {"file_continuous", 0, false},
                                           ArrivalCase {"file_interval", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
class EchoTest : public RunTrafficTest, public ::testing::WithParamInterface<int> { };
}  // namespace

// A far end that echoes a large file at 115200: the echo is read while the
// file goes (not after it), and every byte of it is shown.
TEST_P(EchoTest, AnEchoingFarEndGetsEverythingBackDuringALargeTransfer)
{
    Start("COM_BAUD=11\r\nCOM_POLL_MODE=" + std::to_string(GetParam()) + "\r\nCOM_POLL_IV=20\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    size_t echoed = 0;
    FarEnd far(*sim, [&](const std::string& all) {
        sim->WriteFarEnd(all.substr(echoed));
        echoed = all.size();
    });
    Watch watch;
    const std::string data = Pattern(60000);
    RunFile(data);
    EXPECT_GT(watch.rxInRun, 50000);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int32_t>(data.size()); }, 5000)) << RxCount;
    std::string shown = data;  // display mode 0 shows a byte 0 as a blank
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    EXPECT_TRUE(ListText() == shown);
    EXPECT_TRUE(far.Got() == data);
    EXPECT_EQ(TxCount, static_cast<int32_t>(data.size()));
}

INSTANTIATE_TEST_SUITE_P(PollModes, EchoTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Interval" : "Continuous"; });

namespace {
struct BoxUpCase {
    const char* name;
    int end;  // 0 the run finishes, 1 F9, 2 the window is asked to close, 3 F9 in the box, 4 Esc in the box
    friend void PrintTo(const BoxUpCase& c, std::ostream* os) { *os << c.name; }
};
class KeyboardBoxTest : public RunTrafficTest, public ::testing::WithParamInterface<BoxUpCase> { };
}  // namespace

// Keys typed during a transfer raise the box; the transfer goes on while it
// is up. F9 (in either window) or a close of the main window end the run;
// Esc in the box closes the box only.
TEST_P(KeyboardBoxTest, TheRunGoesOnWhileTheKeyboardBoxIsUp)
{
    const BoxUpCase& c = GetParam();
    Start("COM_BAUD=7\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    FarEnd far(*sim);
    QPointer<QMessageBox> box;
    QString told;
    int32_t sentAtBox = -1, sentLater = -1;
    bool closedAtKey = false;  // the port closed once the key in the box was handled
    int32_t sentAtKey = -1;
    Watch watch;
    watch.onTick = [&] {
        if (!SendRunning)
            return;
        if (sentAtBox < 0 && TxCount > 300) {
            sentAtBox = TxCount;
            QTest::keyClicks(TheTxView, "QWERTY");
            QTest::keyClick(TheTxView, Qt::Key_Return);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == kKeyboardWaitsBox && w->isVisible())
                    box = qobject_cast<QMessageBox*>(w);
            if (box)
                told = box->text();
            return;
        }
        if (sentLater < 0 && sentAtBox >= 0 && TxCount > sentAtBox + 200 && box && box->isVisible()) {
            sentLater = TxCount;
            if (c.end == 1) {
                F9();
            } else if (c.end == 2) {
                frame->close();
            } else if (c.end >= 3) {
                // The user clicked the box: it has the keyboard.
                QApplication::setActiveWindow(box);
                QTest::keyClick(box, c.end == 3 ? Qt::Key_F9 : Qt::Key_Escape);
                closedAtKey = ComOpened == 0 && !ComPort.m_Open;
                sentAtKey = TxCount;
            }
        }
    };
    const std::string data = Pattern(2000);  // some 2 s at 9600
    QPointer<CMainFrame> alive(frame);
    RunFile(data);
    ASSERT_FALSE(told.isEmpty()) << "no box";
    EXPECT_EQ(told, kKeyboardWaits);
    EXPECT_GT(sentLater, sentAtBox) << "the run stood still behind the box";
    if (c.end == 0 || c.end == 4) {
        EXPECT_EQ(far.WaitFor(data.size(), 3000), data);
        EXPECT_EQ(InputLine, std::string("QWERTY"));  // kept for after the run
    } else {
        EXPECT_LT(TxCount, static_cast<int32_t>(data.size()));
    }
    if (c.end == 3) {
        EXPECT_TRUE(closedAtKey) << "F9 in the box did not close the port";
        EXPECT_EQ(TxCount, sentAtKey) << "the run sent on after F9";
        EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &OPEN\tF9");
    }
    if (c.end == 4) {
        EXPECT_TRUE(!box || !box->isVisible()) << "Esc left the box up";
        EXPECT_EQ(ComOpened, 1);
    }
    if (c.end == 2) {
        // The window goes once the run's handler has returned.
        alive->activateWindow();
        frame = nullptr;
        WaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 3000);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, KeyboardBoxTest,
                         ::testing::Values(BoxUpCase {"run_finishes", 0}, BoxUpCase {"f9", 1},
                                           BoxUpCase {"window_closed", 2}, BoxUpCase {"f9_in_the_box", 3},
                                           BoxUpCase {"esc_in_the_box", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
struct HoldCase {
    const char* name;
    int what;           // 0 a typed line, 1 a script line, 2 a file
    size_t length;      // bytes it sends
    std::string count;  // the box's last line: how much went ("" for none)
    friend void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }
};
class HoldTest : public RunTrafficTest, public ::testing::WithParamInterface<HoldCase> { };
}  // namespace

// Xon/Xoff at 9600: the far end sends an Xoff when 60 bytes are in and never
// an Xon. Within the write time-out the send ends with the hold's own box,
// which says why and, for a line, how much of it went; the window answers
// while the send waits.
TEST_P(HoldTest, AnXoffStopsTheSendWithTheHoldsBox)
{
    const HoldCase& c = GetParam();
    Start("COM_BAUD=7\r\nCOM_FLOW=2\r\nCOM_MSG=1\r\nCOM_TX_EOL=1\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    std::atomic<bool> xoff {false};
    FarEnd far(*sim, [&](const std::string& all) {
        if (all.size() >= 60 && !xoff.exchange(true))
            sim->WriteFarEnd("\x13");
    });
    int ticksHeld = 0;
    std::string boxText;
    Watch watch;
    watch.onTick = [&] {
        if (xoff && boxText.empty())
            ++ticksHeld;
    };
    SetMsgBoxHook([&](const std::string& caption, const std::string& text, int kind) {
        boxes.boxes.push_back({caption, text, kind});
        if (boxText.empty())
            boxText = text;
        return 1;
    });
    std::string line(c.length - (c.what == 0 ? 1 : 0), 'a');  // a typed line ends in its CR
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<char>('a' + i % 26);
    std::vector<std::string> windows;
    QTimer notices;
    notices.setInterval(10);
    QObject::connect(&notices, &QTimer::timeout, [&] {
        if (ActiveMsgWin && (windows.empty() || windows.back() != QStringToAnsi(ActiveMsgWin->Text())))
            windows.push_back(QStringToAnsi(ActiveMsgWin->Text()));
    });
    notices.start();
    if (c.what == 0) {
        QTest::keyClicks(TheTxView, QString::fromLatin1(line.c_str()));
        QTest::keyClick(TheTxView, Qt::Key_Return);
    } else if (c.what == 1) {
        RunScript(line + "\r\n");
    } else {
        RunFile(line);
    }
    ASSERT_TRUE(xoff);
    // What the box counts as sent is what arrives once the Xon comes (the
    // line's FIFO holds the last few meanwhile), and nothing more.
    sim->WriteFarEnd("\x11");
    const size_t sent = static_cast<size_t>(TxCount);
    EXPECT_LT(sent, c.length);
    ::WaitFor([&] { return far.Got().size() >= sent; }, 2000);  // the terminal reads the Xon
    Settle(100);
    EXPECT_EQ(far.Got(), line.substr(0, sent));
    const std::string held = "TX waiting for XON\n\nCOM1 (" + sim->Path()
        + "): output held: an Xoff was received or set, and no Xon since";
    const std::string count
        = c.count.empty() ? "" : "\n\n" + std::to_string(sent) + " of " + std::to_string(c.length) + " bytes sent";
    EXPECT_EQ(ComErrors(), std::vector<std::string> {held + count});
    EXPECT_GE(ticksHeld, 20) << "the window did not answer during the hold";
    if (c.what == 1) {
        EXPECT_EQ(windows, std::vector<std::string> {ScriptErrorText(0)});
    } else if (c.what == 2) {
        EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, TransferErrorText(TxCount)}));
    }
    SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
        boxes.boxes.push_back({caption, text, kind});
        return 1;
    });
}

INSTANTIATE_TEST_SUITE_P(Sends, HoldTest,
                         ::testing::Values(HoldCase {"typed_line", 0, 200, "count"},
                                           HoldCase {"script_line", 1, 150, "count"}, HoldCase {"file", 2, 2000, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A script line of 197 characters (the longest step) at 9600 with the
// default TX-Buffer of 100 goes out whole, in pieces that fit.
TEST_F(RunTrafficTest, TheLongestScriptLineArrivesWhole)
{
    Start("COM_BAUD=7\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    ASSERT_EQ(ComPort.m_TxQueue, 100);
    FarEnd far(*sim);
    std::string line;
    for (int i = 0; i < 197; ++i)
        line += static_cast<char>('A' + i % 26);
    RunScript(line + "\r\n<CR>\r\n");
    EXPECT_EQ(far.WaitFor(198, 3000), line + "\r");
    EXPECT_EQ(TxCount, 198);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A typed line at 300 baud takes seconds; the window answers all along, and
// F9 ends the send.
TEST_F(RunTrafficTest, ATypedLineLeavesTheWindowAnsweringAndF9EndsIt)
{
    Start("COM_BAUD=2\r\n");
    F9();
    ASSERT_TRUE(ComPort.m_Open);
    FarEnd far(*sim);
    std::string line(199, 'x');
    int ticksSending = 0;
    bool closed = false;
    Watch watch;
    watch.onTick = [&] {
        if (!KeyboardSending)
            return;
        ++ticksSending;
        if (ticksSending >= 20 && !closed) {
            closed = true;
            F9();
        }
    };
    QTest::keyClicks(TheTxView, QString::fromLatin1(line.c_str()));
    QTest::keyClick(TheTxView, Qt::Key_Return);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ComOpened, 0);
    EXPECT_GE(TxCount, 1);
    EXPECT_LT(TxCount, 60);  // not the whole line's 200 bytes
    EXPECT_LE(far.WaitFor(200, 500).size(), static_cast<size_t>(TxCount));
    EXPECT_FALSE(KeyboardSending);
}
