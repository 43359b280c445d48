// Behaviours of the Remote dialog, its windows and the Extended dialog as
// the user sees them on the bus, end to end over the simulated CI-V bus:
// the last state, the radio's own step, the squelch source, the Extended
// start-up reads, the RTTY settings, "Ask ALL", the confirmation popups, and
// which windows own the display and the list and keep the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "civsim.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/strings.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/core/smeter_table.h"
#include "radio/remote/extended_dlg.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/rem_win.h"
#include "radio/remote/remote_busy.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/small_dialogs.h"
#include "remote_bus.h"
#include "tests/support/gui_events.h"
#include "tests/support/modal_answer.h"

using namespace remotebus;

namespace {

using Frames = std::vector<Bytes>;

// Collects the texts of the timed message windows shown meanwhile.
class PopupWatch {
public:
    // Every 5 ms the constructor looks at the active message window and records each new one once.
    // m_Last is cleared while no window is active, so a later window at the same address counts
    // again. Being a poll, it can miss a window that lives less than one tick.
    PopupWatch()
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (ActiveMsgWin && ActiveMsgWin != m_Last) {
                m_Last = ActiveMsgWin;
                texts.push_back(ActiveMsgWin->Text().toStdString());
                if (onPopup)
                    onPopup(ActiveMsgWin);
            }
            if (!ActiveMsgWin)
                m_Last = nullptr;
        });
        m_Timer.start(5);
    }
    // Texts of the message windows in the order they were seen.
    std::vector<std::string> texts;
    // Called once for each new window, right after its text is recorded, while that window is
    // still the active one.
    std::function<void(CLuMsgWin*)> onPopup;

private:
    QTimer m_Timer;
    CLuMsgWin* m_Last = nullptr;
};

class RemoteBehaviour : public ::testing::Test {
protected:
    // Every blocking message box is answered with IDOK, so no handler stops on a box and each box
    // counts as confirmed.
    void SetUp() override
    {
        StartTest();
        SetMsgBoxHook([](const std::string&, const std::string&, int) { return static_cast<int>(IDOK); });
    }

    void TearDown() override { EndTest(); }

    // RadioSelection must be set before construction: OnInitDialog reads
    // RadioTable[RadioSelection] and puts the number in the title.
    REMOTE_Dlg* Open(int radio, QWidget* parent = nullptr)
    {
        RadioSelection = radio;
        TheRemoteDlg = new REMOTE_Dlg(parent);
        TheRemoteDlg->Create();
        TheRemoteDlg->show();
        // Lets the start-up asks (frequency/mode, then S-meter/squelch) get their replies.
        // ClearFrames then drops those asks, so each check sees only the frames of its own action.
        Pump(20);
        g_Bus->ClearFrames();
        return TheRemoteDlg;
    }
};

// ---------------------------------------------------------------------------

TEST_F(RemoteBehaviour, SetModeSavesTheLastStateEvenWhenCancelledAndSetLastTunesThereTwice)
{
    Open(2);
    // Radio 2 stands on 14.350 MHz USB, filter N.
    ASSERT_STREQ(CurFreqText, "  14.350,000");
    StrCopy(LastFreqText, "   7.000,000");
    LastMode = 4;
    LastFilter = 2;

    // Answers the mode dialog with Cancel. OnSetMode saves the last state before the dialog opens,
    // so LastFreqText, LastMode and LastFilter already hold radio 2's state.
    AnswerModal<MODEFILTER_Dlg>([](MODEFILTER_Dlg*) {}, false);
    TheRemoteDlg->OnSetMode();
    EXPECT_TRUE(g_Bus->Frames().empty());  // cancelled: nothing sent
    EXPECT_STREQ(LastFreqText, "  14.350,000");
    EXPECT_EQ(LastMode, 0);
    EXPECT_EQ(LastFilter, 1);

    // OK with AM wide: the last state is the one before the change.
    AnswerModal<MODEFILTER_Dlg>(
        [](MODEFILTER_Dlg* d) {
            d->m_Mode = 4;
            d->m_Filter = 2;
            d->DoDataExchange(false);
        },
        true);
    TheRemoteDlg->OnSetMode();
    // Only one frame goes out: the mode/filter command (0x06) with AM. LastMode stays 0 because
    // the save happened before the change.
    ASSERT_EQ(Cmds(kHw).size(), 1u);
    EXPECT_EQ(Cmds(kHw)[0][0], 0x06);
    EXPECT_EQ(Cmds(kHw)[0][1], 0x02);  // AM
    EXPECT_EQ(CurMode, 4);
    EXPECT_EQ(LastMode, 0);

    // Tune away, then Set Last twice: the same place twice, and the last
    // state stays where it was.
    g_Bus->TurnDial(kHw, 21000000);
    Pump(60);
    g_Bus->ClearFrames();
    // OnSetLast sends with SaveLast::No, so the Last values stay put and the second press sends
    // exactly the same two frames as the first.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        TheRemoteDlg->OnSetLast();
        EXPECT_EQ(Cmds(kHw), (Frames {SetFreqCmd(14350000), {0x06, 0x01, 0x02}}));  // USB narrow (HW code 02)
        EXPECT_STREQ(CurFreqText, "  14.350,000");
        EXPECT_EQ(CurMode, 0);
        EXPECT_EQ(CurFilter, 1);
        EXPECT_STREQ(LastFreqText, "  14.350,000");
        EXPECT_EQ(LastMode, 0);
        g_Bus->ClearFrames();
    }
    // The simulated radio itself, not just the display, ends on 14.350 MHz.
    EXPECT_EQ(g_Bus->Get(kHw).freqHz, 14350000u);
}

