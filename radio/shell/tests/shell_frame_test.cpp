// The main window: start-up, menu, status pane, painted summary, fences,
// commands, closing, and the idle polling against the simulated CI-V bus.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "civsim.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "platform/speaker.h"
#include "platform/text_editor.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/main_frame.h"
#include "radio/shell/small_dialogs_ids.h"
#include "radio/shell/tests/test_support.h"
#include "tests/support/file_access.h"
#include "tests/support/file_bytes.h"

namespace {

// Builds a simulated radio that keeps its default state but answers at bus address 0x70. The
// painted summary shows this as the first record's address ("70/5"), so frames for the selected
// radio reach it.
civsim::Radio Radio70()
{
    civsim::Radio r;
    r.address = 0x70;
    return r;
}

// Casts the running application object to the program's application class. The tests reach
// InitInstance and MainFrame through this pointer.
CLuICOMApp* App() { return static_cast<CLuICOMApp*>(QCoreApplication::instance()); }

// Runs the event loop (so idle moments happen) until pred holds or ms pass.
bool RunLoopUntil(const std::function<bool()>& pred, int ms)
{
    // An already true condition returns at once, without starting a nested event loop.
    if (pred())
        return true;
    // The nested loop lets timers and idle work run. The 5 ms check ends it as soon as pred holds,
    // and the single shot ends it after ms.
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (pred())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    // pred is tested again after the loop. A condition that became true just as the time ran out
    // still counts as met.
    return pred();
}

class FrameTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary settings directory with no settings file, and the shared
    // globals go back to their defaults. The hooks record message boxes as "caption|text|kind" and
    // answer them with IDOK. They also record tones and edited paths, so nothing opens or sounds
    // during a run.
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_Path = m_Dir.path().toStdString();
        plat::SetSettingsDir(m_Path);
        ResetIcomSettings();
        ResetRadioTable();
        ResetRadioState();
        // The exchange flag and the record of unanswered frames are shared with the port and the
        // idle polling. Leftovers from an earlier test would block or distort the polling here.
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        RemoteOpen = 0;
        ScanDlgOpen = 0;
        SetMsgBoxHook([this](const std::string& c, const std::string& t, int k) {
            m_Boxes.push_back(c + "|" + t + "|" + std::to_string(k));
            return IDOK;
        });
        plat::SetSpeakerHook([this](uint32_t f, uint32_t d) { m_Tones.push_back({f, d}); });
        plat::SetEditorHook([this](const std::string& p) {
            m_Edited.push_back(p);
            return true;
        });
    }
    // The fence flags are cleared first, so deleting the frame is not refused by an open Remote or
    // Scan state. The QPointer is null if a test already deleted the frame, and then the delete
    // does nothing.
    void TearDown() override
    {
        RemoteOpen = 0;
        ScanDlgOpen = 0;
        delete m_Frame.data();
        IcomPort.Close();
        SetMsgBoxHook({});
        plat::SetSpeakerHook({});
        plat::SetEditorHook({});
    }

    // Creates and shows the main window at the fixed test rectangle. The rectangle is set again
    // after show(), so the window's place does not depend on where showing put it.
    CMainFrame* NewFrame()
    {
        m_Frame = new CMainFrame;
        m_Frame->MoveWindow(WinX, WinY, WinW, WinH);
        // Sets the title that the start-up path gives the window, so captions compare as in a real
        // start.
        m_Frame->setWindowTitle(QStringLiteral("LuICOM by Brenk"));
        m_Frame->show();
        m_Frame->MoveWindow(WinX, WinY, WinW, WinH);
        return m_Frame;
    }
    // Paints the client area and returns the text of each line by its y.
    std::map<int, QString> PaintedLines()
    {
        // grab() forces one paint of the client area, which refills m_LastDrawn. Pieces with the
        // same y are joined in drawing order. For example, "Selected Radio: " and "RADIO 1" on row
        // 8*h become one line.
        m_Frame->Client()->grab();
        std::map<int, QString> lines;
        for (const auto& p : m_Frame->m_LastDrawn)
            lines[p.y] += p.text;
        return lines;
    }
    QString Pane() const { return m_Frame->m_StatusBar->PaneString(); }
    // Reads the settings file as raw bytes, so the CR LF line ends can be checked exactly.
    std::string IniText() const { return ReadBytes(m_Path + "/LuICOM.INI"); }

    QTemporaryDir m_Dir;
    std::string m_Path;
    QPointer<CMainFrame> m_Frame;
    std::vector<std::string> m_Boxes;
    std::vector<std::pair<uint32_t, uint32_t>> m_Tones;
    std::vector<std::string> m_Edited;
};

