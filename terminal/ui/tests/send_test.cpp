// Scripts and file transfers over the pseudo-terminal: the bytes the far
// end reads, the counters, the transfer's windows and the runs' fences.
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "term_fixture.h"
#include "terminal/ui/script_transfer.h"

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
    // The step after the close meets the closed port: the port's report.
    EXPECT_TRUE(boxes.Saw("WRITE\nSTRING"));
    EXPECT_EQ(titles.size(), 1u);  // no second dialog
    EXPECT_EQ(pty.Read(1, 100), "");
    // The close follows the end of the run.
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 2000));
}
