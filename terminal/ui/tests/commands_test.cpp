// The frame's RX-file, port-line and title commands and the two COM
// settings dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>
#include <functional>

#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "platform/text_editor.h"
#include "term_fixture.h"
#include "terminal/ui/com_ext_settings_ids.h"
#include "terminal/ui/com_settings_dlg.h"
#include "terminal/ui/com_settings_ids.h"
#include "terminal/ui/input_dlg_ids.h"

namespace {

// One F8 case: the RX_DispMode value to start with, the bytes the far end sends, and the exact
// text F8 must add behind the file's old content; name becomes the instance's test name.
struct RxListCase {
    const char* name;
    int mode;
    std::string received;
    std::string appended;  // what F8 adds to the RX file, byte for byte
};
// Each instance of this fixture runs with one RxListCase from the Modes list below.
class RxListTest : public TermTest, public ::testing::WithParamInterface<RxListCase> { };

// Builds the mode 1 form of n consecutive characters from `from`. Each cell is the character and
// its code as three digits in parentheses, so 'A' gives "A(065)". A line end follows every twelfth
// cell: for 25 cells that is after the 12th and the 24th, and none after the 25th.
std::string Cells(char from, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        // 16 bytes hold one cell: one character, the parentheses, three digits and the terminator
        // need 6.
        char cell[16];
        std::snprintf(cell, sizeof cell, "%c(%03d)", from + i, from + i);
        s += cell;
        if ((i + 1) % 12 == 0)
            s += "\r\n";
    }
    return s;
}

// n consecutive characters starting at `from`; 'A' and 25 give "ABCDEFGHIJKLMNOPQRSTUVWXY".
std::string Letters(char from, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(from + i);
    return s;
}

}  // namespace

// Seeds RX.TXT, opens the port, and has the far end send the case's bytes. F8 must then be refused
// while the port is open, leaving the file alone. Once F9 closes the port, F8 must append exactly
// the case's text and show no box.
TEST_P(RxListTest, F8AppendsTheReceivedListInTheModesForm)
{
    const RxListCase& c = GetParam();
    dir.Write("RX.TXT", "old\r\n");
    Start("RX_DispMode=" + std::to_string(c.mode) + "\r\n");
    F9();
    pty.Write(c.received);
    // Waits until every sent byte is counted as received, so F8 sees the whole list; ASSERT ends
    // the test if the bytes never arrive.
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(c.received.size()); }));
    Shortcut(Qt::Key_F8);  // refused while open
    EXPECT_TRUE(boxes.Saw("Function NOT possible with COM opened"));
    EXPECT_EQ(dir.Read("RX.TXT"), "old\r\n");
    F9();
    boxes.boxes.clear();  // mode 5 tells of its capture file
    Shortcut(Qt::Key_F8);
    EXPECT_EQ(dir.Read("RX.TXT"), "old\r\n" + c.appended);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The lambda names each instance from its name field, so a failure reads as
