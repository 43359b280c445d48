// The frame: start, menu, the COM toggle, closing, the settings dialogs and
// the input prompt.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QSplitter>
#include <termios.h>

#include "common/msg_win.h"
#include "term_fixture.h"
#include "terminal/ui/dialogs.h"
#include "terminal/ui/input_dlg_ids.h"
#include "terminal/ui/rx_settings_ids.h"
#include "terminal/ui/tx_settings_ids.h"

// Without a LUTERM.INI the frame takes the built-in size and the unnamed title. The receive view
// sits above the transmit view in the splitter, and keyboard focus starts in the transmit view.
TEST_F(TermTest, StartsWithDefaultsWhenNoSettingsFile)
{
    Start();
    EXPECT_EQ(frame->windowTitle(), "Unbenannt - LuTerm");
    // frameGeometry includes the window decorations, so 600x450 is the outer size. The close test
    // later expects this same measure to be written as WIN_X, WIN_W and the rest.
    EXPECT_EQ(frame->frameGeometry().size(), QSize(600, 450));
    EXPECT_EQ(TheRxView->height(), 300);
    EXPECT_TRUE(TheTxView->hasFocus());
    EXPECT_EQ(frame->Splitter()->widget(0), TheRxView);
    EXPECT_EQ(frame->Splitter()->widget(1), TheTxView);
}

TEST_F(TermTest, CommandLineFileIsTheDocumentByItsFileSystemName)
{
    // The name as the file system holds it (UTF-8 bytes).
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e.scr";
    dir.Write(name, "x\r\n");
    SetCommandLine({name});
    Start();
    // The title shows the name decoded from UTF-8, so each umlaut appears as one character rather
    // than as a byte pair.
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Gr\u00FC\u00DFe.scr - LuTerm"));
    // The first paint hands it to the script runner, which meets the
    // closed port.
    EXPECT_EQ(TX_SC_File, name);
    EXPECT_TRUE(CmdLineScript.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "COM closed");
    // The started application is torn down, and frame is cleared so TearDown does not touch the
    // destroyed window. InitInstance can then run again within the same test.
    app()->ExitInstance();
    frame = nullptr;

    // A file that is not there ends the start; the box names it by its
    // bytes, beside the message's own Windows-1252 umlaut.
    SetCommandLine({"fehlt \xC3\xA4.scr"});
    // InitInstance returns false when the command-line file cannot be opened.
    EXPECT_FALSE(app()->InitInstance());
    EXPECT_TRUE(boxes.Saw("Die Datei fehlt \xC3\xA4.scr kann nicht ge\xF6"
                          "ffnet werden."));
}