TEST_F(FrameTest, StartWithoutSettingsFile)
{
    // getcwd with a null buffer allocates the path, which is freed after the directory is
    // restored. The start runs inside the temporary directory while the configured settings
    // directory does not exist.
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(m_Path.c_str()), 0);
    plat::SetSettingsDir("/nonexistent");
    // InitInstance returns 1 when the start succeeds. With the settings directory missing, the
    // start directory must become the settings directory; the check at 146 confirms this.
    ASSERT_EQ(App()->InitInstance(), 1);
    ASSERT_EQ(chdir(old), 0);
    free(old);
    m_Frame = App()->MainFrame();
    ASSERT_TRUE(m_Frame);
    EXPECT_EQ(plat::SettingsDir(), m_Path);  // the start directory
    EXPECT_EQ(m_Frame->windowTitle(), "LuICOM by Brenk");
    // With no settings file the window opens at the default 620 x 520 at the origin.
    EXPECT_EQ(m_Frame->frameGeometry(), QRect(0, 0, 620, 520));
    EXPECT_EQ(RadioSelection, 0);
    EXPECT_FALSE(IcomPort.IsOpen());

    std::map<int, QString> lines = PaintedLines();
    // Rows are keyed by multiples of the line height. The three records sit on even rows 0, 2h and
    // 4h, and the bus, selection and polling lines follow with blank rows between.
    const int h = m_Frame->m_LineHeight;
    ASSERT_GT(h, 0);
    EXPECT_EQ(Pane(), "Selected Radio: 1 ( IC-7000 HF-UHF , COM2 , 19200 Bd)");
    // The empty fourth record takes no line.
    std::map<int, QString> want = {
        {0, "RADIO 1 (ICOM CI-V): IC-7000 HF-UHF (70/5)  F[MHz]: .030,000 - 440.000,000"},
        {2 * h, "RADIO 2 (ICOM CI-V): IC-746 HF-VHF (56/5)  F[MHz]: .030,000 - 174.000,000"},
        {4 * h, "RADIO 3 (ICOM CI-V): IC-706 HF-UHF (58/5)  F[MHz]: .030,000 - 470.000,000"},
        {6 * h, "ICOM CI-V Bus  CMD-Confirmation: 0  CMD-Delay: 20"},
        {8 * h, "Selected Radio: RADIO 1"},
        {9 * h, "(Selection: CTRL+x / Configuration: ALT+x)"},
        {11 * h, "COM Polling-Mode: Interval=10 ms"},
    };
    EXPECT_EQ(lines, want);

    // Colours, and each piece placed right after the one before it.
    QFontMetrics fm(m_Frame->Client()->font());
    // The first three pieces of the first line are red, black and blue. Each piece's x is the sum
    // of the text widths before it: d[2].x = width(d[0]) + width(d[1]).
    const auto& d = m_Frame->m_LastDrawn;
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[0].color, QColor(255, 0, 0));
    EXPECT_EQ(d[1].color, QColor(0, 0, 0));
    EXPECT_EQ(d[2].color, QColor(0, 0, 255));
    EXPECT_EQ(d[0].x, 0);
    EXPECT_EQ(d[1].x, fm.horizontalAdvance(d[0].text));
    EXPECT_EQ(d[2].x, d[1].x + fm.horizontalAdvance(d[1].text));
    auto sel = std::find_if(d.begin(), d.end(), [](const auto& p) { return p.text == "RADIO 1"; });
    ASSERT_NE(sel, d.end());
    EXPECT_EQ(sel->color, QColor(255, 0, 0));
    EXPECT_EQ(sel->x, fm.horizontalAdvance(QStringLiteral("Selected Radio: ")));
    SaveScreenshot(m_Frame, "main_window");

    // Settings stay in the start directory although the current directory
    // is elsewhere now.
    delete m_Frame.data();
    EXPECT_NE(IniText().find("WinW=620\r\nWinH=520\r\n"), std::string::npos);
}