// Modes/RxListTest.F8...mode3_lines and similar.
INSTANTIATE_TEST_SUITE_P(Modes, RxListTest,
                         ::testing::Values(
                             // Mode 0: the characters back to back, unchanged, a byte 0 as a blank.
                             RxListCase {"mode0_binary", 0, std::string("a\0b\r\n\x1A", 6), "a b\r\n\x1A"},
                             // Mode 1: twelve cells a line, no line end after the 25th.
                             RxListCase {"mode1_25_cells", 1, Letters('A', 25), Cells('A', 25)},
                             // Mode 3: each line and a line end; the unfinished line stays out.
                             RxListCase {"mode3_lines", 3, "abc\r\nde\nfg", "abc\r\nde\r\n"},
                             // Mode 5 keeps no list: the file stays as it was.
                             RxListCase {"mode5_nothing", 5, "xyz\r\n", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Remark and DateTime both append to RX.TXT in the start directory. A cancelled or empty remark
// leaves it as it was, and Delete removes the file without a box.
TEST_F(TermTest, RemarkAndDateTimeAppendLinesInTheStartDirectory)
{
    Start();
    OnNextDialog([](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "LuTerm");
        // ControlName maps the input dialog's control id to the object name findChild looks up.
        dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->setText("first remark");
        dlg->accept();
    });
    frame->OnCommand(ID_RXFILE_REMARK);
    // A remark is written as its own record: a line end, the text, a line end.
    EXPECT_EQ(dir.Read("RX.TXT"), "\r\nfirst remark\r\n");

    // Cancel and an empty remark write nothing.
    OnNextDialog([](QDialog* dlg) { dlg->reject(); });
    frame->OnCommand(ID_RXFILE_REMARK);
    OnNextDialog([](QDialog* dlg) { dlg->accept(); });
    frame->OnCommand(ID_RXFILE_REMARK);
    EXPECT_EQ(dir.Read("RX.TXT"), "\r\nfirst remark\r\n");

    frame->OnCommand(ID_RXFILE_DATETIME);
    const std::string text = dir.Read("RX.TXT");
    // Whatever follows the remark's record is the date/time stamp.
    const std::string stamp = text.substr(std::string("\r\nfirst remark\r\n").size());
    // "\r\n" dd.mm.yyyy/hh:mm:ss " UTC\r\n"
    ASSERT_EQ(stamp.size(), 2u + 19u + 4u + 2u) << stamp;
    EXPECT_EQ(stamp.substr(0, 2), "\r\n");
    // Index 4 is the first dot: the line end takes indices 0 and 1, the day 2 and 3. The date then
    // fills 2 to 11, so index 12 is the slash.
    EXPECT_EQ(stamp[4], '.');
    EXPECT_EQ(stamp[12], '/');
    EXPECT_EQ(stamp.substr(stamp.size() - 6), " UTC\r\n");

    // Delete removes it.
    frame->OnCommand(ID_RXFILE_DELETE);
    EXPECT_FALSE(std::filesystem::exists(dir.File("RX.TXT")));
    EXPECT_TRUE(boxes.boxes.empty());
}

// On a full disk F8, the remark and the stamp add nothing or the whole of
// what they write, and say so once per command.
TEST_F(TermTest, RxFileOnAFullDiskGetsWholeRecordsOrNothing)
{
    // Mode 3 keeps received lines, so F8 has a list to write here.
    dir.Write("RX.TXT", "old\r\n");
    Start("RX_DispMode=3\r\n");
    F9();
    std::string lines, written;
    // Sixty lines of "line N" and 30 dots. With line ends that is 10 lines of 38 bytes and 50 of
    // 39, 2330 bytes in all.
    for (int i = 0; i < 60; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(30, '.');
        lines += line + "\r\n";
        written += line + "\r\n";
    }
    pty.Write(lines);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(lines.size()); }));
    F9();
    boxes.boxes.clear();
    // The one text each failing command must show: the file's path, the system's error text, and
    // the assurance that nothing was added.
    const std::string told
        = "Write ERROR: " + dir.File("RX.TXT") + "\nNo space left on device\nNothing was added; the file is as it was.";

    // A write fault is in place for F8, the remark and the stamp, and lifted again with -1 before
    // the checks.
    SetWriteFault(1000);
    Shortcut(Qt::Key_F8);
    EXPECT_EQ(dir.Read("RX.TXT"), "old\r\n");
    OnNextDialog([](QDialog* dlg) {
        dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->setText("remark");
        dlg->accept();
    });
    frame->OnCommand(ID_RXFILE_REMARK);
    frame->OnCommand(ID_RXFILE_DATETIME);
    SetWriteFault(-1);
    EXPECT_EQ(dir.Read("RX.TXT"), "old\r\n");
    // F8, the remark and the stamp each report once, and all three with the same error box.
    ASSERT_EQ(boxes.boxes.size(), 3u);  // one box for each command
    for (const Box& b : boxes.boxes) {
        EXPECT_EQ(b.caption, "LuTerm");
        EXPECT_EQ(b.text, told);
        EXPECT_EQ(b.kind, BOX_ERROR);
    }

    // Room again: the list lands whole, right behind the old content.
    boxes.boxes.clear();
    // With the fault lifted the same F8 succeeds, so the earlier failures left nothing that blocks
    // a later write.
    Shortcut(Qt::Key_F8);
    EXPECT_EQ(dir.Read("RX.TXT"), "old\r\n" + written);
    EXPECT_TRUE(boxes.boxes.empty());
}

