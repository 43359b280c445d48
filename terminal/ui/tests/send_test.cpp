// Scripts and file transfers over the pseudo-terminal: the bytes the far
// end reads, the counters, the transfer's windows and the runs' fences.
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "term_fixture.h"
#include "terminal/ui/script_transfer.h"
#include "tests/support/fake_serial.h"

namespace {

// The file dialogs answer with a file of the start directory.
class SendTest : public TermTest {
protected:
    void SetUp() override
    {
        TermTest::SetUp();
        SetFileDialogHook([this](bool, const std::string& title, const std::string&, std::string& chosen) {
            titles.push_back(title);
            chosen = dir.File(answer);
            return true;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        TermTest::TearDown();
    }

    // Runs Script -> TX on a file holding text; returns the milliseconds it took.
    long RunScriptText(const std::string& text)
    {
        answer = "script.txt";
        dir.Write(answer, text);
        const auto t0 = std::chrono::steady_clock::now();
        Shortcut(Qt::Key_S, Qt::ControlModifier);
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    }

    std::string answer = "file.bin";
    std::vector<std::string> titles;
};

// The texts of the timed windows shown while fn runs.
std::vector<std::string> WindowsDuring(const std::function<void()>& fn,
                                       const std::function<void(CLuMsgWin*)>& onFirst = {})
{
    std::vector<std::string> seen;
    CLuMsgWin* last = nullptr;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ActiveMsgWin && ActiveMsgWin != last) {
            last = ActiveMsgWin;
            seen.push_back(QStringToAnsi(ActiveMsgWin->Text()));
            if (seen.size() == 1 && onFirst)
                onFirst(ActiveMsgWin);
        }
        if (!ActiveMsgWin)
            last = nullptr;
    });
    watch.start();
    fn();
    return seen;
}

struct ScriptCase {
    const char* name;
    std::string script;
    std::string sent;  // what the far end reads
    long minMs;        // the waits the script holds
};

class ScriptTableTest : public SendTest, public ::testing::WithParamInterface<ScriptCase> { };

std::string LongLine()
{
    // 400 characters: three pieces of 197, 197 and 6; the second begins
    // with ';' and is skipped as a comment.
    return std::string(197, 'A') + ";" + std::string(196, 'B') + "CCCCCC";
}