TEST_F(RemoteBehaviour, SetFStepHwSendsTheChosenLineAsTheRadiosStepCode)
{
    Open(2);
    const std::string shown = TheRemDisp->LineText(2);
    struct Case {
        int line;
        bool ok;
        Frames sent;
    };
    // The chosen line index goes out unchanged as the byte after 0x10. A cancelled dialog sends
    // nothing, even though a line was picked.
    const Case cases[] = {{0, true, {{0x10, 0x00}}}, {9, true, {{0x10, 0x09}}}, {4, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_Bus->ClearFrames();
        AnswerModal<FSTEP_RADIO_Dlg>(
            [&c](FSTEP_RADIO_Dlg* d) {
                d->m_StepIndex = c.line;
                d->DoDataExchange(false);
            },
            c.ok);
        TheRemoteDlg->OnSetFStepHW();
        EXPECT_EQ(Cmds(kHw), c.sent);
        if (c.ok) {
            EXPECT_EQ(g_Bus->Get(kHw).step, c.line);
        }
        Pump(20);
        EXPECT_EQ(TheRemDisp->LineText(2), shown);  // the software step is not touched
    }
}

TEST_F(RemoteBehaviour, AskSMeterSqlTakesTheSquelchFromTheRiLineWhenTheRecordSaysSo)
{
    struct Case {
        int sqlSh;
        Frames sent;
    };
    // With SQL_SH 0, the squelch is read by frame (0x15 0x01) before the S-meter (0x15 0x02). With
    // any other value it comes from the RI line, so only the S-meter frame is sent.
    const Case cases[] = {{0, {{0x15, 0x01}, {0x15, 0x02}}}, {1, {{0x15, 0x02}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlSh);
        RadioTable[2].SQL_SH = c.sqlSh;
        // The simulated squelch is open, so the frame read gives 1 while the RI line reads 0. The
        // two cases differ in the value read as well as in the frames sent.
        g_Bus->Update(kHw, [](civsim::Radio& r) { r.sqlOpen = 1; });
        Open(2);
        TheRemoteDlg->OnAskSMeterSql();
        EXPECT_EQ(Cmds(kHw), c.sent);
        // A pseudo-terminal has no RI line: it reads as off.
        EXPECT_EQ(SqlOpen, c.sqlSh == 0 ? 1 : 0);
        // Each case opens a fresh dialog, which reads SQL_SH at use. FlushDeletes runs the
        // dialog's deleteLater, so the next Open does not find the old one.
        TheRemoteDlg->OnOK();
        FlushDeletes();
    }
}

TEST_F(RemoteBehaviour, ExtendedStartUpReadsPbtOnlyOutsideFm)
{
    const Frames levels = {{0x14, 0x01}, {0x14, 0x02}, {0x14, 0x03}, {0x14, 0x0A},
                           {0x14, 0x0C}, {0x14, 0x06}, {0x14, 0x12}, {0x1A, 0x05, 0x01, 0x13}};
    struct Case {
        const char* name;
        int radio;
        uint8_t addr;
        bool pbtRead;
    };
    // Radio 0 (kDsp) starts in FM and radio 2 (kHw) in USB. In FM the start-up reads skip PBT, and
    // both bars keep their start value 128.
    const Case cases[] = {{"FM", 0, kDsp, false}, {"USB", 2, kHw, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Bus->Update(c.addr, [](civsim::Radio& r) {
            r.levels[0x07] = 90;  // PBT-H
            r.levels[0x08] = 60;  // PBT-L
        });
        Open(c.radio);
        TheRemoteDlg->OnExtended();
        ASSERT_NE(TheExtendedDlg, nullptr);
        Frames expected = levels;
        if (c.pbtRead) {
            expected.push_back({0x14, 0x08});  // PBT-L, then PBT-H
            expected.push_back({0x14, 0x07});
        }
        EXPECT_EQ(Cmds(c.addr), expected);
        EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::PbtLBar)->value(), c.pbtRead ? 60 : 128);
        EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::PbtHBar)->value(), c.pbtRead ? 90 : 128);

        // Ask ALL reads all ten levels in its own order, PBT in every mode.
        g_Bus->ClearFrames();
        // Ask ALL reads PBT whatever the mode. After it the bars show the simulated 60 and 90 in
        // both cases.
        TheExtendedDlg->OnAskAll();
        Frames all = levels;
        all.push_back({0x14, 0x08});
        all.push_back({0x14, 0x07});
        EXPECT_EQ(Cmds(c.addr), all);
        EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::PbtLBar)->value(), 60);
        EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::PbtHBar)->value(), 90);
        TheRemoteDlg->OnOK();
        FlushDeletes();
    }
}