// RX-File Set asks with a save-style dialog that starts at the current name. Cancel keeps the
// name, and a chosen path longer than 255 characters is kept whole. While the port is open, Ctrl+E
// hands that path to the editor.
TEST_F(TermTest, RxFileSetKeepsTheNameOnCancelAndOpensInTheEditorWhileOpen)
{
    std::vector<std::string> asked;
    std::string answer;
    // Records each dialog as "title|initial"; returning false while answer is empty acts as the
    // user's Cancel.
    SetFileDialogHook([&](bool open, const std::string& title, const std::string& initial, std::string& chosen) {
        EXPECT_FALSE(open);  // a save-style dialog
        asked.push_back(title + "|" + initial);
        if (answer.empty())
            return false;
        chosen = answer;
        return true;
    });
    std::vector<std::string> edited;
    // Records the path the frame asks the editor to open, instead of starting an editor.
    plat::SetEditorHook([&](const std::string& path) {
        edited.push_back(path);
        return true;
    });
    Start();
    frame->OnCommand(ID_RXFILE_SET);  // Cancel
    EXPECT_EQ(RX_File, "RX.TXT");
    // A 120-character directory plus a 204-character file name: the path is well over 255
    // characters.
    const std::string longName = dir.File(std::string(120, 'n') + "/" + std::string(200, 'l') + ".txt");
    // The directory must exist, or the stamp below could not create the file inside it.
    std::filesystem::create_directory(dir.File(std::string(120, 'n')));
    answer = longName;  // more than 255 characters, kept whole
    frame->OnCommand(ID_RXFILE_SET);
    EXPECT_EQ(RX_File, longName);
    // Both calls started from "RX.TXT": the second dialog opened before the new name was taken, so
    // both show the name that was current when they opened.
    EXPECT_EQ(asked, (std::vector<std::string> {"Set RX-File|RX.TXT", "Set RX-File|RX.TXT"}));
    // Writing the stamp creates the file, showing the long name is used whole for writing.
    frame->OnCommand(ID_RXFILE_DATETIME);
    EXPECT_TRUE(std::filesystem::exists(longName));

    F9();
    // Ctrl+E works while the port is open, unlike the commands of the next test.
    Shortcut(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edited, std::vector<std::string> {longName});
    F9();
    // Hooks are global; clearing them keeps later tests from seeing this test's lambdas.
    SetFileDialogHook({});
    plat::SetEditorHook({});
}

TEST_F(TermTest, CommandsThatChangeFilesOrSettingsAreRefusedWhileOpen)
{
    // Any file dialog opening while the port is open fails the test.
    SetFileDialogHook([](bool, const std::string&, const std::string&, std::string&) {
        ADD_FAILURE() << "a dialog opened";
        return false;
    });
    dir.Write("RX.TXT", "keep\r\n");
    Start();
    F9();
    const QString title = frame->windowTitle();
    bool dialog = false;
    // Every command here must answer with exactly one info box and change nothing: no dialog,
    // RX.TXT untouched, the title kept.
    for (int id : {ID_CHECK_COMPORTS, ID_RXFILE_DELETE, ID_SET_WINDOW_TITLE, ID_RXFILE_REMARK, ID_RXFILE_DATETIME,
                   ID_RXLIST_TO_RXFILE, ID_RXFILE_SET, ID_COM_SETTINGS}) {
        boxes.boxes.clear();
        OnNextDialog([&](QDialog* dlg) {
            dialog = true;
            dlg->reject();
        });
        frame->OnCommand(id);
        ASSERT_EQ(boxes.boxes.size(), 1u) << id;
        EXPECT_EQ(boxes.boxes[0].text, "Function NOT possible with COM opened") << id;
        EXPECT_EQ(boxes.boxes[0].kind, BOX_INFO);
        // Drops the OnNextDialog handler when no dialog used it, so it cannot catch a dialog in a
        // later round.
        CancelDialogHandlers();
    }
    EXPECT_FALSE(dialog);
    EXPECT_EQ(dir.Read("RX.TXT"), "keep\r\n");
    EXPECT_EQ(frame->windowTitle(), title);
    SetFileDialogHook({});
}