// The example script shipped beside the program.
std::string ShippedExample()
{
    std::ifstream in(LU_SOURCE_DIR "/terminal/ui/modem.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_P(ScriptTableTest, FarEndReadsTheScriptsBytes)
{
    const ScriptCase& c = GetParam();
    Start("COM_TX_BUF=1000\r\n");  // room for a whole piece of 197 characters
    F9();
    ASSERT_EQ(ComOpened, 1);
    TxCount = 77;
    const long ms = RunScriptText(c.script);
    EXPECT_EQ(pty.Read(c.sent.size() + 1, 300), c.sent);
    EXPECT_EQ(TxCount, static_cast<int>(c.sent.size()));  // what was sent, counted
    EXPECT_GE(ms, c.minMs);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(ScriptList.Count(), 0u);
    EXPECT_EQ(titles, std::vector<std::string> {"Select a script to transmit"});
    EXPECT_EQ(TX_SC_File, dir.File("script.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTableTest,
    ::testing::Values(ScriptCase {"example", "; reset the modem\r\nATZ\r\n<CR>\r\n<WAIT 2000>\r\n<SEND 27>\r\n",
                                  "ATZ\r\x1B", 2000},
                      ScriptCase {"lower_case_cr", "<cr>\r\n", "\r", 0},
                      ScriptCase {"blanks_make_a_comment", "  <CR>\r\nX\r\n", "X", 0},
                      ScriptCase {"send_low_eight_bits", "<SEND 300>\r\n", "\x2C", 0},
                      ScriptCase {"send_without_number", "<SEND>\r\n", std::string(1, '\0'), 0},
                      ScriptCase {"wait_without_number", "<WAIT>\r\nA\r\n", "A", 0},
                      ScriptCase {"cr_wait_send", "<CR><WAIT500><SEND10>\r\n", "\r\n", 500},
                      ScriptCase {"send_before_wait_is_lost", "<SEND 65><WAIT 100>\r\nZ\r\n", "Z", 100},
                      ScriptCase {"wait_before_send", "<wait 100><send 65>\r\n", "A", 100},
                      ScriptCase {"negative_wait_waits_nothing", "<WAIT -5>\r\nN", "N", 0},
                      ScriptCase {"long_line_in_pieces", LongLine() + "\r\n", std::string(197, 'A') + "CCCCCC", 0},
                      ScriptCase {"ctrl_z_ends_the_file",
                                  "AB\r\nC\x1A"
                                  "D\r\nE\r\n",
                                  "ABC", 0},
                      ScriptCase {"empty_lines_send_nothing", "\r\n\r\nQ\r\n\r\n", "Q", 0},
                      ScriptCase {"shipped_example", ShippedExample(), "ATZ\rATI\rAT&V\r", 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendTest, ScriptWithoutStepsAndScriptOnAClosedPort)
{
    Start();
    F9();
    RunScriptText("; only\r\n;comments\r\n   <CR>\r\n");
    EXPECT_TRUE(boxes.Saw("No Elements in Script"));
    EXPECT_EQ(pty.Read(1, 200), "");

    // A file that cannot be read ends the run without a word.
    boxes.boxes.clear();
    SetFileDialogHook([&](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = dir.File("missing.txt");
        return true;
    });
    Shortcut(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes.boxes.empty());

    // Closed port: "COM closed" before any dialog.
    F9();
    titles.clear();
    RunScriptText("A\r\n");
    EXPECT_TRUE(boxes.Saw("COM closed"));
    EXPECT_TRUE(titles.empty());
}

TEST_F(SendTest, CommandLineScriptRunsOnceAfterTheFirstPaint)
{
    // An open port at the first paint (a fake device) takes the script.
    auto lines = std::make_shared<FakeLines>();
    plat::SetSerialDeviceFactory([lines] { return MakeFakeDevice(lines); });
    dir.Write("start script.txt", "HELLO\r\n<CR>\r\n");
    SetCommandLine({"start script.txt"});
    ComOpened = 1;  // as if opened before the view painted
    ComPort.Open(0, 8, 4, 0, 4, 3, 1000, 100, 17, 19);
    Start();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(lines->lock);
        return lines->written.size() == 6;
    }));
    EXPECT_EQ(std::string(lines->written.begin(), lines->written.end()), "HELLO\r");
    EXPECT_EQ(TX_SC_File, "start script.txt");  // the quotes of the command line go
    EXPECT_EQ(StartupScriptPending, 0);
    TheTxView->Invalidate();
    Settle(100);
    EXPECT_EQ(lines->written.size(), 6u);  // once only
    ComPort.Close();
    ComOpened = 0;
}

namespace {
struct TransferCase {
    const char* name;
    bool text;
    std::string file;
    std::string sent;
};
class TransferTableTest : public SendTest, public ::testing::WithParamInterface<TransferCase> { };
}  // namespace

TEST_P(TransferTableTest, FileGoesOutByteByByteBetweenTheTwoWindows)
{
    const TransferCase& c = GetParam();
    Start();
    F9();
    dir.Write(answer, c.file);
    const std::vector<std::string> windows
        = WindowsDuring([&] { frame->OnCommand(c.text ? ID_FILE_TX_TEXT : ID_FILE_TX_BINARY); },
                        [&](CLuMsgWin* w) { SaveShot(w, "luterm_transfer_running"); });
    EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, kTransferReady}));
    EXPECT_EQ(pty.Read(c.sent.size() + 1, 300), c.sent);
    EXPECT_EQ(TxCount, static_cast<int>(c.sent.size()));
    EXPECT_EQ(TX_File, dir.File(answer));
    EXPECT_EQ(titles, std::vector<std::string> {"Select a file to transmit"});
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Transfers, TransferTableTest,
                         ::testing::Values(TransferCase {"text", true, "A\r\nB", "A\nB"},
                                           TransferCase {"binary", false, "A\r\nB", "A\r\nB"},
                                           TransferCase {"text_ends_at_ctrl_z", true,
                                                         "A\x1A"
                                                         "B",
                                                         "A"},
                                           TransferCase {"binary_keeps_ctrl_z_and_zero", false,
                                                         std::string("A\x1A\0B", 4), std::string("A\x1A\0B", 4)},
                                           TransferCase {"empty", false, "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendTest, RefusedByteEndsTheTransferWithTheErrorWindow)
{
    Start();
    F9();
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += static_cast<char>('a' + i % 26);
    dir.Write(answer, data);
    CharDelay = 1;
    // The far end reads the first bytes and goes away.
    std::string got;
    QTimer gone;
    gone.setInterval(1);
    QObject::connect(&gone, &QTimer::timeout, [&] {
        if (TxCount < 50)
            return;
        got = pty.ReadNow();
        pty.Hangup();
        gone.stop();
    });
    gone.start();
    const std::vector<std::string> windows = WindowsDuring([&] { frame->OnCommand(ID_FILE_TX_BINARY); });
    ASSERT_GE(TxCount, 50);
    ASSERT_LT(TxCount, 3000);
    EXPECT_EQ(got, data.substr(0, static_cast<size_t>(TxCount)));
    EXPECT_EQ(windows, (std::vector<std::string> {kTransferRunning, TransferErrorText(TxCount)}));
    // The port's own report, once: the failing write, or the modem-line
    // poll that runs inside the delay between two bytes and meets the
    // hang-up first.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string head = boxes.boxes[0].text.substr(0, boxes.boxes[0].text.find("\n\n"));
    EXPECT_TRUE(head == "WRITE\nCHAR" || head == "MSR\nGetCommModemStatus") << boxes.boxes[0].text;
}

TEST_F(SendTest, FileThatCannotBeOpenedIsNamedAndNothingIsSent)
{
    Start();
    F9();
    // A directory: chosen, but not a file that can be read.
    answer = "folder.txt";
    std::filesystem::create_directory(dir.File(answer));
    frame->OnCommand(ID_FILE_TX_TEXT);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Die Datei " + dir.File(answer)
                  + " kann nicht ge\xF6"
                    "ffnet werden.");
    EXPECT_EQ(pty.Read(1, 200), "");
    EXPECT_EQ(TxCount, 0);
}

TEST_F(SendTest, RunFencesSecondRunsSettingsAndTheCloseUntilItEnds)
{
    Start();
    F9();
    bool stillOpen = false;
    // During the wait: a second script, a file transfer and the COM settings
    // are refused; the port is closed, then the window is asked to close.
    QTimer::singleShot(150, [&] {
        Shortcut(Qt::Key_S, Qt::ControlModifier);
        frame->OnCommand(ID_FILE_TX_BINARY);
        ComOpened = 0;  // F2 refuses on its own while the port is open
        frame->OnCommand(ID_COM_SETTINGS);
        ComOpened = 1;
        F9();
        frame->close();
        stillOpen = frame->isVisible();
    });
    RunScriptText("<WAIT 400>\r\nAFTER\r\n");
    EXPECT_TRUE(stillOpen);
    int refused = 0;
    for (const Box& b : boxes.boxes)
        refused += b.text == "Function NOT possible while Script/File-Transfer is running";
    EXPECT_EQ(refused, 3);
    // The closed port ended the run in its wait: no step after it meets the
    // closed port.
    EXPECT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(titles.size(), 1u);  // no second dialog
    EXPECT_EQ(pty.Read(1, 100), "");
    // The close follows the end of the run.
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 2000));
}