// In a hand-written file, RadioSelection=-1 gives the "Select a radio" pane, and the summary
// prints the selection plus one as "RADIO 0". COM_Poll_Mode=0 is shown as continuous polling.
TEST_F(FrameTest, HandMadeSettingsFileWithoutSelectionAndContinuousPolling)
{
    {
        std::ofstream out(m_Path + "/LuICOM.INI", std::ios::binary);
        out << "[WINDOW]\r\nWinX=10\r\nWinY=20\r\nWinW=500\r\nWinH=400\r\nRadioSelection=-1\r\n"
               "COM_Poll_Mode=0\r\nCmdDel=35\r\n";
    }
    NewFrame();
    std::map<int, QString> lines = PaintedLines();
    const int h = m_Frame->m_LineHeight;
    EXPECT_EQ(m_Frame->frameGeometry(), QRect(10, 20, 500, 400));
    EXPECT_EQ(Pane(), "Select a radio");
    EXPECT_EQ(lines[6 * h], "ICOM CI-V Bus  CMD-Confirmation: 0  CMD-Delay: 35");
    EXPECT_EQ(lines[8 * h], "Selected Radio: RADIO 0");
    EXPECT_EQ(lines[11 * h], "COM Polling-Mode: Continuous");
}

// Kind 1 builds the selection text and kind 2 the configuration text. Selection -1 gives the
// prompt, while selection -2 or kind 3 leave PaneText as it was. The "unchanged" prefill is there
// to detect that untouched case.
TEST_F(FrameTest, StatusTextKinds)
{
    struct Case {
        int selection, kind;
        const char* before;
        const char* want;
    } cases[] = {
        {0, 1, "x", "Selected Radio: 1 ( IC-7000 HF-UHF , COM2 , 19200 Bd)"},
        {2, 2, "x", "Configuration of Radio 3 ( IC-706 HF-UHF , COM2 , 19200 Bd)"},
        {-1, 1, "x", "Select a radio"},
        {-2, 1, "unchanged", "unchanged"},
        {1, 3, "unchanged", "unchanged"},
    };
    for (const Case& c : cases) {
        RadioSelection = c.selection;
        std::snprintf(PaneText, sizeof(PaneText), "%s", c.before);
        BuildStatusText(c.kind);
        EXPECT_STREQ(PaneText, c.want) << c.selection << "/" << c.kind;
    }
    // Selection 3 is the empty fourth record, so its name is blank. The port and baud are indices:
    // COM_PORT 4 shows as COM5 and COM_BAUD 11 as 115200.
    RadioSelection = 3;
    COM_PORT = 4;
    COM_BAUD = 11;
    BuildStatusText(1);
    EXPECT_STREQ(PaneText, "Selected Radio: 4 (  , COM5 , 115200 Bd)");
}