TEST_F(TermTest, LineAndBufferCommandsReachThePortOnlyWhileItIsOpen)
{
    // The fake device records each escape and purge the frame sends, so the test can compare them
    // in order.
    auto lines = std::make_shared<FakeLines>();
    plat::SetSerialDeviceFactory([lines] { return MakeFakeDevice(lines); });
    Start();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        plat::Escape e;
    } keys[] = {
        {Qt::Key_F3, Qt::NoModifier, plat::Escape::SetRts},   {Qt::Key_F3, Qt::ControlModifier, plat::Escape::ClrRts},
        {Qt::Key_F4, Qt::NoModifier, plat::Escape::SetDtr},   {Qt::Key_F4, Qt::ControlModifier, plat::Escape::ClrDtr},
        {Qt::Key_F5, Qt::NoModifier, plat::Escape::SetXoff},  {Qt::Key_F5, Qt::ControlModifier, plat::Escape::SetXon},
        {Qt::Key_F6, Qt::NoModifier, plat::Escape::SetBreak}, {Qt::Key_F6, Qt::ControlModifier, plat::Escape::ClrBreak},
    };
    // With the port closed, the line keys and the RX buffer clear must reach no device and say
    // nothing.
    for (const auto& k : keys)
        Shortcut(k.key, k.mods);
    frame->OnCommand(ID_CLEAR_RXBUF);
    EXPECT_TRUE(lines->escapes.empty());
    EXPECT_TRUE(boxes.boxes.empty());  // a closed port: silence

    F9();
    // Clears what the open recorded, so only the two clear commands' purges are compared.
    lines->purges.clear();
    std::vector<plat::Escape> expect;
    // Each key and modifier pair must send its one escape, in the order pressed.
    for (const auto& k : keys) {
        Shortcut(k.key, k.mods);
        expect.push_back(k.e);
    }
    EXPECT_EQ(lines->escapes, expect);
    frame->OnCommand(ID_CLEAR_RXBUF);
    frame->OnCommand(ID_CLEAR_TXBUF);
    // Each clear sends an abort and then a clear, RX first because ID_CLEAR_RXBUF runs first.
    EXPECT_EQ(lines->purges,
              (std::vector<unsigned> {plat::PurgeRxAbort, plat::PurgeRxClear, plat::PurgeTxAbort, plat::PurgeTxClear}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// On a pseudo-terminal the line keys must raise no error box, and the port keeps receiving
// afterwards.
TEST_F(TermTest, LineCommandsAreAcceptedOnAPseudoTerminal)
{
    Start();
    F9();
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6}) {
        Shortcut(key);
        Shortcut(key, Qt::ControlModifier);
    }
    // The streamed text shows the first box's message when this check fails.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    pty.Write("ok");
    EXPECT_TRUE(WaitFor([] { return RxCount == 2; }));
}

// F10 moves focus between the two views, starting from the TX view. An empty title entry keeps the
// title, and a 99-character one is taken whole.
TEST_F(TermTest, SwitchViewAndWindowTitle)
{
    Start();
    ASSERT_TRUE(TheTxView->hasFocus());
    Shortcut(Qt::Key_F10);
    EXPECT_TRUE(TheRxView->hasFocus());
    Shortcut(Qt::Key_F10);
    EXPECT_TRUE(TheTxView->hasFocus());

    const QString before = frame->windowTitle();
    OnNextDialog([](QDialog* dlg) { dlg->accept(); });  // empty: kept
    frame->OnCommand(ID_SET_WINDOW_TITLE);
    EXPECT_EQ(frame->windowTitle(), before);
    OnNextDialog([](QDialog* dlg) {
        dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->setText(QString(99, QLatin1Char('t')));
        dlg->accept();
    });
    frame->OnCommand(ID_SET_WINDOW_TITLE);
    EXPECT_EQ(frame->windowTitle(), QString(99, QLatin1Char('t')));
}