namespace {

// Ends a run that is still on after ms: a test whose run would not end by
// itself fails instead of waiting for it.
class RunRescue {
public:
    explicit RunRescue(int ms)
    {
        m_Timer.setSingleShot(true);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            m_Fired = SendRunning != 0;
            StopSendRun();
        });
        m_Timer.start(ms);
    }
    bool Fired() const { return m_Fired; }

private:
    QTimer m_Timer;
    bool m_Fired = false;
};

// Runs fn once, from inside a run, as soon as when() holds while it sends.
// Given a hook to follow, only once that one has run: the order of two
// hooks is theirs, not that of their timers, which a busy event loop may
// serve either way round.
class DuringRun {
public:
    DuringRun(std::function<bool()> when, std::function<void()> fn, const DuringRun* after = nullptr)
    {
        m_Timer.setInterval(1);
        QObject::connect(&m_Timer, &QTimer::timeout, [this, when, fn, after] {
            if (!SendRunning || (after && !after->Ran()) || !when())
                return;
            m_Timer.stop();
            fn();
            m_Ran = true;
            m_StillRunning = SendRunning != 0;
        });
        m_Timer.start();
    }
    bool Ran() const { return m_Ran; }
    // fn ran, and the run was still on when it had returned.
    bool RanInside() const { return m_StillRunning; }

private:
    QTimer m_Timer;
    bool m_Ran = false;
    bool m_StillRunning = false;
};