TEST_F(FrameTest, MenuEntriesKeysAndSeparators)
{
    NewFrame();
    QList<QAction*> top = m_Frame->menuBar()->actions();
    QStringList topTexts;
    for (QAction* a : top)
        topTexts << a->text();
    EXPECT_EQ(topTexts, QStringList({"&Radio", "R&emote [F2]", "&Scan [F3]", "&Options", "&Info"}));

    // Turns each menu entry into "text = shortcut", and each separator into "-". Exit shows ALT+F4
    // only in its label and has no shortcut of its own.
    auto entries = [](QAction* menuAction) {
        QStringList out;
        for (QAction* a : menuAction->menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + QStringLiteral(" = ") + a->shortcut().toString());
        return out;
    };
    EXPECT_EQ(entries(top[0]),
              QStringList({
                  "ICOM &1 (CI-V Bus)\tCTRL+1 = Ctrl+1",
                  "Configuration\tALT+1 = Alt+1",
                  "-",
                  "ICOM &2 (CI-V Bus)\tCTRL+2 = Ctrl+2",
                  "Configuration\tALT+2 = Alt+2",
                  "-",
                  "ICOM &3 (CI-V Bus)\tCTRL+3 = Ctrl+3",
                  "Configuration\tALT+3 = Alt+3",
                  "-",
                  "ICOM &4 (CI-V Bus)\tCTRL+4 = Ctrl+4",
                  "Configuration\tALT+4 = Alt+4",
                  "-",
                  "&Info\tF4 = F4",
                  "-",
                  "E&xit\tALT+F4 = ",
              }));
    EXPECT_EQ(entries(top[3]),
              QStringList({
                  "COM: &Settings\tF9 = F9",
                  "COM: Check P&orts\tF8 = F8",
                  "COM: Clear RX-&Buffer = ",
                  "-",
                  "ICOM (CI-V Bus) : Clear Radio-Memories = ",
                  "ICOM (CI-V Bus) : Set Radio-Memories from File = ",
                  "ICOM (CI-V Bus) : Opt&ions\t[CTRL+I] = Ctrl+I",
              }));
    EXPECT_EQ(entries(top[4]), QStringList({"&Info\tF1 = F1", "&About = "}));
    EXPECT_EQ(top[1]->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(top[2]->shortcut(), QKeySequence(Qt::Key_F3));
    // The test beep is in none of the menus. It is added to the frame's own actions so its
    // Ctrl+Shift+T shortcut still works, and triggering it records one 800/200 tone.
    QAction* beep = m_Frame->Action(IDM_TEST_BEEP);
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    EXPECT_TRUE(m_Frame->actions().contains(beep));
    beep->trigger();
    ASSERT_EQ(m_Tones.size(), 1u);
    EXPECT_EQ(m_Tones[0], std::make_pair(800u, 200u));

    QMenu* radioMenu = top[0]->menu();
    radioMenu->popup(m_Frame->mapToGlobal(QPoint(0, 0)));
    SaveScreenshot(radioMenu, "main_menu_radio");
    radioMenu->hide();
    QMenu* optionsMenu = top[3]->menu();
    optionsMenu->popup(m_Frame->mapToGlobal(QPoint(0, 0)));
    SaveScreenshot(optionsMenu, "main_menu_options");
    optionsMenu->hide();

    // A real key press reaches the command.
    m_Frame->activateWindow();
    // Key events only reach the shortcut once the frame is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame));
    // Ctrl+2 selects the second record, which is index 1.
    QTest::keyClick(m_Frame, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(RadioSelection, 1);
}

TEST_F(FrameTest, StatusBarShowsOnlyThePane)
{
    NewFrame();
    PaintedLines();
    const QString pane = Pane();
    // A status tip sent to the frame or to its status bar must not show as a message, and the pane
    // text stays as it was.
    QStatusTipEvent tip(QStringLiteral("Opens the remote dialog"));
    QCoreApplication::sendEvent(m_Frame, &tip);
    QCoreApplication::sendEvent(m_Frame->m_StatusBar, &tip);
    EXPECT_EQ(m_Frame->m_StatusBar->currentMessage(), "");
    EXPECT_EQ(Pane(), pane);
}

TEST_F(FrameTest, FencesWhileRemoteOrScanIsOpen)
{
    NewFrame();
    // The same fence applies whether the Remote flag or the Scan flag is set. Each pass sets one
    // flag, checks the blocked and the live commands, and then clears the flag again.
    for (int* flag : {&RemoteOpen, &ScanDlgOpen}) {
        SCOPED_TRACE(flag == &RemoteOpen ? "remote" : "scan");
        RadioSelection = 0;
        *flag = 1;
        m_Boxes.clear();
        m_Tones.clear();
        m_Edited.clear();
        // Each blocked command must leave the selection at 0 and open no box or dialog. The
        // summary is also not painted while the flag is set.
        for (int id : {IDM_SELECT_RADIO2, IDM_CONFIG_RADIO2, IDM_EXIT, IDM_REMOTE, IDM_SCAN, IDM_COM_SETTINGS,
                       IDM_COM_CHECK_PORTS, IDM_MEMORIES_CLEAR, IDM_MEMORIES_FROM_FILE, IDM_INFO_F4})
            m_Frame->Action(id)->trigger();  // none may open a dialog or box
        EXPECT_EQ(RadioSelection, 0);
        EXPECT_TRUE(m_Boxes.empty());
        EXPECT_TRUE(PaintedLines().empty());  // summary not drawn
        m_Frame->close();
        EXPECT_TRUE(m_Frame->isVisible());  // close refused

        // These stay live.
        m_Frame->Action(IDM_TEST_BEEP)->trigger();
        m_Frame->Action(IDM_INFO)->trigger();
        m_Frame->Action(IDM_ABOUT)->trigger();
        EXPECT_EQ(m_Tones.size(), 1u);
        ASSERT_EQ(m_Edited.size(), 1u);
        // None in the start directory: the one beside the program.
        EXPECT_EQ(m_Edited[0], QCoreApplication::applicationDirPath().toStdString() + "/LuICOM.TXT");
        ASSERT_EQ(m_Boxes.size(), 1u);
        // The About box's caption is the window title, and its kind is 1.
        EXPECT_EQ(m_Boxes[0].substr(0, 16), "LuICOM by Brenk|");
        EXPECT_EQ(m_Boxes[0].substr(m_Boxes[0].size() - 2), "|1");
        bool optionsShown = false;
        // WhenModal runs the callback on the next modal dialog. Rejecting it there lets trigger()
        // return.
        WhenModal([&](QWidget* w) {
            optionsShown = w->windowTitle() == "ICOM (CI-V Bus) - Options";
            static_cast<QDialog*>(w)->reject();
        });
        m_Frame->Action(IDM_ICOM_OPTIONS)->trigger();
        EXPECT_TRUE(optionsShown);

        *flag = 0;
        m_Frame->Action(IDM_SELECT_RADIO2)->trigger();
        EXPECT_EQ(RadioSelection, 1);
        EXPECT_EQ(Pane(), "Selected Radio: 2 ( IC-746 HF-VHF , COM2 , 19200 Bd)");
        EXPECT_FALSE(PaintedLines().empty());
    }
    m_Boxes.clear();
    m_Frame->Action(IDM_COM_CHECK_PORTS)->trigger();  // Check Ports, unfenced: the result box, then the reasons
    ASSERT_EQ(m_Boxes.size(), 2u);
    // rfind with position 0 is a starts-with test. The box text begins with the first port's line,
    // and the second box lists the ports that were not available.
    EXPECT_EQ(m_Boxes[0].rfind("COM-Ports|COM 1\t: ", 0), 0u) << m_Boxes[0];
    EXPECT_EQ(m_Boxes[1].rfind("COM-Ports|Ports NOT available:\n\nCOM", 0), 0u) << m_Boxes[1];
}

TEST_F(FrameTest, ClearRxBufferActsOnlyWhileFenced)
{
    civsim::Bus bus(19200);
    bus.AddRadio(Radio70());
    ASSERT_TRUE(bus.Start());
    ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, bus.DevicePath()));
    NewFrame();
    ASSERT_EQ(IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000), 1);
    // Reports how many received bytes wait unread in the port's input queue.
    auto waiting = [] {
        uint32_t errors = 0;
        plat::QueueStatus st;
        IcomPort.m_hCom->clearError(errors, &st);
        return st.inQueue;
    };
    // The radio reports its dial change on the bus. With no dialog open nothing reads the port, so
    // the frame stays queued until Clear RX-Buffer acts.
    bus.TurnDial(0x70, 7050000);
    ASSERT_TRUE(bus.WaitIdle(2000));
    ASSERT_TRUE(RunLoopUntil([&] { return waiting() > 0; }, 2000));
    m_Frame->Action(IDM_COM_CLEAR_RX)->trigger();
    EXPECT_GT(waiting(), 0u);  // no dialog open: nothing happens
    ScanDlgOpen = 1;
    m_Frame->Action(IDM_COM_CLEAR_RX)->trigger();
    EXPECT_EQ(waiting(), 0u);
    ScanDlgOpen = 0;
}