TEST_F(RemoteBehaviour, RttySettingsAreReadFirstAndSentOnlyOnOk)
{
    // The five settings are read each time the RTTY dialog opens, before it is shown.
    const Frames reads = {{0x1A, 0x05, 0x00, 0x10},
                          {0x1A, 0x05, 0x00, 0x11},
                          {0x1A, 0x05, 0x00, 0x12},
                          {0x1A, 0x05, 0x01, 0x07},
                          {0x1A, 0x05, 0x00, 0x09}};
    Open(2);
    TheRemoteDlg->OnExtended();
    ASSERT_NE(TheExtendedDlg, nullptr);

    g_Bus->ClearFrames();
    AnswerModal<RTTY_Dlg>(
        [](RTTY_Dlg* d) {
            d->m_Mark = 0;
            d->DoDataExchange(false);
        },
        false);
    TheExtendedDlg->OnRtty();
    EXPECT_EQ(Cmds(kHw), reads);  // cancelled: nothing after the reads

    g_Bus->ClearFrames();
    AnswerModal<RTTY_Dlg>(
        [](RTTY_Dlg* d) {
            d->m_Mark = 1;
            d->m_Shift = 2;
            d->m_Keying = 1;
            d->m_NewLine = 1;
            d->m_TwinPeak = 1;
            d->DoDataExchange(false);
        },
        true);
    TheExtendedDlg->OnRtty();
    // On OK each setting is written back in the same order as its read, with the chosen value
    // appended as one byte.
    Frames sent = reads;
    for (const Bytes& set : Frames {{0x1A, 0x05, 0x00, 0x10, 0x01},
                                    {0x1A, 0x05, 0x00, 0x11, 0x02},
                                    {0x1A, 0x05, 0x00, 0x12, 0x01},
                                    {0x1A, 0x05, 0x01, 0x07, 0x01},
                                    {0x1A, 0x05, 0x00, 0x09, 0x01}})
        sent.push_back(set);
    EXPECT_EQ(Cmds(kHw), sent);
}