// The "Keyboard waits" boxes on screen.
std::vector<QMessageBox*> KeyboardWaitsBoxes()
{
    std::vector<QMessageBox*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->objectName() == kKeyboardWaitsBox && box->isVisible())
            found.push_back(box);
    return found;
}

// The far end is the fake device: what it was written is what arrives.
class FakeSendTest : public SendTest {
protected:
    std::string Written() const { return std::string(Fake().written.begin(), Fake().written.end()); }
    FakeSerialScope fake;
};

struct HeldKeysCase {
    const char* name;
    int keyMode;
    bool script;            // a script with a wait, else a binary file transfer
    std::string inputLeft;  // the input line after the run
    std::string afterRun;   // what the keys of the same kind send once the run is over
    friend void PrintTo(const HeldKeysCase& c, std::ostream* os) { *os << c.name; }
};
class HeldKeysTest : public FakeSendTest, public ::testing::WithParamInterface<HeldKeysCase> { };

}  // namespace

TEST_P(HeldKeysTest, KeysTypedDuringARunStayOffThePortAndTheUserIsToldOncePerRun)
{
    const HeldKeysCase& c = GetParam();
    Start("COM_TX_EOL=1\r\n");
    TxKeyMode = c.keyMode;
    F9();
    ASSERT_EQ(ComOpened, 1);
    std::string data;
    std::mt19937 rng(7);
    for (int i = 0; i < 300000; ++i)
        data += static_cast<char>(rng());
    const std::string script = "AB\r\n<WAIT 400>\r\nCD\r\n";
    const std::string sent = c.script ? "ABCD" : data;
    answer = c.script ? "script.txt" : "file.bin";
    dir.Write(answer, c.script ? script : data);
    // An answer for ASCII -> TX, should it ask for a number.
    OnNextDialog([](QDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>())
            edit->setText("65");
        d->accept();
    });

    const auto typeAll = [] {
        QTest::keyClicks(TheTxView, "XYZ");
        QTest::keyClick(TheTxView, Qt::Key_Return);
        QTest::keyClick(TheTxView, Qt::Key_C, Qt::ControlModifier);
        TheTxView->OnAsciiToTx();
    };
    for (int run = 1; run <= 2; ++run) {
        InputLine[0] = '\0';
        TheTxView->m_caretCol = 0;
        TxCount = 0;
        RunRescue rescue(20000);
        // Twice in one run: a single box. The first keys come while bytes go out.
        DuringRun first([&] { return TxCount >= 2 && TxCount < static_cast<int>(sent.size()); }, typeAll);
        DuringRun second([] { return true; }, [&] { QTest::keyClicks(TheTxView, "W"); }, &first);
        frame->OnCommand(c.script ? ID_SCRIPT_TX : ID_FILE_TX_BINARY);
        ASSERT_FALSE(rescue.Fired());
        ASSERT_TRUE(first.RanInside()) << "the run ended before the keys";
        EXPECT_TRUE(second.RanInside());
        EXPECT_EQ(Written(), sent) << "run " << run;
        EXPECT_TRUE(Fake().transmitted.empty());
        // The box is up beside the run, one for each run.
        const std::vector<QMessageBox*> told = KeyboardWaitsBoxes();
        ASSERT_EQ(told.size(), static_cast<size_t>(run));
        EXPECT_EQ(told.back()->windowTitle(), "LuTerm");
        EXPECT_EQ(told.back()->text(), kKeyboardWaits);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(InputLine, c.inputLeft + (c.keyMode == TX_LINE_MODE ? "W" : ""));
        EXPECT_EQ(TxHistory.Count(), 0u);
        Fake().written.clear();
    }

    // Once the run is over the keyboard sends again: the line kept in line
    // mode, the next key in key mode.
    InputLine[std::strlen(InputLine) - (c.keyMode == TX_LINE_MODE ? 1 : 0)] = '\0';  // the W
    TheTxView->m_caretCol = static_cast<int>(std::strlen(InputLine));
    if (c.keyMode == TX_LINE_MODE)
        QTest::keyClick(TheTxView, Qt::Key_Return);
    else
        QTest::keyClicks(TheTxView, "Q");
    EXPECT_EQ(Written(), c.afterRun);
    EXPECT_EQ(KeyboardWaitsBoxes().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Runs, HeldKeysTest,
                         ::testing::Values(HeldKeysCase {"line_mode_transfer", TX_LINE_MODE, false, "XYZ", "XYZ\r"},
                                           HeldKeysCase {"key_mode_transfer", TX_KEY_MODE, false, "", "Q"},
                                           HeldKeysCase {"line_mode_script_wait", TX_LINE_MODE, true, "XYZ", "XYZ\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct LongWaitCase {
    const char* name;
    bool closePort;    // F9 during the wait
    bool closeWindow;  // the window asked to close during the wait
    bool windowGoes;   // the program ends
    friend void PrintTo(const LongWaitCase& c, std::ostream* os) { *os << c.name; }
};
class LongWaitTest : public SendTest, public ::testing::WithParamInterface<LongWaitCase> { };

}  // namespace

TEST_P(LongWaitTest, ClosingThePortOrTheWindowEndsTheRunInItsWait)
{
    const LongWaitCase& c = GetParam();
    Start();
    F9();
    ASSERT_EQ(ComOpened, 1);
    long ms = 0;
    const std::vector<std::string> windows = WindowsDuring([&] {
        QTimer::singleShot(200, [&] {
            if (c.closePort)
                F9();
            if (c.closeWindow)
                frame->close();
        });
        ms = RunScriptText("A\r\n<WAIT 60000>\r\nB\r\n<SEND 67>\r\n");
    });
    EXPECT_LT(ms, 30000) << "the wait did not end";
    EXPECT_EQ(SendRunning, 0);
    EXPECT_EQ(ScriptList.Count(), 0u);
    EXPECT_EQ(pty.Read(2, 300), "A");  // nothing after the wait
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_TRUE(windows.empty());
    EXPECT_EQ(ComOpened, c.closePort ? 0 : 1);
    EXPECT_EQ(ComPort.m_Open, c.closePort ? 0 : 1);
    if (c.windowGoes) {
        ASSERT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 3000));
        app()->ExitInstance();  // as the program's end: the settings are saved
        const std::string ini = dir.Read("LUTERM.INI");
        EXPECT_NE(ini.find("TX_SC-File=" + dir.File("script.txt")), std::string::npos) << ini;
    } else {
        Settle(200);
        EXPECT_TRUE(frame->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, LongWaitTest,
                         ::testing::Values(LongWaitCase {"port_closed", true, false, false},
                                           LongWaitCase {"port_then_window_closed", true, true, true},
                                           // The window stays while the port is open, as always.
                                           LongWaitCase {"window_closed_port_open", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeSendTest, PortClosedDuringATransferEndsItWithoutAWindow)
{
    Start();
    F9();
    CharDelay = 20;
    dir.Write(answer, std::string(1000, 'x'));
    RunRescue rescue(20000);
    DuringRun stop([] { return TxCount >= 5; }, [&] { F9(); });
    const std::vector<std::string> windows = WindowsDuring([&] { frame->OnCommand(ID_FILE_TX_BINARY); });
    ASSERT_FALSE(rescue.Fired());
    EXPECT_EQ(windows, std::vector<std::string> {kTransferRunning});
    EXPECT_EQ(Written(), std::string(static_cast<size_t>(TxCount), 'x'));
    EXPECT_LT(TxCount, 100);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(ComOpened, 0);
}

namespace {

struct RefusedStepCase {
    const char* name;
    std::string script;
    uint32_t outQueue;   // bytes the device reports as waiting to go out
    int failWriteAfter;  // writes that succeed before one fails
    std::string sent;
    std::string box;     // the port's one report
    std::string window;  // the timed window at the end
    friend void PrintTo(const RefusedStepCase& c, std::ostream* os) { *os << c.name; }
};
class RefusedStepTest : public FakeSendTest, public ::testing::WithParamInterface<RefusedStepCase> { };

// 1 MB of bytes without a Ctrl+Z (which would end the script), its first
// line longer than the queue.
std::string BinaryScript()
{
    std::string data(1 << 20, 'x');
    std::mt19937 rng(3);
    for (size_t i = 150; i < data.size(); ++i) {
        data[i] = static_cast<char>(rng());
        if (data[i] == '\x1A')
            data[i] = '\x1B';
    }
    return data;
}

}  // namespace

TEST_P(RefusedStepTest, RefusedStepShowsOneBoxAndEndsTheScript)
{
    const RefusedStepCase& c = GetParam();
    Start("COM_MSG=1\r\n");
    F9();
    ASSERT_EQ(ComOpened, 1);
    Fake().status.outQueue = c.outQueue;
    Fake().failWriteAfter = c.failWriteAfter;
    RunRescue rescue(20000);
    const std::vector<std::string> windows = WindowsDuring([&] { RunScriptText(c.script); });
    ASSERT_FALSE(rescue.Fired());
    EXPECT_EQ(Written(), c.sent);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "COM-ERROR");
    EXPECT_EQ(boxes.boxes[0].text, c.box);
    EXPECT_EQ(windows, std::vector<std::string> {c.window});
    EXPECT_EQ(SendRunning, 0);
    EXPECT_EQ(ScriptList.Count(), 0u);
    EXPECT_EQ(ComOpened, 1);  // the port stays open
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedStepTest,
    ::testing::Values(RefusedStepCase {"no_room_for_a_text_line",
                                       "AB\r\n" + std::string(60, 'X') + "\r\nCD\r\n<CR>\r\n", 50, -1, "AB",
                                       "WRITE\nNO space (STRING) in TX-Buffer", "Script ERROR (1 lines sent)"},
                      RefusedStepCase {"no_room_for_a_byte", "<SEND 65>\r\nAB\r\n", 99, -1, "",
                                       "WRITE\nNO space (CHAR) in TX-Buffer", "Script ERROR (0 lines sent)"},
                      RefusedStepCase {"write_fails_in_a_line", "ABC\r\nDEF\r\n<CR>\r\n", 0, 4, "ABCD", "WRITE\nSTRING",
                                       "Script ERROR (1 lines sent)"},
                      RefusedStepCase {"write_fails_at_cr", "AB\r\n<CR><WAIT 50000>\r\nZ\r\n", 0, 2, "AB",
                                       "WRITE\nCHAR", "Script ERROR (1 lines sent)"},
                      // Thousands of lines, the first longer than the queue, which
                      // does not drain: its first piece ends the run.
                      RefusedStepCase {"binary_file", BinaryScript(), 50, -1, "",
                                       "WRITE\nNO space (STRING) in TX-Buffer", "Script ERROR (0 lines sent)"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
class GoneInWaitTest : public SendTest, public ::testing::WithParamInterface<int> { };
}  // namespace

TEST_P(GoneInWaitTest, DeviceGoneDuringAWaitEndsTheScriptAndThePortCloses)
{
    Start("COM_MSG=1\r\nCOM_POLL_MODE=" + std::to_string(GetParam()) + "\r\n");
    F9();
    ASSERT_EQ(ComOpened, 1);
    RunRescue rescue(10000);
    testing::internal::CaptureStderr();  // the port's note on the device
    const std::vector<std::string> windows = WindowsDuring([&] {
        DuringRun gone([] { return TxCount >= 1; }, [&] { pty.Hangup(); });
        RunScriptText("A\r\n<WAIT 2147483647>\r\nB\r\n");
    });
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(rescue.Fired()) << "the wait did not end";
    EXPECT_EQ(windows, std::vector<std::string> {ScriptErrorText(1)});
    int comErrors = 0;
    for (const Box& b : boxes.boxes)
        comErrors += b.caption == "COM-ERROR" ? 1 : 0;
    EXPECT_EQ(comErrors, 1);
    // With the run's handler done, the port is closed as F9 closes it.
    EXPECT_TRUE(WaitFor([] { return ComOpened == 0; }, 3000));
    EXPECT_EQ(ComPort.m_Open, 0);
    EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &OPEN\tF9");
}

INSTANTIATE_TEST_SUITE_P(PollModes, GoneInWaitTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Interval" : "Continuous"; });