// Configuring radio 3 selects it before the dialog opens, as the pane during the dialog shows.
// Cancelling keeps that selection and leaves the record unchanged.
TEST_F(FrameTest, ConfigureSelectsTheRadioEvenWhenCancelled)
{
    NewFrame();
    QString paneDuring, title;
    WhenModal([&](QWidget* w) {
        paneDuring = Pane();
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    m_Frame->Action(IDM_CONFIG_RADIO3)->trigger();  // Alt+3
    EXPECT_EQ(title, "ICOM (CI-V Bus) - Settings");
    EXPECT_EQ(paneDuring, "Configuration of Radio 3 ( IC-706 HF-UHF , COM2 , 19200 Bd)");
    EXPECT_EQ(RadioSelection, 2);
    EXPECT_EQ(Pane(), "Selected Radio: 3 ( IC-706 HF-UHF , COM2 , 19200 Bd)");
    EXPECT_STREQ(RadioTable[2].Radio, "IC-706 HF-UHF");
}

TEST_F(FrameTest, OptionsStoreTheValuesAndClampTheDelay)
{
    NewFrame();
    struct Case {
        const char* typed;
        int want;
    } cases[] = {{"5000", 1000}, {"", 0}, {"0350", 350}};
    for (const Case& c : cases) {
        SMeterMode = 1;
        SQLSM_Cont = 0;
        ConfirmationOn = 0;
        CmdDel = 20;
        QString shown;
        WhenModal([&](QWidget* w) {
            auto* e = w->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(IDC_OPT_DELAY));
            shown = e->text();
            e->setText(QString::fromLatin1(c.typed));
            // Each click flips a setting from its preset value: SMeterMode 1 to 0, SQLSM_Cont 0 to
            // 1, and ConfirmationOn 0 to 1.
            w->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDC_OPT_SMETER_NUMBERS))->click();
            w->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDC_OPT_READ_IN_INTERVALS))->click();
            w->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDC_OPT_CONFIRMATION))->click();
            w->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(IDOK))->click();
        });
        m_Frame->Action(IDM_ICOM_OPTIONS)->trigger();
        EXPECT_EQ(shown, "20");
        EXPECT_EQ(CmdDel, c.want) << c.typed;
        EXPECT_EQ(SMeterMode, 0);
        EXPECT_EQ(SQLSM_Cont, 1);
        EXPECT_EQ(ConfirmationOn, 1);
    }
    // Cancel drops the typed 7, so CmdDel keeps the 350 from the last accepted case.
    WhenModal([&](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(IDC_OPT_DELAY))->setText("7");
        static_cast<QDialog*>(w)->reject();
    });
    m_Frame->Action(IDM_ICOM_OPTIONS)->trigger();
    EXPECT_EQ(CmdDel, 350);
}