TEST_F(RemoteBehaviour, DataOkPopupsOnlyWithConfirmation)
{
    struct Case {
        int confirmation;
        uint8_t reply;
        std::vector<std::string> shown;
    };
    // With ConfirmationOn 0, neither reply brings up a popup. With 1, 0xFB shows "Data OK" and
    // 0xFA shows "Data NOT OK".
    const Case cases[] = {
        {0, 0xFB, {}},
        {0, 0xFA, {}},
        {1, 0xFB, {"Data OK"}},
        {1, 0xFA, {"Data NOT OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirmation << " " << int(c.reply));
        // The Remote dialog's poll timer takes the frame (interval mode).
        ConfirmationOn = c.confirmation;
        // Set before Open: OnInitDialog starts the poll timer only in interval mode, and without
        // the timer nothing would read the frame.
        COM_Poll_Mode = 1;
        Open(2);
        PopupWatch watch;
        // A frame the radio at kHw sends by itself, not in answer to any command. Pump(500) gives
        // the poll timer time to take it.
        g_Bus->SendRaw({0xFE, 0xFE, 0xE0, kHw, c.reply, 0xFD});
        Pump(500);
        EXPECT_EQ(watch.texts, c.shown);
        TheRemoteDlg->OnOK();
        FlushDeletes();
    }
}

TEST_F(RemoteBehaviour, DisplayAndListWindowsAreOwnedByTheMainWindow)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(400, 300);
    main.show();
    // The Remote dialog gets main as its parent. RemDisp is created on the dialog's
    // parentWidget(), which makes main the display's owner.
    SetMainWindow(&main);
    Open(2, &main);
    ASSERT_NE(TheRemDisp, nullptr);
    EXPECT_EQ(TheRemDisp->parentWidget(), &main);
    EXPECT_TRUE(TheRemDisp->isWindow());
    ASSERT_NE(TheRemDisp->windowHandle(), nullptr);
    EXPECT_EQ(TheRemDisp->windowHandle()->transientParent(), main.windowHandle());
    // A plain Qt::Window carries no owner to the window manager (X11 sets
    // WM_TRANSIENT_FOR only for dialog-type windows).
    EXPECT_EQ(TheRemDisp->windowType(), Qt::Dialog);

    const std::string fre = g_Dir + "/OWN.FRE";
    std::ofstream(fre, std::ios::binary) << " 145.500,000 FM\r\n";
    // The hook returns the path of the one-line memory file, so OnSwMemory opens no real file box.
    SetRemoteFileDialogHook([fre] { return fre; });
    TheRemoteDlg->OnSwMemory();
    ASSERT_NE(TheRemWin, nullptr);
    EXPECT_EQ(TheRemWin->parentWidget(), &main);
    EXPECT_TRUE(TheRemWin->isWindow());
    ASSERT_NE(TheRemWin->windowHandle(), nullptr);
    EXPECT_EQ(TheRemWin->windowHandle()->transientParent(), main.windowHandle());
    EXPECT_EQ(TheRemWin->windowType(), Qt::Dialog);

    // The Remote dialog still ends both.
    QPointer<RemDisp> disp(TheRemDisp);
    QPointer<RemWin> win(TheRemWin);
    TheRemoteDlg->OnOK();
    FlushDeletes();
    EXPECT_TRUE(disp.isNull());
    EXPECT_TRUE(win.isNull());
}

TEST_F(RemoteBehaviour, TimedPopupLeavesTheKeyboardWithTheExtendedDialog)
{
    Open(2);
    TheRemoteDlg->OnExtended();
    ASSERT_NE(TheExtendedDlg, nullptr);
    TheExtendedDlg->activateWindow();
    Pump(20);
    QWindow* typing = QGuiApplication::focusWindow();
    ASSERT_EQ(typing, TheExtendedDlg->windowHandle());

    // With the radio off, the ATT press gets no reply, and its time-out shows the timed error
    // popup.
    g_Bus->SetPower(kHw, false);
    PopupWatch watch;
    QWindow* focusDuringPopup = nullptr;
    // Set false only when the popup has both WA_ShowWithoutActivating and
    // WindowDoesNotAcceptFocus. Either flag alone could let it take the keyboard.
    bool activating = true;
    watch.onPopup = [&](CLuMsgWin* w) {
        focusDuringPopup = QGuiApplication::focusWindow();
        activating
            = !w->testAttribute(Qt::WA_ShowWithoutActivating) || !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    };
    TheExtendedDlg->Button(ExtendedCtl::Att)->click();  // ATT: no reply, the time-out popup
    ASSERT_EQ(watch.texts, std::vector<std::string> {"ERROR: Radio OFF/NOT equipped with this function"});
    EXPECT_FALSE(activating);
    // The focus window seen while the popup is shown is still the Extended dialog that had it
    // before the press.
    EXPECT_EQ(focusDuringPopup, typing);
}

}  // namespace