// Each menu text carries its key after a tab, and the action's shortcut must match that text.
// Entries without a tab have no shortcut.
TEST_F(TermTest, MenuHoldsTheCommandsWithTheirKeys)
{
    Start();
    const struct {
        int id;
        const char* text;
        QKeySequence key;
    } items[] = {
        {ID_RXLIST_TO_RXFILE, "RX-List -> RX-File\tF8", QKeySequence(Qt::Key_F8)},
        {ID_RXFILE_OPEN, "RX-File: &Open (Notepad)\tCTRL+E", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {ID_APP_EXIT, "E&xit\tALT+F4", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {ID_COM_OPENCLOSE, "COM-Port &OPEN\tF9", QKeySequence(Qt::Key_F9)},
        {ID_ASCII_TO_TX, "ASCII-Character -> TX\tCTRL+A", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {ID_FILE_TX_BINARY, "&Binary", QKeySequence()},
        {ID_XON_SET, "XON: Set\tCTRL+F5", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {ID_CHECK_COMPORTS, "Check COM-&Ports\tCTRL+F2", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {ID_SWITCH_VIEW, "Switch &View\tF10", QKeySequence(Qt::Key_F10)},
        {ID_CLEAR_RX_SCREEN, "&Clear RX-Screen/List\tCTRL+SHIFT+R", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {ID_SHOW_ACCELERATORS, "&Show Accelerators\tCTRL+F1", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {ID_APP_ABOUT, "&About", QKeySequence()},
        {ID_DOT, ".", QKeySequence()},
    };
    for (const auto& it : items) {
        QAction* a = frame->Action(it.id);
        // ASSERT ends the test at the first missing action, because the following lines would
        // dereference it. The id is streamed so the failure names it.
        ASSERT_NE(a, nullptr) << it.id;
        EXPECT_EQ(a->text(), it.text);
        EXPECT_EQ(a->shortcut(), it.key) << it.text;
    }
    QStringList tops;
    for (QAction* a : frame->menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops, (QStringList {"&File", "&COM-Port", "&Options", "&Help", "."}));
    // Counts every action under the frame that has a shortcut, not only those in the table. Adding
    // or removing a key anywhere in the menus changes the expected 23.
    int keys = 0;
    for (QAction* a : frame->findChildren<QAction*>())
        keys += a->shortcut().isEmpty() ? 0 : 1;
    EXPECT_EQ(keys, 23);

    // Ctrl+F1 lists the accelerators in a message box. Only its first 25 characters and one line
    // from the middle are compared.
    Shortcut(Qt::Key_F1, Qt::ControlModifier);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().caption, "LuTerm");
    EXPECT_EQ(boxes.boxes.back().text.substr(0, 25), "Accelerators\n\nGENERAL:\nF1");
    EXPECT_NE(boxes.boxes.back().text.find("CTRL+E\t\t: Editor->Open RX-File"), std::string::npos);
}

TEST_F(TermTest, F9OpensWithTheLineSettingsAndClosesAgain)
{
    // 9600 baud, 7 data bits, 2 stop bits (COM_PARI), even parity (COM_STOP).
    Start("COM_BAUD=7\r\nCOM_DATA=3\r\nCOM_PARI=2\r\nCOM_STOP=1\r\n");
    // Both counters are made non-zero first, so the zeros below prove that opening resets them.
    RxCount = 7;
    TxCount = 9;
    F9();
    ASSERT_EQ(ComOpened, 1);
    EXPECT_EQ(RxCount, 0);
    EXPECT_EQ(TxCount, 0);
    EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &CLOSE\tF9");
    // tcgetattr on the master sees the speed and stop-bit flag that opening the port applied to
    // the pseudo-terminal.
    termios t {};
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // A pseudo-terminal always runs 8 data bits without parity; the
    // configuration given to the device is checked instead.
    EXPECT_EQ(ComPort.m_Dcb.dataBits, 7);
    EXPECT_EQ(ComPort.m_Dcb.parity, plat::Parity::Even);
    EXPECT_EQ(ComPort.m_Dcb.stopBits, plat::StopBits::Two);
    Settle(50);
    // The status text reflects the line settings: COM_BAUD 7 gives 9600 and COM_DATA 3 gives 7
    // data bits.
    EXPECT_STREQ(PortStatusText, "COM 1: OPEN [Baud:9600 / Data:7 / Stopb.:2 / Par.:EVEN / Handsh.:NO]");

    // Commands that change settings or screens are refused while open.
    Shortcut(Qt::Key_R, Qt::ControlModifier);
    Shortcut(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.Saw("Function NOT possible with COM opened"));

    F9();
    EXPECT_EQ(ComOpened, 0);
    // m_Open at 0 shows that the device itself was closed, not only the ComOpened flag.
    EXPECT_EQ(ComPort.m_Open, 0);
    EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &OPEN\tF9");
}

TEST_F(TermTest, ClosingIsRefusedWhileThePortIsOpenOrATimedMessageShows)
{
    Start();
    // The frame is moved and resized so the saved position differs from the start values.
    frame->move(40, 30);
    frame->resize(640, 480);
    Settle(50);
    F9();
    // With the port open, close() returns false and the window stays shown.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    F9();
    {
        CLuMsgWin msg(nullptr, "LuTerm", "busy");
        CLuMsgWin* before = ActiveMsgWin;
        // Pointing ActiveMsgWin at a message window is enough to make close() refuse. The previous
        // pointer is restored before msg leaves scope, so the global never points at a destroyed
        // object.
        ActiveMsgWin = &msg;
        EXPECT_FALSE(frame->close());
        ActiveMsgWin = before;
    }
    // The outer geometry is taken before closing, because the close stores exactly these values in
    // WIN_X and WIN_W.
    const QRect outer = frame->frameGeometry();
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(WIN_X, outer.x());
    EXPECT_EQ(WIN_W, outer.width());
    app()->ExitInstance();
    frame = nullptr;
    const std::string ini = dir.Read("LUTERM.INI");
    const std::string head = "[WINDOW POSITION]\r\nWIN_X=" + std::to_string(outer.x())
        + "\r\nWIN_Y=" + std::to_string(outer.y()) + "\r\nWIN_W=" + std::to_string(outer.width())
        + "\r\nWIN_H=" + std::to_string(outer.height()) + "\r\n";
    // The window-position section must be the very start of the file; rfind with position 0 is a
    // starts-with test.
    EXPECT_EQ(ini.rfind(head, 0), 0u) << ini;
}

TEST_F(TermTest, RxSettingsChangeModeAndFontAndEmptyTheView)
{
    Start();
    // An old line and a non-zero count let the test show that accepting the dialog empties the
    // view and resets the counter.
    ListAddText(RxList, "old");
    RxCount = 3;
    // -2 stays in place if no button of a group is checked, so the later comparison fails visibly.
    int presetMode = -2, presetFont = -2;
    // The handler runs when the shortcut opens the dialog. It reads the preset buttons before
    // changing them.
    OnNextDialog([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "RX-Settings");
        for (int id : {RxSettingsId::Chars, RxSettingsId::CharsDec, RxSettingsId::CharsHex, RxSettingsId::Strings,
                       RxSettingsId::Transparent, RxSettingsId::TransparentToFile})
            if (dlg->findChild<QRadioButton*>(ControlName(id))->isChecked())
                presetMode = id;
        for (int id : {RxSettingsId::Font12, RxSettingsId::Font18})
            if (dlg->findChild<QRadioButton*>(ControlName(id))->isChecked())
                presetFont = id;
        SaveShot(dlg, "luterm_dialog_rx_settings");
        dlg->findChild<QRadioButton*>(ControlName(RxSettingsId::Strings))->setChecked(true);
        dlg->findChild<QRadioButton*>(ControlName(RxSettingsId::Font18))->setChecked(true);
        dlg->accept();
    });
    Shortcut(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(presetMode, RxSettingsId::Chars);
    EXPECT_EQ(presetFont, RxSettingsId::Font12);
    // Choosing the Strings button stores display mode 3.
    EXPECT_EQ(RX_DispMode, 3);
    EXPECT_EQ(RX_Font, 18);
    EXPECT_EQ(RxFont.pixelSize(), 18);
    EXPECT_EQ(RxList.Count(), 0u);
    EXPECT_EQ(RxCount, 0);

    // A height other than 12 or 18 checks no font button and is kept by OK.
    RX_Font = 15;
    OnNextDialog([&](QDialog* dlg) {
        EXPECT_FALSE(dlg->findChild<QRadioButton*>(ControlName(RxSettingsId::Font12))->isChecked());
        EXPECT_FALSE(dlg->findChild<QRadioButton*>(ControlName(RxSettingsId::Font18))->isChecked());
        dlg->accept();
    });
    Shortcut(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(RX_Font, 15);
    EXPECT_EQ(RxFont.pixelSize(), 15);

    // Heights no font has (a hand-edited LUTERM.INI) draw as the default 12.
    for (int height : {100000, 0, -4}) {
        RX_Font = height;
        // Accepting without changes still rebuilds RxFont from RX_Font, which is how each
        // out-of-range height reaches the drawn font.
        OnNextDialog([&](QDialog* dlg) { dlg->accept(); });
        Shortcut(Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(RxFont.pixelSize(), 12) << height;
    }
}

TEST_F(TermTest, TxSettingsSetKeyModeAndLineEnd)
{
    // The line-end value is a bit sum with CR as 1 and LF as 2. A value of 2 therefore shows CR
    // unchecked and LF checked, and adding CR gives 3.
    Start("COM_TX_EOL=2\r\n");
    bool crPreset = true, lfPreset = false;
    OnNextDialog([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "TX-Settings");
        crPreset = dlg->findChild<QCheckBox*>(ControlName(TxSettingsId::SendCR))->isChecked();
        lfPreset = dlg->findChild<QCheckBox*>(ControlName(TxSettingsId::SendLF))->isChecked();
        SaveShot(dlg, "luterm_dialog_tx_settings");
        dlg->findChild<QCheckBox*>(ControlName(TxSettingsId::SendCR))->setChecked(true);
        dlg->findChild<QRadioButton*>(ControlName(TxSettingsId::KeyMode))->setChecked(true);
        dlg->accept();
    });
    Shortcut(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(crPreset);
    EXPECT_TRUE(lfPreset);
    EXPECT_EQ(COM_TX_EOL, 3);
    EXPECT_EQ(TxKeyMode, TX_KEY_MODE);

    OnNextDialog([&](QDialog* dlg) {
        dlg->findChild<QCheckBox*>(ControlName(TxSettingsId::SendCR))->setChecked(false);
        dlg->findChild<QCheckBox*>(ControlName(TxSettingsId::SendLF))->setChecked(false);
        // Rejecting discards the cleared boxes, so the values from the accepted dialog remain.
        dlg->reject();
    });
    Shortcut(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(COM_TX_EOL, 3);
    EXPECT_EQ(TxKeyMode, TX_KEY_MODE);
}

TEST_F(TermTest, InputDialogCutsTheStartTextAndCopiesTheResultBounded)
{
    Start();
    // The start text of 120 characters is longer than the 99 allowed, to show that it gets cut.
    char buf[250];
    std::memset(buf, 'k', 120);
    buf[120] = '\0';
    OnNextDialog([&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input));
        // The edit's maxLength equals the size argument, and the too-long start text arrives cut
        // to 99.
        EXPECT_EQ(edit->maxLength(), 99);
        EXPECT_EQ(edit->text().size(), 99);
        EXPECT_EQ(dlg->windowTitle(), "LuTerm");
        SaveShot(dlg, "luterm_dialog_input");
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // Escape makes InputDialog return 2. Even then buf is left at 99 characters, so the start text
    // is cut in the buffer itself.
    EXPECT_EQ(InputDialog(frame, "LuTerm", "Set Window-Title", "", buf, 99), 2);
    EXPECT_EQ(std::strlen(buf), 99u);

    OnNextDialog([&](QDialog* dlg) {
        dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->setText(QString::fromUtf8("Gr\u00FC\u00DFe"));
        dlg->accept();
    });
    // A null prompt and a null start text are accepted, and OK returns 1. The typed text comes
    // back one byte per character, like the message text's umlaut, not as UTF-8.
    EXPECT_EQ(InputDialog(frame, "LuTerm", nullptr, nullptr, buf, 99), 1);
    EXPECT_STREQ(buf,
                 "Gr\xFC\xDF"
                 "e");
}