TEST_F(FrameTest, ClosingWritesTheRectangleAndIsRefusedWhileScanIsOpen)
{
    NewFrame();
    m_Frame->MoveWindow(30, 40, 700, 500);
    ScanDlgOpen = 1;
    m_Frame->close();
    // Posted deletes are flushed so that a close which went through would have destroyed the
    // object. An empty settings file shows that nothing was saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_Frame);
    EXPECT_TRUE(m_Frame->isVisible());
    EXPECT_EQ(IniText(), "");

    ScanDlgOpen = 0;
    RadioSelection = 2;
    // Exit closes the window and saves its rectangle and the selection in the [WINDOW] section.
    m_Frame->Action(IDM_EXIT)->trigger();  // E&xit
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_Frame);  // window gone, object deleted
    const std::string ini = IniText();
    EXPECT_NE(ini.find("[WINDOW]\r\nWinX=30\r\nWinY=40\r\nWinW=700\r\nWinH=500\r\nRadioSelection=2\r\n"),
              std::string::npos)
        << ini;
}

TEST_F(FrameTest, RemoteRefusedWhenThePortIsMissing)
{
    // COMPORTS.INI maps COM2 to a path that does not exist. Remote must refuse with a kind-3 box
    // and leave RemoteOpen at 0.
    ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, m_Path + "/no-such-device"));
    NewFrame();
    m_Frame->Action(IDM_REMOTE)->trigger();
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0],
              "LuICOM by Brenk|Selected COM-Port is NOT available\n\nCOM2 (" + m_Path
                  + "/no-such-device): No such file or directory (nothing plugged in there? COMPORTS.INI "
                    "maps the port to another device)|3");
    EXPECT_EQ(RemoteOpen, 0);
}

// ---- idle polling ----------------------------------------------------------

class IdlePollTest : public FrameTest {
protected:
    // A simulated radio answers behind the device that COMPORTS.INI maps to COM2. The port is
    // opened with the current settings before each polling test.
    void SetUp() override
    {
        FrameTest::SetUp();
        m_Bus.AddRadio(Radio70());
        ASSERT_TRUE(m_Bus.Start());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, m_Bus.DevicePath()));
        ASSERT_EQ(IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000), 1);
        ActivateRadio();
    }
    civsim::Bus m_Bus {19200};
};

TEST_F(IdlePollTest, TakesFramesOnlyInContinuousModeWithRemoteOpenAndNoExchange)
{
    struct Case {
        const char* name;
        int mode, remote, busy;
        bool taken;
    } cases[] = {
        {"continuous", 0, 1, 0, true},
        {"interval mode: the dialog's timer polls", 1, 1, 0, false},
        {"remote closed", 0, 0, 0, false},
        {"exchange under way", 0, 1, 1, false},
    };
    // Each case adds 5 kHz, so its frequency differs from what the case before left in CurFreqHz.
    uint64_t hz = 7000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hz += 5000;
        COM_Poll_Mode = c.mode;
        RemoteOpen = c.remote;
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        if (c.busy)
            ExchangeBusy.StartExchange();
        m_Bus.TurnDial(0x70, hz);
        ASSERT_TRUE(m_Bus.WaitIdle(2000));
        // A frame that should be taken gets 3000 ms. One that should not gets only 300 ms, long
        // enough to show that the idle handler left it alone.
        const bool taken = RunLoopUntil([&] { return CurFreqHz == static_cast<FreqHz>(hz); }, c.taken ? 3000 : 300);
        EXPECT_EQ(taken, c.taken);
        // Conditions back: whatever waits is taken now.
        COM_Poll_Mode = 0;
        RemoteOpen = 1;
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        EXPECT_TRUE(RunLoopUntil([&] { return CurFreqHz == static_cast<FreqHz>(hz); }, 3000));
        RemoteOpen = 0;
    }
}