// Ctrl+F2 shows two boxes with the same caption: the available ports, starting with COM 1, and
// then those not available.
TEST_F(TermTest, CheckComPortsListsThePorts)
{
    Start();
    Shortcut(Qt::Key_F2, Qt::ControlModifier);
    // The probe's list, then the ports not available with their reasons.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "COM-Ports");
    EXPECT_EQ(boxes.boxes[0].text.find("COM 1"), 0u) << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[1].caption, "COM-Ports");
    EXPECT_EQ(boxes.boxes[1].text.find("Ports NOT available:\n\nCOM"), 0u) << boxes.boxes[1].text;
}

namespace {
// The current text of the combo with this control id.
QString ComboText(QDialog* dlg, int id) { return dlg->findChild<QComboBox*>(ControlName(id))->currentText(); }
QLineEdit* EditOf(QDialog* dlg, int id) { return dlg->findChild<QLineEdit*>(ControlName(id)); }
}  // namespace

// Reads the six combos' defaults in order, then sets stop bits, parity, a typed baud, interval
// polling and an interval with leading zeros. It checks the globals each change lands in.
TEST_F(TermTest, ComSettingsShowTheDefaultsAndStoreTheCrossedIndices)
{
    Start();
    QStringList shown;
    bool continuous = false;
    OnNextDialog([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "COM-Settings");
        for (int id : {ComSettingsId::Port, ComSettingsId::Baud, ComSettingsId::Data, ComSettingsId::StopBits,
                       ComSettingsId::Parity, ComSettingsId::Handshake})
            shown << ComboText(dlg, id);
        continuous = dlg->findChild<QRadioButton*>(ControlName(ComSettingsId::PollContinuous))->isChecked();
        EXPECT_EQ(EditOf(dlg, ComSettingsId::IntervalMs)->text(), "10");
        EXPECT_EQ(EditOf(dlg, ComSettingsId::IntervalMs)->maxLength(), 5);
        SaveShot(dlg, "luterm_dialog_com_settings");
        dlg->findChild<QComboBox*>(ControlName(ComSettingsId::StopBits))->setCurrentText("2");   // stop bits
        dlg->findChild<QComboBox*>(ControlName(ComSettingsId::Parity))->setCurrentText("EVEN");  // parity
        // Text typed into the combo matches no entry, so the baud index stays at 8, shown as 19200
        // below.
        dlg->findChild<QComboBox*>(ControlName(ComSettingsId::Baud))->setEditText("12345");      // typed, not an entry
        dlg->findChild<QRadioButton*>(ControlName(ComSettingsId::PollInterval))->setChecked(true);
        // Leading zeros are dropped: "00050" is stored as 50.
        EditOf(dlg, ComSettingsId::IntervalMs)->setText("00050");
        dlg->accept();
    });
    Shortcut(Qt::Key_F2);
    EXPECT_EQ(shown, (QStringList {"COM 1", "19200", "8", "1", "NO", "NO"}));
    EXPECT_TRUE(continuous);
    EXPECT_EQ(COM_PARI, 2);  // the stop-bits index
    EXPECT_EQ(COM_STOP, 1);  // the parity index
    EXPECT_EQ(COM_BAUD, 8);  // typed text keeps the old index
    EXPECT_EQ(COM_POLL_MODE, POLL_INTERVAL);
    EXPECT_EQ(COM_POLL_IV, 50);
    // Gives the event loop 50 ms before the status text is read.
    Settle(50);
    EXPECT_STREQ(PortStatusText, "COM 1: CLOSED [Baud:19200 / Data:8 / Stopb.:2 / Par.:EVEN / Handsh.:NO]");
}