TEST_F(IdlePollTest, SeveralFramesInARowAreAllTaken)
{
    COM_Poll_Mode = 0;
    RemoteOpen = 1;
    m_Bus.TurnDial(0x70, 3500000);
    m_Bus.TurnMode(0x70, 0x03, 0x01);  // CW
    ASSERT_TRUE(m_Bus.WaitIdle(2000));
    // Both the frequency and the mode frame must arrive, so the idle handler does not stop after
    // one frame.
    EXPECT_TRUE(RunLoopUntil([] { return CurFreqHz == 3500000 && CurMode == 5; }, 3000));
    RemoteOpen = 0;
}

TEST_F(IdlePollTest, RemoteDialogOpenedByF2FencesTheFrameAndIsPolledWhenIdle)
{
    // The port is closed here because the dialog opens it itself.
    IcomPort.Close();  // the dialog opens the port itself
    COM_Poll_Mode = 0;
    NewFrame();
    m_Frame->Action(IDM_REMOTE)->trigger();  // R&emote [F2]
    ASSERT_NE(TheRemoteDlg, nullptr);
    QPointer<REMOTE_Dlg> dlg(TheRemoteDlg);
    EXPECT_EQ(RemoteOpen, 1);
    EXPECT_TRUE(IcomPort.IsOpen());
    // The Remote dialog's position reference equals the global origin of the main window's client
    // area.
    EXPECT_EQ(MainClientLeft, m_Frame->m_ClientRect.left);
    EXPECT_EQ(MainClientTop, m_Frame->m_ClientRect.top);
    EXPECT_EQ(m_Frame->Client()->mapToGlobal(QPoint(0, 0)), QPoint(MainClientLeft, MainClientTop));

    // While the dialog is open, radio selection and a second Remote do nothing, and the main
    // window refuses to close.
    m_Frame->Action(IDM_SELECT_RADIO2)->trigger();  // Ctrl+2
    m_Frame->Action(IDM_REMOTE)->trigger();         // no second dialog
    EXPECT_EQ(RadioSelection, 0);
    EXPECT_EQ(TheRemoteDlg, dlg.data());
    m_Frame->close();
    EXPECT_TRUE(m_Frame->isVisible());

    // Continuous mode: the radio's own dial change is taken in idle time.
    m_Bus.TurnDial(0x70, 21200000);
    EXPECT_TRUE(RunLoopUntil([] { return CurFreqHz == 21200000; }, 3000));

    // OnOK closes the dialog, but its deletion comes later. The QPointer shows when it is gone.
    dlg->OnOK();
    EXPECT_TRUE(RunLoopUntil([&] { return dlg.isNull(); }, 3000));
    EXPECT_EQ(RemoteOpen, 0);
    m_Frame->Action(IDM_SELECT_RADIO2)->trigger();
    EXPECT_EQ(RadioSelection, 1);
    EXPECT_EQ(Pane(), "Selected Radio: 2 ( IC-746 HF-VHF , COM2 , 19200 Bd)");
}

// ---- a bus that goes away ----------------------------------------------------

// The far end of the port goes away while the Remote dialog is open (an
// adapter unplugged): one box, the port let go, the dialog works on as with
// a port that did not open, E&XIT closes it, and the port opens again later.
TEST_F(FrameTest, BusThatGoesAwayWhileRemoteIsOpen)
{
    NewFrame();
    // This glibc variable holds the program's short name, which prefixes the stderr note the port
    // writes when it loses its device.
    const std::string prog = program_invocation_short_name;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "interval mode" : "continuous mode");
        COM_Poll_Mode = mode;
        // The bus sits in a unique_ptr so Stop() can take the device away in the middle of the
        // test, as unplugging an adapter would.
        auto bus = std::make_unique<civsim::Bus>(19200);
        bus->AddRadio(Radio70());
        ASSERT_TRUE(bus->Start());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, bus->DevicePath()));
        m_Boxes.clear();
        m_Frame->Action(IDM_REMOTE)->trigger();  // R&emote [F2]
        QPointer<REMOTE_Dlg> dlg(TheRemoteDlg);
        ASSERT_FALSE(dlg.isNull());
        ASSERT_TRUE(IcomPort.IsOpen());
        bus->TurnDial(0x70, 7100000);
        ASSERT_TRUE(RunLoopUntil([] { return CurFreqHz == 7100000; }, 3000));

        const std::string slave = bus->DevicePath();
        testing::internal::CaptureStderr();
        bus->Stop();
        EXPECT_TRUE(RunLoopUntil([] { return !IcomPort.IsOpen(); }, 3000));
        // The predicate is never true, so this runs the loop for 1.5 s. Later polls must add no
        // second box and no second stderr line.
        RunLoopUntil([] { return false; }, 1500);  // idle on: nothing more is said
        const std::string said = testing::internal::GetCapturedStderr();
        SaveScreenshot(dlg, mode ? "luicom_remote_gone_interval" : "luicom_remote_gone_continuous");
        EXPECT_EQ(m_Boxes,
                  std::vector<std::string> {"COM-ERROR|Read\n\nCOM2 (" + slave
                                            + "): Input/output error (the device was unplugged or hung "
                                              "up; the port is closed)|3"});
        EXPECT_EQ(said,
                  prog + ": COM2 (" + slave
                      + "): Input/output error (the device was unplugged or hung up; the port is closed)\n");
        // The dialog stays open after the loss, so RemoteOpen stays 1.
        EXPECT_EQ(RemoteOpen, 1);

        // A command on the closed port ends in the exchange's time-out, no box.
        dlg->Button(RemoteCtl::AskFreqMode)->click();  // Ask F/Mode [F2]
        EXPECT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(CurFreqHz, 7100000);
        dlg->Button(RemoteCtl::Exit)->click();  // E&XIT
        EXPECT_TRUE(RunLoopUntil([&] { return dlg.isNull(); }, 3000));
        EXPECT_EQ(RemoteOpen, 0);
        EXPECT_EQ(m_Boxes.size(), 1u);

        // The device is back: the dialog opens on it and follows the radio.
        civsim::Bus back(19200);
        back.AddRadio(Radio70());
        ASSERT_TRUE(back.Start());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, back.DevicePath()));
        m_Frame->Action(IDM_REMOTE)->trigger();
        dlg = TheRemoteDlg;
        ASSERT_FALSE(dlg.isNull());
        ASSERT_TRUE(IcomPort.IsOpen());
        back.TurnDial(0x70, 14200000);
        EXPECT_TRUE(RunLoopUntil([] { return CurFreqHz == 14200000; }, 3000));
        dlg->OnOK();
        EXPECT_TRUE(RunLoopUntil([&] { return dlg.isNull(); }, 3000));
        EXPECT_EQ(m_Boxes.size(), 1u);
    }
}

TEST_F(FrameTest, SummaryIsPaintedAgainWhenTheRemoteDialogCloses)
{
    civsim::Bus bus(19200);
    bus.AddRadio(Radio70());
    ASSERT_TRUE(bus.Start());
    ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, bus.DevicePath()));
    NewFrame();
    m_Frame->Action(IDM_REMOTE)->trigger();  // Remote [F2]
    ASSERT_NE(TheRemoteDlg, nullptr);
    ASSERT_TRUE(RunLoopUntil([] { return RemoteOpen == 1; }, 2000));
    // The summary is not drawn while Remote is open. Closing the dialog must trigger a repaint by
    // itself.
    EXPECT_TRUE(PaintedLines().empty());  // not drawn while the dialog is open
    TheRemoteDlg->OnOK();
    // No key, no resize: the summary comes back by itself.
    EXPECT_TRUE(RunLoopUntil([this] { return m_Frame && !m_Frame->m_LastDrawn.empty(); }, 2000));
    EXPECT_EQ(RemoteOpen, 0);
}

}  // namespace

// A settings file the program cannot read: one box at start, defaults, and
// the file as it was after the exit.
TEST_F(FrameTest, UnreadableSettingsFileIsToldAtStartAndKept)
{
    // The file holds CmdDel=100, so a value of 20 afterwards shows the defaults were used.
    const std::string path = m_Path + "/LuICOM.INI";
    std::ofstream(path, std::ios::binary) << "CmdDel=100\r\n";
    {
        WithoutFileOverride plainUser;
        // If the process can still read a file with mode 000, the test is skipped because there is
        // nothing to check.
        if (!MakeUnreadable(path))
            GTEST_SKIP() << "this process reads a file of mode 000 all the same";
        NewFrame();
        // The box comes from the start sequence, so the loop has to run. The 50 ms wait gives any
        // second box time to appear before the list is compared.
        ASSERT_TRUE(RunLoopUntil([&] { return !m_Boxes.empty(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(m_Boxes,
                  std::vector<std::string> {"LuICOM by Brenk|" + path
                                            + " cannot be read:\nPermission denied\nThe program runs on its "
                                              "default settings and will not save them over this file.|3"});
        EXPECT_EQ(CmdDel, 20);
        // Deleting the frame attempts the save, which must not write over the unreadable file.
        delete m_Frame.data();  // saves the settings
    }
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadBytes(path), "CmdDel=100\r\n");
}