// The extended dialog, opened from within the settings dialog, keeps its values even when the
// settings dialog is then cancelled. Values the port cannot take make F9 fail with one COM-ERROR
// box.
TEST_F(TermTest, ExtendedValuesHoldAfterCancelAndUnusableOnesFailTheOpen)
{
    Start();
    QStringList shown;
    bool errorsChecked = false;
    OnNextDialog([&](QDialog* dlg) {
        dlg->findChild<QComboBox*>(ControlName(ComSettingsId::Baud))->setCurrentText("9600");
        // Registered inside the first handler, so it takes the extended dialog that the Extended
        // button opens.
        OnNextDialog([&](QDialog* ext) {
            EXPECT_EQ(ext->windowTitle(), "Extended COM-Settings");
            for (int id : {ComExtSettingsId::RxQueue, ComExtSettingsId::TxQueue, ComExtSettingsId::Xon,
                           ComExtSettingsId::Xoff, ComExtSettingsId::CharDelay, ComExtSettingsId::MsrCharH,
                           ComExtSettingsId::MsrCharL, ComExtSettingsId::ReadMul, ComExtSettingsId::ReadCon,
                           ComExtSettingsId::WriteMul, ComExtSettingsId::WriteCon})
                shown << EditOf(ext, id)->text();
            errorsChecked = ext->findChild<QCheckBox*>(ControlName(ComExtSettingsId::ShowErrors))->isChecked();
            EXPECT_EQ(EditOf(ext, ComExtSettingsId::Xon)->maxLength(), 2);
            EXPECT_EQ(EditOf(ext, ComExtSettingsId::RxQueue)->maxLength(), 8);
            SaveShot(ext, "luterm_dialog_com_extended");
            EditOf(ext, ComExtSettingsId::RxQueue)->setText("0");  // an RX queue without room
            EditOf(ext, ComExtSettingsId::CharDelay)->setText("3");
            EditOf(ext, ComExtSettingsId::ReadMul)->setText("7x");  // letters: the leading digits
            EditOf(ext, ComExtSettingsId::ReadCon)->setText("");    // empty: 0
            ext->accept();
        });
        dlg->findChild<QAbstractButton*>(ControlName(ComSettingsId::Extended))->click();
        dlg->reject();
    });
    Shortcut(Qt::Key_F2);
    // The extended dialog's defaults, in the order of the ids read above.
    EXPECT_EQ(shown, (QStringList {"1000", "100", "17", "19", "0", "49", "48", "10", "100", "50", "500"}));
    EXPECT_TRUE(errorsChecked);
    EXPECT_EQ(COM_BAUD, 8);  // the combo choice went with Cancel
    EXPECT_EQ(COM_RX_BUF, 0);
    EXPECT_EQ(CharDelay, 3);
    EXPECT_EQ(COM_TO_RX_Mul, 7);
    EXPECT_EQ(COM_TO_RX_Con, 0);

    // Values the port cannot take fail the open with the port's own text.
    const struct {
        const char* what;
        std::function<void()> set;
        const char* report;
    } bad[] = {
        {"queue", [] {}, "OPEN\nSetupComm"},
        {"xon_xoff",
         [] {
             COM_RX_BUF = 1000;
             COM_FLOW = 2;
             COM_XON = COM_XOFF = 19;
         },
         "OPEN\nSet new DCB"},
        {"timeout",
         [] {
             COM_FLOW = 3;
             COM_TO_TX_Con = -1;
         },
         "OPEN\nSetCommTimeouts"},
    };
    for (const auto& b : bad) {
        b.set();
        boxes.boxes.clear();
        F9();
        EXPECT_EQ(ComOpened, 0) << b.what;
        ASSERT_EQ(boxes.boxes.size(), 1u) << b.what;
        const std::string& text = boxes.boxes[0].text;
        // The part before the first blank line names the step that failed.
        EXPECT_EQ(text.substr(0, text.find("\n\n")), b.report);
        // The port's line, "COM1 (path): ", must start at the first blank line and be the last
        // such line, so it appears once, right after the step.
        EXPECT_EQ(text.rfind("\n\nCOM1 (" + pty.SlavePath() + "): "), text.find("\n\n")) << text;
        EXPECT_EQ(boxes.boxes[0].caption, "COM-ERROR");
    }
    // With a usable write constant the accumulated settings open the port.
    COM_TO_TX_Con = 500;
    F9();
    EXPECT_EQ(ComOpened, 1);
}
