// The Remote dialog, its display, commands, list and Extended dialog, end to
// end over the simulated CI-V bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "civsim.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/notice.h"
#include "common/stdio_file.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/line_store.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/core/smeter_table.h"
#include "radio/remote/extended_dlg.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/rem_win.h"
#include "radio/remote/remote_busy.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/input_dlg.h"
#include "radio/shell/main_frame.h"
#include "radio/shell/small_dialogs.h"
#include "radio/shell/small_dialogs_ids.h"
#include "remote_bus.h"
#include "tests/support/gui_events.h"
#include "tests/support/level_bar_keys.h"
#include "tests/support/modal_answer.h"

using namespace remotebus;

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 3000)
{
    for (int waited = 0; waited < ms; waited += 5) {
        if (done())
            return true;
        Pump(5);
    }
    return done();
}

void SetFreq(FreqHz hz)
{
    CurFreqHz = hz;
    HzToFreqText(CurFreqText, static_cast<uint64_t>(hz));
}

// Records the timed notices while it lives: shown as before, or (as each
// would hold the test a second) only recorded.
class NoticeLog {
public:
    enum class Show { Yes, No };
    explicit NoticeLog(Show show = Show::No)
    {
        m_Old = SetNoticeSink([this, show](const char* caption, const char* text, int ms, const NoticeRect& rect) {
            texts.emplace_back(text);
            if (show == Show::Yes && m_Old)
                m_Old(caption, text, ms, rect);
        });
    }
    ~NoticeLog() { SetNoticeSink(m_Old); }
    std::vector<std::string> texts;

private:
    NoticeSink m_Old;
};

void AnswerInput(const char* text, bool ok = true)
{
    std::string t = text;
    AnswerModal<INPUTDlg>([t](INPUTDlg* d) { d->Edit()->setText(QString::fromLatin1(t.c_str())); }, ok);
}

class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartTest();
        m_Boxes.clear();
        SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
            m_Boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        g_Bus->Update(kHw, [](civsim::Radio& r) {
            r.levels[0x0A] = 100;
            r.smeter = 55;
        });
    }

    void TearDown() override { EndTest(); }

    // Opens the dialog as the main frame does and waits for its start-up.
    REMOTE_Dlg* Open(int radio)
    {
        RadioSelection = radio;
        TheRemoteDlg = new REMOTE_Dlg(nullptr);
        TheRemoteDlg->Create();
        TheRemoteDlg->show();
        Pump(20);
        return TheRemoteDlg;
    }

    // Writes the lines as a frequency file (CR LF), opens it with
    // SW-Memory and returns the list window.
    RemWin* OpenList(const char* name, const std::vector<std::string>& lines)
    {
        const std::string path = g_Dir + "/" + name;
        {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& l : lines)
                out << l << "\r\n";
        }
        SetRemoteFileDialogHook([path] { return path; });
        TheRemoteDlg->Button(RemoteCtl::SwMemory)->click();
        Pump(20);
        return TheRemWin;
    }
    // A click on line n of the list, with the frames and boxes of before
    // forgotten.
    void Pick(RemWin* win, int n)
    {
        g_Bus->ClearFrames();
        m_Boxes.clear();
        Click(win->viewport(), Qt::LeftButton, QPoint(5, n * win->m_LineHeight + 1));
        Pump(30);
    }

    std::vector<std::string> m_Boxes;
};

// ---------------------------------------------------------------------------

struct StartCase {
    int radio;
    uint8_t addr;
    const char* freq;
    int filter;
    const char* line1;
};

TEST_F(RemoteTest, StartUpAsksTheRadioAndExitSavesTheState)
{
    const StartCase cases[] = {
        {0, kDsp, " 145.350,000", 2, " Mode: FM     Fi: W    SQL: C    S-Meter: -"},
        {2, kHw, "  14.350,000", 1, " Mode: USB    Fi: N    SQL: C    S-Meter: S2"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.radio);
        g_Bus->ClearFrames();
        REMOTE_Dlg* dlg = Open(c.radio);
        EXPECT_EQ(Cmds(c.addr), (std::vector<Bytes> {{0x03}, {0x04}, {0x15, 0x01}, {0x15, 0x02}}));
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("REMOTE (RADIO %1)").arg(c.radio + 1));
        EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(RemoteOpen, 1);
        EXPECT_NE(PollTimerId, 0u);
        EXPECT_TRUE(IcomPort.IsOpen());
        EXPECT_STREQ(CurFreqText, c.freq);
        EXPECT_EQ(CurFilter, c.filter);
        ASSERT_NE(TheRemDisp, nullptr);
        EXPECT_EQ(PollTarget, TheRemDisp);
        Pump(30);
        EXPECT_STREQ(TheRemDisp->LineText(1), c.line1);
        EXPECT_STREQ(TheRemDisp->LineText(2), " Fla:  145.350,000  Fs:     .025,000  Fo:     .600,000");
        EXPECT_STREQ(TheRemDisp->LineText(3), " Ant:1  Att:-  PAMP:-  NB:-  NR:-  ANF:-");
        EXPECT_EQ(std::string(DigitCache, 12), c.freq);
        if (c.radio == 2) {
            Shot(dlg, "remote_dialog.png");
            Shot(TheRemDisp, "remote_display.png");
        }

        QPointer<REMOTE_Dlg> guard(dlg);
        QPointer<RemDisp> disp(TheRemDisp);
        dlg->OnOK();
        FlushDeletes();
        EXPECT_TRUE(guard.isNull());
        EXPECT_TRUE(disp.isNull());
        EXPECT_EQ(TheRemoteDlg, nullptr);
        EXPECT_EQ(TheRemDisp, nullptr);
        EXPECT_EQ(PollTarget, nullptr);
        EXPECT_EQ(RemoteOpen, 0);
        EXPECT_EQ(PollTimerId, 0u);
        EXPECT_FALSE(IcomPort.IsOpen());
        EXPECT_STREQ(RadioTable[c.radio].RE_F, c.freq);
        EXPECT_EQ(RadioTable[c.radio].RE_FI, c.filter);
    }
}

TEST_F(RemoteTest, ContinuousModeRunsNoTimer)
{
    COM_Poll_Mode = 0;
    Open(2);
    EXPECT_EQ(PollTimerId, 0u);
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x03}, {0x04}, {0x15, 0x01}, {0x15, 0x02}}));
    TheRemoteDlg->OnOK();
    FlushDeletes();
    EXPECT_EQ(RemoteOpen, 0);
}

TEST_F(RemoteTest, TimedSMeterReadingNeedsAnIntervalOfTenMs)
{
    SQLSM_Cont = 1;
    COM_Poll_Interval = 5;
    Open(2);
    g_Bus->ClearFrames();
    Pump(800);  // more than 101 ticks of 5 ms
    EXPECT_TRUE(Cmds().empty());
    TheRemoteDlg->OnOK();
    FlushDeletes();

    COM_Poll_Interval = 10;
    Open(2);
    g_Bus->ClearFrames();
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.smeter = 190; });
    EXPECT_TRUE(WaitUntil([] { return g_Bus->Frames().size() >= 2; }, 8000));
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x15, 0x01}, {0x15, 0x02}}));
    EXPECT_TRUE(WaitUntil([] { return std::strcmp(SMeterTextBuf, "S9") == 0; }));
}

TEST_F(RemoteTest, SoftwareStepSendsTheRadioStepCodeAndOffsetSendsNothing)
{
    Open(2);
    struct Case {
        const char* typed;
        bool ok;
        const char* step;
        int code;
    };
    const Case cases[] = {
        {".005", true, "    .005,000", 3},
        {".03", true, "    .030,000", 2},
        {"1", false, "    .030,000", -1},
        {"", true, "    .030,000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_Bus->ClearFrames();
        std::string t = c.typed;
        AnswerModal<FSTEP_SW_Dlg>(
            [t](FSTEP_SW_Dlg* d) {
                d->findChild<QComboBox*>(QStringLiteral("ctl%1").arg(IDC_FSTEP_SW_COMBO))
                    ->setEditText(QString::fromLatin1(t.c_str()));
            },
            c.ok);
        TheRemoteDlg->OnSetFStepSW();
        EXPECT_STREQ(StepText, c.step);
        if (c.code >= 0)
            EXPECT_EQ(Cmds(), std::vector<Bytes> {Bytes({0x10, static_cast<uint8_t>(c.code)})});
        else
            EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
    }
    g_Bus->ClearFrames();
    AnswerModal<FOFFSET_Dlg>([](FOFFSET_Dlg* d) {
        d->findChild<QComboBox*>(QStringLiteral("ctl%1").arg(IDC_FOFFSET_COMBO))->setEditText(QStringLiteral("7.6"));
    });
    TheRemoteDlg->OnSetFOffset();
    EXPECT_STREQ(OffsetText, "   7.600,000");
    EXPECT_EQ(OffsetHz, 7600000);
    EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(2), " Fla:  145.350,000  Fs:     .030,000  Fo:    7.600,000");
}

TEST_F(RemoteTest, SetFrequencyInsideAndOutsideTheRange)
{
    Open(2);
    struct Case {
        const char* typed;
        bool ok;
        int64_t sent;
    };
    const Case cases[] = {
        {"145.5", true, 145500000}, {"470", true, 470000000}, {".03", true, 30000}, {"470.000,001", true, -1},
        {".029,999", true, -1},     {"abc", true, -1},        {"7.05", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char before[16];
        std::memcpy(before, CurFreqText, sizeof before);
        char lastBefore[16];
        std::memcpy(lastBefore, LastFreqText, sizeof lastBefore);
        g_Bus->ClearFrames();
        AnswerInput(c.typed, c.ok);
        TheRemoteDlg->OnSetFreq();
        if (c.sent >= 0) {
            EXPECT_EQ(Cmds(), std::vector<Bytes> {SetFreqCmd(static_cast<uint64_t>(c.sent))});
            EXPECT_EQ(CurFreqHz, c.sent);
            EXPECT_STREQ(LastFreqText, before);
            EXPECT_EQ(std::string(DigitCache, 12), std::string(CurFreqText, 12));
            EXPECT_EQ(g_Bus->Get(kHw).freqHz, static_cast<uint64_t>(c.sent));
        } else {
            EXPECT_FALSE(g_Bus->WaitFrames(1, 100));
            EXPECT_STREQ(CurFreqText, before);
            EXPECT_STREQ(LastFreqText, lastBefore);
        }
    }
}

TEST_F(RemoteTest, TransceiveFrameRepaintsTheChangedDigits)
{
    Open(2);
    g_Bus->TurnDial(kHw, 145350000);
    ASSERT_TRUE(WaitUntil([] { return CurFreqHz == 145350000; }));
    Pump(50);
    TheRemDisp->ResetPaintCounts();
    g_Bus->TurnDial(kHw, 145360000);
    ASSERT_TRUE(WaitUntil([] { return TheRemDisp->CellPaintCount(6) > 0; }));
    Pump(50);
    EXPECT_STREQ(CurFreqText, " 145.360,000");
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_EQ(TheRemDisp->CellPaintCount(cell) > 0, cell == 6) << "cell " << cell;

    // A mode frame from the radio redraws status line 1.
    g_Bus->TurnMode(kHw, 0x05, 0x02);
    EXPECT_TRUE(WaitUntil([] { return std::string(TheRemDisp->LineText(1)).rfind(" Mode: FM     Fi: N", 0) == 0; }));

    // A full repaint (as when the window is uncovered) draws every cell.
    TheRemDisp->ResetPaintCounts();
    TheRemDisp->repaint();
    for (int cell : {0, 3, 5, 11})
        EXPECT_GT(TheRemDisp->CellPaintCount(cell), 0);
}

TEST_F(RemoteTest, TuningOnTheDigitCellsAndThePlusMinusSign)
{
    Open(2);
    RemDisp* disp = TheRemDisp;
    enum Act { L, R, WUp, WDown, KeyPress };
    struct Case {
        const char* name;
        int64_t start;
        bool shift, ctrl;
        Act act;
        int x;         // or the key
        int64_t sent;  // -1: nothing is sent
    };
    const int y = 50;
    const Case cases[] = {
        {"left on 1 kHz", 145350000, false, false, L, 300, 145349000},
        {"right on 100 kHz", 145350000, false, false, R, 220, 145450000},
        {"wheel up on 10 Hz", 145350000, false, false, WUp, 420, 145350010},
        {"left on the point", 145350000, false, false, L, 180, 145350000},
        {"left on a border", 145350000, false, false, L, 200, 145350000},
        {"left on 1 GHz below 1000 MHz", 145350000, false, false, L, 20, -1},
        {"wheel down on 1 GHz", 145350000, false, false, WDown, 20, -1},
        {"right on plus-minus", 145350000, false, false, R, 500, 145375000},
        {"left on plus-minus", 145350000, false, false, L, 500, 145325000},
        {"left exactly at 480", 145350000, false, false, L, 480, 145350000},
        {"ctrl left at 480", 145350000, false, true, L, 480, 144750000},
        {"ctrl right on plus-minus", 145350000, false, true, R, 500, 145950000},
        {"shift left on 10 kHz", 145350000, true, false, L, 260, 145300000},
        {"shift left on MHz", 145350000, true, false, L, 100, -1},
        {"shift left on plus-minus", 145350000, true, false, L, 500, -1},
        {"shift ctrl left on plus-minus", 145350000, true, true, L, 500, -1},
        {"shift right", 145350000, true, false, R, 260, -1},
        {"shift wheel", 145350000, true, false, WUp, 260, -1},
        {"shift left below the range", 40000, true, false, L, 260, -1},
        {"right past the top", 469950000, false, false, R, 220, -1},
        {"right onto the top", 469900000, false, false, R, 220, 470000000},
        {"key up", 145350000, false, false, KeyPress, Qt::Key_Up, 145375000},
        {"key down", 145350000, false, false, KeyPress, Qt::Key_Down, 145325000},
        {"page up", 145350000, false, false, KeyPress, Qt::Key_PageUp, 145950000},
        {"page down", 145350000, false, false, KeyPress, Qt::Key_PageDown, 144750000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFreq(c.start);
        g_Bus->ClearFrames();
        if (c.shift)
            Key(disp, Qt::Key_Shift);
        if (c.ctrl)
            Key(disp, Qt::Key_Control);
        switch (c.act) {
        case L: Click(disp, Qt::LeftButton, QPoint(c.x, y)); break;
        case R: Click(disp, Qt::RightButton, QPoint(c.x, y)); break;
        case WUp: Wheel(disp, QPoint(c.x, y), 120); break;
        case WDown: Wheel(disp, QPoint(c.x, y), -120); break;
        case KeyPress: Key(disp, c.x); break;
        }
        if (c.shift)
            Key(disp, Qt::Key_Shift, false);
        if (c.ctrl)
            Key(disp, Qt::Key_Control, false);
        EXPECT_EQ(disp->m_Shift, 0);
        EXPECT_EQ(disp->m_Ctrl, 0);
        if (c.sent >= 0) {
            EXPECT_EQ(Cmds(), std::vector<Bytes> {SetFreqCmd(static_cast<uint64_t>(c.sent))});
            EXPECT_EQ(CurFreqHz, c.sent);
        } else {
            EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
            EXPECT_EQ(CurFreqHz, c.start);
        }
    }
    // Shift and Ctrl on "±" do nothing, also with an F-offset of a few hertz.
    SetFreq(145350000);
    OffsetHz = 10;
    g_Bus->ClearFrames();
    Key(disp, Qt::Key_Shift);
    Key(disp, Qt::Key_Control);
    Click(disp, Qt::LeftButton, QPoint(500, y));
    Key(disp, Qt::Key_Control, false);
    Key(disp, Qt::Key_Shift, false);
    EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
    EXPECT_EQ(CurFreqHz, 145350000);
    OffsetHz = 600000;

    // Steps above 4294.967 MHz do not wrap: an F-step of 5000 MHz.
    FmaxHz = 9999999999LL;
    StepHz = 5000000000LL;
    SetFreq(145350000);
    g_Bus->ClearFrames();
    Key(disp, Qt::Key_Up);
    EXPECT_EQ(CurFreqHz, 5145350000LL);
    EXPECT_EQ(Cmds(), std::vector<Bytes> {SetFreqCmd(5145350000ULL)});
    Key(disp, Qt::Key_Down);
    EXPECT_EQ(CurFreqHz, 145350000);
    StepHz = 25000;
    FmaxHz = 470000000;

    // A step saves the last state; the status lines follow.
    SetFreq(145350000);
    Click(disp, Qt::RightButton, QPoint(300, y));
    EXPECT_STREQ(LastFreqText, " 145.350,000");
    Pump(20);
    EXPECT_STREQ(disp->LineText(2), " Fla:  145.350,000  Fs:     .025,000  Fo:     .600,000");
    // Clicks on the status lines do nothing.
    g_Bus->ClearFrames();
    Click(disp, Qt::LeftButton, QPoint(300, 100));
    EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
}

TEST_F(RemoteTest, VfoButtonsAlternate)
{
    Open(2);
    g_Bus->ClearFrames();
    for (int i = 0; i < 3; ++i)
        TheRemoteDlg->Button(RemoteCtl::SetVfoAB)->click();
    TheRemoteDlg->Button(RemoteCtl::SetVfoMem)->click();
    TheRemoteDlg->Button(RemoteCtl::SetVfoMem)->click();
    // Each confirmed VFO switch reads the frequency and mode of the VFO now in use.
    EXPECT_EQ(
        Cmds(),
        (std::vector<Bytes> {
            {0x07, 0x01}, {0x03}, {0x04}, {0x07, 0x00}, {0x03}, {0x04}, {0x07, 0x01}, {0x03}, {0x04}, {0x08}, {0x07}}));
    EXPECT_EQ(g_Bus->Get(kHw).vfoB, 1);
}

// Ask F/Mode shows what the radio answered on the digits and on the mode
// line, which Log writes.
TEST_F(RemoteTest, AskFreqModeRedrawsTheDigitsAndTheModeLine)
{
    Open(2);
    ASSERT_NE(TheRemDisp, nullptr);
    // Tuned and switched to CW at the radio without a transceive frame.
    g_Bus->Update(kHw, [](civsim::Radio& r) {
        r.freqHz = 14200000;
        r.modeByte = 0x03;
    });
    g_Bus->ClearFrames();
    TheRemoteDlg->Button(RemoteCtl::AskFreqMode)->click();
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x03}, {0x04}}));
    EXPECT_EQ(std::string(DigitCache, 12), "  14.200,000");
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: CW     Fi: -    SQL: C    S-Meter: S2");
}

// Once the radio has confirmed a VFO switch, the display shows the VFO it
// works on now; a switch refused or not confirmed reads nothing.
TEST_F(RemoteTest, AConfirmedVfoSwitchShowsTheNowActiveVfo)
{
    struct Case {
        const char* name;
        std::function<void(civsim::Radio&)> radio;  // the answer to the switch
        bool confirmed;
    };
    const Case cases[] = {
        {"confirmed", [](civsim::Radio&) {}, true},
        {"refused", [](civsim::Radio& r) { r.unknownCommands.insert(0x07); }, false},
        {"unanswered", [](civsim::Radio& r) { r.droppedAnswers.insert(r.framesHeard + 1); }, false},
    };
    const char* const usbLine = " Mode: USB    Fi: N    SQL: C    S-Meter: S2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartTest();
        g_Bus->Update(kHw, [](civsim::Radio& r) {
            r.freqHz = 14074000;
            r.vfoB = 0;
            r.memMode = 0;
            r.unknownCommands.clear();
            r.vfos[1] = {14074500, 0x03, 0x02};  // VFO B: CW
        });
        Open(2);
        ASSERT_NE(TheRemDisp, nullptr);
        Pump(30);
        ASSERT_STREQ(TheRemDisp->LineText(1), usbLine);
        g_Bus->Update(kHw, c.radio);
        g_Bus->ClearFrames();
        TheRemoteDlg->Button(RemoteCtl::SetVfoAB)->click();
        if (c.confirmed) {
            EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x07, 0x01}, {0x03}, {0x04}}));
            EXPECT_EQ(std::string(DigitCache, 12), "  14.074,500");
            EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: CW     Fi: -    SQL: C    S-Meter: S2");
            // And back to VFO A.
            g_Bus->ClearFrames();
            TheRemoteDlg->Button(RemoteCtl::SetVfoAB)->click();
            EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x07, 0x00}, {0x03}, {0x04}}));
            EXPECT_EQ(std::string(DigitCache, 12), "  14.074,000");
            EXPECT_STREQ(TheRemDisp->LineText(1), usbLine);
        } else {
            EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x07, 0x01}}));
            EXPECT_EQ(std::string(DigitCache, 12), "  14.074,000");
            EXPECT_STREQ(TheRemDisp->LineText(1), usbLine);
        }
        TheRemoteDlg->OnOK();
        FlushDeletes();
    }
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.unknownCommands.clear(); });
}

TEST_F(RemoteTest, TuneClampsThePowerAndRestoresModeAndPower)
{
    Open(2);
    struct Case {
        const char* typed;
        int power;
        Bytes level;
    };
    const Case cases[] = {{"300", 255, {0x02, 0x55}}, {"-5", 0, {0x00, 0x00}}, {"53", 53, {0x00, 0x53}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_Bus->ClearFrames();
        m_Boxes.clear();
        AnswerInput(c.typed);
        TheRemoteDlg->OnTune();
        EXPECT_EQ(Radio_TUNE_PWR, c.power);
        Bytes setPower {0x1A, 0x05, 0x00, 0x01};
        setPower.insert(setPower.end(), c.level.begin(), c.level.end());
        // USB with the narrow SSB code 02; FM narrow is code 02 as well.
        EXPECT_EQ(Cmds(),
                  (std::vector<Bytes> {{0x04},
                                       {0x14, 0x0A},
                                       {0x06, 0x05, 0x02},
                                       setPower,
                                       {0x06, 0x01, 0x02},
                                       {0x1A, 0x05, 0x00, 0x01, 0x01, 0x00}}));
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0], "Push PTT to transmit + tune\nPress Enter to return to original TX-PWR + Mode");
        EXPECT_EQ(g_Bus->Get(kHw).modeByte, 0x01);
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x0A], 100);
    }
    // Cancel: the two reads, nothing set.
    g_Bus->ClearFrames();
    AnswerInput("10", false);
    TheRemoteDlg->OnTune();
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x04}, {0x14, 0x0A}}));
    EXPECT_EQ(Radio_TUNE_PWR, 53);
}

TEST_F(RemoteTest, LogCreatesThenAppendsTheLogbook)
{
    Open(2);
    unlink("LuICOM.LOG");
    SetFreq(145500000);

    std::strcpy(CurModeName, "FM    ");
    CurMode = 2;
    AnswerInput("Test");
    TheRemoteDlg->OnLog();
    AnswerInput("Second");
    TheRemoteDlg->OnLog();
    AnswerInput("Cancelled", false);
    TheRemoteDlg->OnLog();
    std::ifstream in("LuICOM.LOG", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(),
              " 145.500,000 FM     >SF=.025;>OF=.6;>FI=N;>ATT=0;Test\r\n"
              " 145.500,000 FM     >SF=.025;>OF=.6;>FI=N;>ATT=0;Second\r\n");
}

// A logbook on a full disk: the line lands whole or not at all, and a line
// that did not land is told; after that the next one starts a line of its own.
TEST_F(RemoteTest, LogOnAFullDiskAddsNoPartOfALine)
{
    Open(2);
    SetFreq(145500000);
    std::strcpy(CurModeName, "FM    ");
    CurMode = 2;
    const std::string old(4032 - 2, 'x');
    {
        std::ofstream("LuICOM.LOG", std::ios::binary) << old << "\r\n";
    }
    SetWriteFault(64);  // the 4,096th byte fills the disk
    AnswerInput("FULLDISK-REMARK-29-CHARACTERS");
    TheRemoteDlg->OnLog();
    SetWriteFault(-1);
    auto log = [] {
        std::ifstream in("LuICOM.LOG", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    EXPECT_EQ(log(), old + "\r\n");
    EXPECT_EQ(m_Boxes,
              std::vector<std::string> {"Write ERROR: " + QDir::currentPath().toStdString()
                                        + "/LuICOM.LOG\nNo space left on device\nNothing was added; the "
                                          "file is as it was."});
    AnswerInput("Test");
    TheRemoteDlg->OnLog();
    EXPECT_EQ(log(), old + "\r\n 145.500,000 FM     >SF=.025;>OF=.6;>FI=N;>ATT=0;Test\r\n");
    EXPECT_EQ(m_Boxes.size(), 1u);
    unlink("LuICOM.LOG");
}

TEST_F(RemoteTest, PickedListLineSendsItsFramesInOrder)
{
    Open(2);
    std::string path = g_Dir + "/PICK.FRE";
    std::ofstream(path, std::ios::binary) << "; repeaters\r\n 145.500,000 FM     >DUP=-;>SF=.012,5;\r\n";
    SetRemoteFileDialogHook([path] { return path; });
    TheRemoteDlg->Button(RemoteCtl::SwMemory)->click();
    ASSERT_NE(TheRemWin, nullptr);
    RemWin* win = TheRemWin;
    Pump(20);

    g_Bus->ClearFrames();
    auto clickLine = [win](int n) {
        Click(win->viewport(), Qt::LeftButton, QPoint(5, n * win->m_LineHeight + 1));
        Pump(30);
    };
    clickLine(0);  // the comment
    EXPECT_FALSE(g_Bus->WaitFrames(1, 50));
    clickLine(1);
    EXPECT_EQ(
        Cmds(),
        (std::vector<Bytes> {
            SetFreqCmd(145500000), {0x11, 0x00}, {0x0F, 0x11}, {0x16, 0x02, 0x00}, {0x06, 0x05, 0x02}, {0x10, 0x06}}));
    EXPECT_STREQ(CurFreqText, " 145.500,000");
    EXPECT_STREQ(StepText, "    .012,500");
    EXPECT_EQ(Dup, 1);
    EXPECT_EQ(CurMode, 2);
    EXPECT_STREQ(TheRemDisp->LineText(2), " Fla:   14.350,000  Fs:     .012,500  Fo:     .600,000");

    // A second SW-Memory while the list is open opens nothing; after the
    // list closed, a pick posted earlier does nothing.
    TheRemoteDlg->OnSwMemory();
    EXPECT_EQ(TheRemWin, win);
    win->close();
    EXPECT_EQ(TheRemWin, nullptr);
    g_Bus->ClearFrames();
    QCoreApplication::postEvent(TheRemoteDlg, new QEvent(UM_LIST_PICK));
    Pump(30);
    EXPECT_FALSE(g_Bus->WaitFrames(1, 50));
}

// A picked line's ">PAMP=" and ">ATT=" go into their frames as they stand,
// so a value outside the radio's steps (253 is FD, 254 FE) would end or
// restart the frame, and one that is no whole number or is cut off before
// its ';' would send a guess: such a line is not used, as a memory file's is
// not, and a box says why.
TEST_F(RemoteTest, APickedLineWithANumberTagOutOfRangeOrNoNumberSendsNothing)
{
    Open(2);  // attenuator 0..3
    const std::string kPamp = "ERROR\n\nLine NOT used: >PAMP= must be 0, 1 or 2";
    const std::string kAtt = "ERROR\n\nLine NOT used: >ATT= must be 0, 1, 2 or 3";
    const struct {
        const char* line;
        const std::string& box;
    } rows[] = {
        {" 145.500,000 FM    >PAMP=253;", kPamp},      {" 145.500,000 FM    >PAMP=254;", kPamp},
        {" 145.500,000 FM    >PAMP=-3;", kPamp},       {" 145.500,000 FM    >PAMP=3;", kPamp},
        {" 145.500,000 FM    >PAMP=on;", kPamp},       {" 145.500,000 FM    >PAMP=4294967297;", kPamp},  // not 1
        {" 145.500,000 FM    >DUP=+;>PAMP=1", kPamp},                                                    // cut off
        {" 145.500,000 FM    >ATT=4;", kAtt},          {" 145.500,000 FM    >ATT=x;", kAtt},
        {" 145.500,000 FM    >TXT=Club;>ATT=1", kAtt},
    };
    std::vector<std::string> lines {" 145.500,000 FM    >ATT=1;>PAMP=2;"};
    for (const auto& r : rows)
        lines.emplace_back(r.line);
    RemWin* win = OpenList("PAMP.FRE", lines);
    ASSERT_NE(win, nullptr);
    Pick(win, 0);
    ASSERT_GE(Cmds().size(), 4u);
    EXPECT_EQ(Cmds()[1], (Bytes {0x11, 0x10}));
    EXPECT_EQ(Cmds()[3], (Bytes {0x16, 0x02, 0x02}));
    EXPECT_EQ(Att, 1);
    EXPECT_EQ(Preamp, 2);
    EXPECT_TRUE(m_Boxes.empty());
    for (int n = 1; n <= static_cast<int>(std::size(rows)); ++n) {
        SCOPED_TRACE(rows[n - 1].line);
        Pick(win, n);
        EXPECT_FALSE(g_Bus->WaitFrames(1, 50));
        EXPECT_EQ(Att, 1);  // as the line before left them
        EXPECT_EQ(Preamp, 2);
        EXPECT_EQ(m_Boxes, std::vector<std::string> {rows[n - 1].box});
    }
    win->close();
}

// A picked line whose frequency or mode column holds a text that is no
// value would send a guess (the fallback frequency, AM): it sends nothing,
// and a box names the line. A blank mode column is AM.
TEST_F(RemoteTest, APickedLineWhoseFrequencyOrModeIsNoValueSendsNothing)
{
    Open(2);
    const char* const kNoMode = "is no Mode (columns 13-18: USB, LSB, FM, FMW, AM, CW, RTTY, CW-R, RTTY-R or SKI)";
    const struct {
        const char* line;
        std::string box;  // empty: the line is used
    } rows[] = {
        {"  145.500,000 FM    >TXT=SHIFTED;",
         std::string("ERROR\n\nLine NOT used: \" FM\" ") + kNoMode + "\n\n  145.500,000 FM    >TXT=SHIFTED;"},
        {" 145.600,000 XYZ   >TXT=NOMODE;",
         std::string("ERROR\n\nLine NOT used: \"XYZ\" ") + kNoMode + "\n\n 145.600,000 XYZ   >TXT=NOMODE;"},
        {"  14.07x,000 USB   >TXT=NOFREQ;",
         "ERROR\n\nLine NOT used: \"  14.07x,000\" is no Frequency (columns 0-11)\n\n  14.07x,000 USB   >TXT=NOFREQ;"},
        {" 145.800,000", ""},
    };
    std::vector<std::string> lines;
    for (const auto& r : rows)
        lines.emplace_back(r.line);
    RemWin* win = OpenList("GUESS.FRE", lines);
    ASSERT_NE(win, nullptr);
    for (int n = 0; n < static_cast<int>(std::size(rows)); ++n) {
        SCOPED_TRACE(rows[n].line);
        const std::string before(CurFreqText);
        const int modeBefore = CurMode;
        Pick(win, n);
        if (rows[n].box.empty()) {
            ASSERT_GE(Cmds().size(), 5u);
            EXPECT_EQ(Cmds()[0], SetFreqCmd(145800000));
            EXPECT_EQ(Cmds()[4], (Bytes {0x06, 0x02, 0x02}));  // AM, the record's AM code for "-"
            EXPECT_EQ(CurMode, 4);
            EXPECT_TRUE(m_Boxes.empty());
        } else {
            EXPECT_FALSE(g_Bus->WaitFrames(1, 50));
            EXPECT_EQ(m_Boxes, std::vector<std::string> {rows[n].box});
            EXPECT_EQ(std::string(CurFreqText), before);
            EXPECT_EQ(CurMode, modeBefore);
        }
    }
    win->close();
}

// Set Mode keeps the last state before its dialog: "Fla:" shows it at once,
// also when the dialog is cancelled, so F6 goes where the screen says.
TEST_F(RemoteTest, SetModeShowsTheLastStateItSavedOnLineTwo)
{
    Open(2);
    AnswerInput("145.5");
    TheRemoteDlg->OnSetFreq();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(2), " Fla:   14.350,000  Fs:     .025,000  Fo:     .600,000");
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        AnswerModal<MODEFILTER_Dlg>(
            [](MODEFILTER_Dlg* d) {
                d->m_Mode = 2;
                d->m_Filter = 0;
                d->DoDataExchange(false);
            },
            ok);
        TheRemoteDlg->OnSetMode();
        Pump(20);
        EXPECT_STREQ(TheRemDisp->LineText(2), " Fla:  145.500,000  Fs:     .025,000  Fo:     .600,000");
    }
    g_Bus->ClearFrames();
    TheRemoteDlg->OnSetLast();
    ASSERT_FALSE(Cmds().empty());
    EXPECT_EQ(Cmds()[0], SetFreqCmd(145500000));
}

// The S-meter field shows a reading only from an answer: opened with the
// radio off it shows "-" (not the reading of the dialog's last opening),
// and so after a read the radio did not answer or that was not sent.
TEST_F(RemoteTest, TheSMeterShowsOnlyAReadingTheRadioSent)
{
    NoticeLog notices;
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.smeter = 190; });
    Open(2);
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: C    S-Meter: S9");
    TheRemoteDlg->OnOK();
    FlushDeletes();
    ASSERT_EQ(TheRemoteDlg, nullptr);

    g_Bus->SetPower(kHw, false);
    Open(2);
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: -    S-Meter: -");
    Shot(TheRemDisp, "remote_display_radio_off.png");

    // Back on: the reading shows; a read left unanswered shows "-" again,
    // and one not sent (the radio gone) too.
    g_Bus->SetPower(kHw, true);
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: C    S-Meter: S9");
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.droppedAnswers.insert(r.framesHeard + 2); });
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: C    S-Meter: -");
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: C    S-Meter: S9");
    // Off: the squelch read goes unanswered, then the radio counts as gone
    // and the S-meter read is not sent.
    g_Bus->SetPower(kHw, false);
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_TRUE(IcomPort.StepLost());
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: -    S-Meter: -");
}

// With the handshake holding the output (DTR/DSR on a line without DSR, as
// a pseudo-terminal is), the Remote dialog's start stops at its first frame:
// one box, not one per ask, and the window answers while the write waits.
TEST_F(RemoteTest, AHeldLineGivesOneBoxAtTheStartAndTheWindowAnswers)
{
    COM_PROT = 1;  // DTR/DSR
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    testing::internal::CaptureStderr();
    QElapsedTimer clock;
    clock.start();
    Open(2);
    const qint64 ms = clock.elapsed();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].rfind("WRITE(1)", 0), 0u) << m_Boxes[0];
    EXPECT_NE(m_Boxes[0].find("output held: DSR is off"), std::string::npos) << m_Boxes[0];
    EXPECT_TRUE(g_Bus->Frames().empty());
    EXPECT_GE(ms, 1900);
    EXPECT_LT(ms, 6000);              // not one wait per ask
    EXPECT_GE(ticks, 1900 / 50 / 2);  // the timer ran during the wait
}

TEST_F(RemoteTest, ExtendedNeutralWaitsForEveryReply)
{
    Open(2);
    ConfirmationOn = 1;
    AfLevel = 77;
    g_Bus->Update(kHw, [](civsim::Radio& r) {
        r.levels[0x01] = 77;
        r.levels[0x06] = 5;
    });
    g_Bus->ClearFrames();
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    EXPECT_EQ(TheExtendedDlg->windowTitle(), QStringLiteral("EXTENDED FUNCTIONS (RADIO 3)"));
    EXPECT_EQ(Cmds(),
              (std::vector<Bytes> {{0x14, 0x01},
                                   {0x14, 0x02},
                                   {0x14, 0x03},
                                   {0x14, 0x0A},
                                   {0x14, 0x0C},
                                   {0x14, 0x06},
                                   {0x14, 0x12},
                                   {0x1A, 0x05, 0x01, 0x13},
                                   {0x14, 0x08},
                                   {0x14, 0x07}}));
    EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::AfBar)->value(), 77);
    EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::NrLevelBar)->value(), 5);
    TheRemoteDlg->OnExtended();  // already open: nothing
    Shot(TheExtendedDlg, "remote_extended.png");

    g_Bus->ClearFrames();
    TheExtendedDlg->OnNeutral();
    EXPECT_EQ(Cmds(),
              (std::vector<Bytes> {{0x11, 0x00},
                                   {0x16, 0x02, 0x00},
                                   {0x16, 0x41, 0x00},
                                   {0x0F, 0x10},
                                   {0x16, 0x22, 0x00},
                                   {0x14, 0x12, 0x01, 0x28},
                                   {0x1A, 0x05, 0x01, 0x13, 0x01, 0x28},
                                   {0x16, 0x40, 0x00},
                                   {0x14, 0x06, 0x00, 0x72},
                                   {0x14, 0x08, 0x01, 0x28},
                                   {0x14, 0x07, 0x01, 0x28},
                                   {0x1A, 0x05, 0x00, 0x10, 0x02},
                                   {0x1A, 0x05, 0x00, 0x11, 0x00},
                                   {0x1A, 0x05, 0x00, 0x12, 0x00},
                                   {0x1A, 0x05, 0x01, 0x07, 0x00},
                                   {0x1A, 0x05, 0x00, 0x09, 0x00}}));
    // Every FB was taken by its own wait: nothing is left for the poller.
    ASSERT_TRUE(g_Bus->WaitIdle(1000));
    int leftOver = 0;
    for (int r; (r = IcomPort.ReceiveFrame()) != RK_NOTHING;)
        if (r == RK_FB)
            ++leftOver;
    EXPECT_EQ(leftOver, 0);
    EXPECT_EQ(AfLevel, 77);
    EXPECT_EQ(NrLevel, 72);
    EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::NrLevelBar)->value(), 72);
    EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::NbLevelBar)->value(), 128);

    // A shaft click left of the thumb lowers AF by 10 and sends it.
    g_Bus->ClearFrames();
    TheExtendedDlg->Bar(ExtendedCtl::AfBar)->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(AfLevel, 67);
    EXPECT_EQ(TheExtendedDlg->Bar(ExtendedCtl::AfBar)->value(), 67);
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x14, 0x01, 0x00, 0x67}}));
    // ATT steps 1, 2, 3, 0.
    g_Bus->ClearFrames();
    for (int i = 0; i < 4; ++i)
        TheExtendedDlg->Button(ExtendedCtl::Att)->click();
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x11, 0x10}, {0x11, 0x20}, {0x11, 0x30}, {0x11, 0x00}}));
    EXPECT_EQ(Att, 0);

    QPointer<EXTENDED_Dlg> ext(TheExtendedDlg);
    TheExtendedDlg->Button(ExtendedCtl::Exit)->click();
    FlushDeletes();
    EXPECT_TRUE(ext.isNull());
    EXPECT_EQ(TheExtendedDlg, nullptr);
}

// The radio at address 70 has two attenuator steps: the ATT button cycles
// 0, 1, 0, and a stored index without a frame (2 from a list line) sends
// nothing, waits for nothing and shows no notice.
// The command bytes of setting AF to a level.
Bytes SetAf(int level)
{
    Bytes b {0x14, 0x01};
    for (uint8_t x : LevelBcd(level))
        b.push_back(x);
    return b;
}

bool Resyncing() { return IcomPort.Resyncing(); }
bool Exchanging() { return IcomPort.Resyncing() || ExchangeBusy.Busy(); }

// After a press and release on a bar: the release sent, every handler
// returned, every answer on the bus.
void SettleBar(const std::shared_ptr<bool>& released)
{
    EXPECT_TRUE(WaitUntil([&released] { return *released && RemoteHandlerDepth == 0; }, 10000));
    EXPECT_TRUE(g_Bus->WaitIdle(5000));
    Pump(100);
    EXPECT_TRUE(WaitUntil([] { return RemoteHandlerDepth == 0; }, 5000));
}

// Each key of the bar sends the level it gives, then once more at the end of
// the action (its release comes during the step's command delay); a radio
// that answers at once needs no read in between.
TEST_F(RemoteTest, ExtendedBarKeysStepAsOnAHorizontalScrollBar)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    QScrollBar* af = TheExtendedDlg->Bar(ExtendedCtl::AfBar);
    for (const BarKeyCase& c : kBarKeyCases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << std::dec << " from " << c.start);
        af->setValue(c.start);
        g_Bus->ClearFrames();
        SettleBar(TypeKey(af, c.key, 5, Resyncing));
        EXPECT_EQ(Cmds(), (std::vector<Bytes> {SetAf(c.want), SetAf(c.want)}));
        EXPECT_EQ(af->value(), c.want);
        EXPECT_EQ(AfLevel, c.want);
    }
}

// A click on a bar's arrow is one step, and a radio that answers at once
// hears the level and its resend alone. With a radio that answers 300 ms
// late (after the reply wait) the step's exchange takes more than a second
// (resync, reply wait, notice) and user input is held back in it: here the
// click's release comes only once the exchange is over, and the bar's repeat
// must not take the button for held meanwhile.
TEST_F(RemoteTest, OneClickOnABarsArrowIsOneStepHoweverLateTheRadio)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    QScrollBar* af = TheExtendedDlg->Bar(ExtendedCtl::AfBar);
    af->setValue(100);
    g_Bus->ClearFrames();
    SettleBar(ClickRightArrow(af, 5, Resyncing));
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {SetAf(101), SetAf(101)}));

    g_Bus->SetReplyDelay(kHw, 300);
    for (int want = 102; want <= 104; ++want) {
        SCOPED_TRACE(want);
        g_Bus->ClearFrames();
        SettleBar(ClickRightArrow(af, 80, Exchanging));
        EXPECT_EQ(af->value(), want);
        EXPECT_EQ(AfLevel, want);
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], want);
        for (const Bytes& cmd : Cmds()) {
            if (cmd.size() == 4 && cmd[0] == 0x14) {
                EXPECT_EQ(cmd, SetAf(want));
            }
        }
    }
    g_Bus->SetReplyDelay(kHw, 2);
}

// A drag of a bar's thumb whose moves come faster than the steps' exchanges,
// let go right after the last move: what comes inside a step's command delay
// (the moves, the release that sends the thumb's place) waits for its end,
// so a radio that answers at once hears levels only, never the read that
// brings it back in step, and bar, state and radio end at the same level.
TEST_F(RemoteTest, ADragFasterThanTheRadioNeedsNoResync)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    QScrollBar* af = TheExtendedDlg->Bar(ExtendedCtl::AfBar);
    af->setValue(0);
    Pump(20);
    g_Bus->ClearFrames();
    // The thumb at 0 lies just right of the left arrow.
    const int y = af->height() / 2;
    const QPoint at(af->height() + 2, y);
    auto send = [af](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), af->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(af, &e);
    };
    // Each move and the release on a timer of its own, so that one may come
    // inside the handler of another, as the window system's events do.
    auto released = std::make_shared<bool>(false);
    const int kMoves = 10;
    for (int i = 1; i <= kMoves + 1; ++i) {
        QTimer::singleShot(i <= kMoves ? 3 * i : 3 * kMoves + 1, af, [=] {
            const QPoint p(at.x() + 2 * std::min(i, kMoves), y);
            if (i <= kMoves) {
                send(QEvent::MouseMove, p, Qt::LeftButton);
            } else {
                *released = true;
                send(QEvent::MouseButtonRelease, p, Qt::NoButton);
            }
        });
    }
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    SettleBar(released);
    const std::vector<Bytes> cmds = Cmds();
    ASSERT_GE(cmds.size(), 2u);
    for (const Bytes& cmd : cmds)
        EXPECT_EQ(cmd[0], 0x14) << "a frame other than a level: " << int(cmd[0]);
    EXPECT_GT(af->value(), 0);
    EXPECT_EQ(AfLevel, af->value());
    EXPECT_EQ(cmds.back(), SetAf(af->value()));
    EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], af->value());
    EXPECT_FALSE(IcomPort.OutOfStep());
}

// One event of the wheel on a bar, with its angleDelta.
struct WheelTurn {
    QPoint angle;
    bool inverted;
};

struct BarWheelCase {
    const char* what;
    std::vector<WheelTurn> turns;
    std::vector<int> levels;  // the levels sent, in order
};

// The wheel on a bar as on the frequency display's digits: up raises, one
// step a notch, each with its exchange, then the resend of the final level
// as after a click; parts of a notch add up, and the event never reaches
// the dialog.
TEST_F(RemoteTest, TheWheelOnABarIsOneStepANotchUpRaising)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    QScrollBar* af = TheExtendedDlg->Bar(ExtendedCtl::AfBar);
    const QPoint mid = af->rect().center();
    const QPoint up(0, 120), down(0, -120);
    const BarWheelCase cases[] = {
        {"one notch up", {{up, false}}, {13, 13}},
        {"one notch down", {{down, false}}, {11, 11}},
        {"two notches in one event", {{QPoint(0, 240), false}}, {13, 14, 14}},
        {"a notch in four parts",
         {{QPoint(0, 30), false}, {QPoint(0, 30), false}, {QPoint(0, 30), false}, {QPoint(0, 30), false}},
         {13, 13}},
        {"part of a notch up, then a notch down", {{QPoint(0, 90), false}, {down, false}}, {11, 11}},
        {"natural scrolling up", {{up, true}}, {11, 11}},
        {"tilt right", {{QPoint(-120, 0), false}}, {13, 13}},
        {"tilt left", {{QPoint(120, 0), false}}, {11, 11}},
    };
    for (const BarWheelCase& c : cases) {
        SCOPED_TRACE(c.what);
        af->setValue(12);
        g_Bus->ClearFrames();
        for (const WheelTurn& t : c.turns)
            EXPECT_TRUE(Wheel(af, mid, t.angle, t.inverted));
        SettleBar(std::make_shared<bool>(true));
        std::vector<Bytes> want;
        for (int level : c.levels)
            want.push_back(SetAf(level));
        EXPECT_EQ(Cmds(), want);
        EXPECT_EQ(af->value(), c.levels.back());
        EXPECT_EQ(AfLevel, c.levels.back());
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], c.levels.back());
    }
}

// Notches of the wheel that come while a step's exchange is under way (in
// its command delay, or in the resync and reply waits of a late radio) wait
// for its end and are then each one step; those that queued up behind a
// step end in one resend after the last of them, and a notch inside the
// resend waits for it. A radio that answers at once hears levels only.
TEST_F(RemoteTest, WheelNotchesThatComeDuringAStepWaitAndAreEachOneStep)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    QScrollBar* af = TheExtendedDlg->Bar(ExtendedCtl::AfBar);
    const QPoint mid = af->rect().center();

    using When = std::function<bool()>;
    const When inADelay = [] { return ExchangeBusy.Started() > 0; };
    // The first step's frame and the resend's are out: the resend's delay.
    const When inTheResend = [] { return ExchangeBusy.Started() > 0 && g_Bus->Frames().size() == 2; };
    struct Case {
        const char* what;
        int replyDelayMs;
        std::vector<When> notchesWhen;  // the notches after the first one
        std::vector<int> levels;        // the levels sent, when the radio answers at once
    };
    QElapsedTimer sinceFirst;
    const Case cases[] = {
        {"two notches in the step's delay", 2, {inADelay, inADelay}, {13, 14, 15, 15}},
        {"a notch in the resend's delay", 2, {inTheResend}, {13, 13, 14, 14}},
        {"a radio 300 ms late", 300, {inADelay, inADelay, [&sinceFirst] { return sinceFirst.elapsed() >= 400; }}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        af->setValue(12);
        g_Bus->SetReplyDelay(kHw, c.replyDelayMs);
        g_Bus->ClearFrames();
        // Each notch from a timer that looks every millisecond, inside the
        // waits of the steps, as the window system's events come.
        auto left = std::make_shared<size_t>(c.notchesWhen.size());
        auto done = std::make_shared<bool>(false);
        auto* look = new QTimer(af);
        look->setInterval(1);
        size_t next = 0;
        QObject::connect(look, &QTimer::timeout, af, [&, look, left, done] {
            while (next < c.notchesWhen.size() && c.notchesWhen[next]()) {
                ++next;
                EXPECT_TRUE(Wheel(af, mid, QPoint(0, 120)));
                --*left;
            }
            if (*left == 0) {
                look->stop();
                look->deleteLater();
                *done = true;
            }
        });
        look->start();
        sinceFirst.start();
        EXPECT_TRUE(Wheel(af, mid, QPoint(0, 120)));
        SettleBar(done);
        if (!*done)
            delete look;  // a notch that never came: the case has failed
        const int want = 12 + 1 + static_cast<int>(c.notchesWhen.size());
        EXPECT_EQ(af->value(), want);
        EXPECT_EQ(AfLevel, want);
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], want);
        const std::vector<Bytes> cmds = Cmds();
        if (!c.levels.empty()) {
            std::vector<Bytes> sent;
            for (int level : c.levels)
                sent.push_back(SetAf(level));
            EXPECT_EQ(cmds, sent);
        } else {
            // The late radio's resyncs aside, the levels climb one a notch.
            int last = 12;
            for (const Bytes& cmd : cmds) {
                if (cmd.size() == 4 && cmd[0] == 0x14 && cmd[1] == 0x01) {
                    const int level = cmd[2] * 100 + (cmd[3] >> 4) * 10 + (cmd[3] & 0x0F);
                    EXPECT_TRUE(level == last || level == last + 1) << level << " after " << last;
                    last = level;
                }
            }
            EXPECT_EQ(last, want);
        }
    }
    g_Bus->SetReplyDelay(kHw, 2);
}

// The bar that has the keyboard shows it: its edge in the palette's
// Highlight colour all round, the rest of it as the style draws it; the
// other bars show no highlight at all. The keyboard on the AF bar, then Tab
// takes it to the RF bar below.
TEST_F(RemoteTest, TheBarWithTheKeyboardShowsAFrame)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    EXTENDED_Dlg* dlg = TheExtendedDlg;
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    QScrollBar* af = dlg->Bar(ExtendedCtl::AfBar);
    QScrollBar* rf = dlg->Bar(ExtendedCtl::RfBar);
    const QList<QScrollBar*> bars = dlg->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 10);

    // The pixels of a rectangle's edge (or of all of it) in the colour, and
    // how many there are.
    struct Count {
        int hits = 0;
        int all = 0;
    };
    auto count = [](const QImage& img, QRect r, QRgb c, bool edgeOnly) {
        Count n;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                if (edgeOnly && y != r.top() && y != r.bottom() && x != r.left() && x != r.right())
                    continue;
                ++n.all;
                if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF))
                    ++n.hits;
            }
        return n;
    };
    struct Step {
        const char* what;
        std::function<void()> move;
        QScrollBar* focused;
        const char* shot;
    };
    const Step steps[] = {
        {"the keyboard on AF", [af] { af->setFocus(Qt::OtherFocusReason); }, af, "remote_extended_focus.png"},
        {"Tab", [] { Key(QApplication::focusWidget(), Qt::Key_Tab); }, rf, "remote_extended_focus_tab.png"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.move();
        Pump(20);
        ASSERT_TRUE(s.focused->hasFocus());
        const QImage img = dlg->grab().toImage();
        Shot(dlg, s.shot);
        for (QScrollBar* bar : bars) {
            SCOPED_TRACE(bar->objectName().toStdString());
            const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
            const QRect r = bar->geometry();
            const Count edge = count(img, r, highlight, true);
            const Count inside = count(img, r.adjusted(3, 3, -3, -3), highlight, false);
            EXPECT_EQ(inside.hits, 0) << "the highlight covers the bar";
            if (bar == s.focused) {
                EXPECT_EQ(edge.hits, edge.all);
            } else {
                EXPECT_EQ(edge.hits, 0);
            }
        }
    }
}

TEST_F(RemoteTest, AttCycleOfTheRadioAtSeventy)
{
    Open(0);
    TheRemoteDlg->OnExtended();
    ASSERT_NE(TheExtendedDlg, nullptr);
    std::vector<std::string> notices;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ActiveMsgWin && (notices.empty() || notices.back() != ActiveMsgWin->Text().toStdString()))
            notices.push_back(ActiveMsgWin->Text().toStdString());
    });
    watch.start(5);
    g_Bus->ClearFrames();
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        TheExtendedDlg->Button(ExtendedCtl::Att)->click();
        seen.push_back(Att);
    }
    EXPECT_EQ(seen, (std::vector<int> {1, 0, 1}));
    EXPECT_EQ(Cmds(kDsp), (std::vector<Bytes> {{0x11, 0x12}, {0x11, 0x00}, {0x11, 0x12}}));

    g_Bus->ClearFrames();
    EXPECT_EQ(RadioOps::SetSwitch(RadioOps::Switch::Att, 2), RadioOps::OpResult::NotSent);
    EXPECT_EQ(Att, 2);
    TheExtendedDlg->Button(ExtendedCtl::Att)->click();  // from outside the cycle back to 0
    EXPECT_EQ(Att, 0);
    EXPECT_EQ(Cmds(kDsp), (std::vector<Bytes> {{0x11, 0x00}}));
    Pump(20);
    watch.stop();
    EXPECT_TRUE(notices.empty()) << notices.front();
}

TEST_F(RemoteTest, ExitWhileAHandlerWaitsClosesAfterIt)
{
    Open(2);
    std::string path = g_Dir + "/X.FRE";
    std::ofstream(path, std::ios::binary) << " 145.500,000 FM\r\n";
    SetRemoteFileDialogHook([path] { return path; });
    TheRemoteDlg->OnSwMemory();
    TheRemoteDlg->OnExtended();
    QPointer<REMOTE_Dlg> dlg(TheRemoteDlg);
    QPointer<RemDisp> disp(TheRemDisp);
    QPointer<RemWin> win(TheRemWin);
    QPointer<EXTENDED_Dlg> ext(TheExtendedDlg);
    ASSERT_TRUE(dlg && disp && win && ext);

    // Closing the display and Esc change nothing while the dialog is open.
    disp->close();
    Key(dlg, Qt::Key_Escape);
    Pump(10);
    EXPECT_TRUE(disp->isVisible());
    EXPECT_TRUE(dlg->isVisible());

    // The radio goes silent: the VFO command waits in the pump (command delay
    // and the time-out notice); Esc and E&XIT come in meanwhile.
    g_Bus->SetPower(kHw, false);
    bool seenWhileWaiting = false;
    QTimer::singleShot(60, [&] {
        Key(dlg, Qt::Key_Escape);
        ext->Button(ExtendedCtl::Exit)->click();
        dlg->Button(RemoteCtl::Exit)->click();
        seenWhileWaiting = dlg && disp && ext && dlg->ClosePending() && dlg->isVisible() && RemoteOpen == 1;
    });
    dlg->Button(RemoteCtl::SetVfoAB)->click();
    EXPECT_TRUE(seenWhileWaiting);
    FlushDeletes();
    Pump(20);
    FlushDeletes();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_TRUE(disp.isNull());
    EXPECT_TRUE(win.isNull());
    EXPECT_TRUE(ext.isNull());
    EXPECT_EQ(TheRemoteDlg, nullptr);
    EXPECT_EQ(TheRemWin, nullptr);
    EXPECT_EQ(TheExtendedDlg, nullptr);
    EXPECT_EQ(RemoteOpen, 0);
    EXPECT_EQ(LineStore.Count(), 0u);
    EXPECT_FALSE(IcomPort.IsOpen());
}

// E&XIT of the Extended dialog pressed while one of its own buttons waits for
// a silent radio: the Extended dialog goes once that handler has returned;
// the Remote dialog stays open and opens a new one.
TEST_F(RemoteTest, ExtendedExitWhileItsHandlerWaitsClosesOnlyTheExtendedDialog)
{
    Open(2);
    TheRemoteDlg->OnExtended();
    QPointer<REMOTE_Dlg> dlg(TheRemoteDlg);
    QPointer<EXTENDED_Dlg> ext(TheExtendedDlg);
    ASSERT_TRUE(dlg && ext);

    g_Bus->SetPower(kHw, false);
    bool pendingWhileWaiting = false;
    QTimer::singleShot(60, [&] {
        ext->Button(ExtendedCtl::Exit)->click();
        pendingWhileWaiting = ext && ext->ClosePending() && ext->isVisible();
    });
    ext->Button(ExtendedCtl::Att)->click();
    EXPECT_TRUE(pendingWhileWaiting);
    FlushDeletes();
    Pump(20);
    FlushDeletes();
    EXPECT_TRUE(ext.isNull());
    EXPECT_EQ(TheExtendedDlg, nullptr);
    ASSERT_FALSE(dlg.isNull());
    EXPECT_FALSE(dlg->ClosePending());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(RemoteOpen, 1);

    g_Bus->SetPower(kHw, true);
    dlg->Button(RemoteCtl::Extended)->click();
    EXPECT_NE(TheExtendedDlg, nullptr);
}

// A radio that answers every frame 300 ms late, after the reply limit: no
// late answer is shown as the current value. Ask F/Mode (F2), then Up in
// the display at some moment while the asks wait: afterwards the display
// shows the frequency the radio has.
TEST_F(RemoteTest, ALateRadiosAnswersAreNeverShownAsTheCurrentValue)
{
    Open(2);
    RemDisp* disp = TheRemDisp;
    ASSERT_NE(disp, nullptr);
    for (int upAfterMs : {100, 600, 1300}) {
        SCOPED_TRACE(upAfterMs);
        g_Bus->SetReplyDelay(kHw, 2);
        ASSERT_EQ(RadioOps::SetFrequencyHz(14350000, RadioOps::SaveLast::No), RadioOps::OpResult::Ok);
        ASSERT_TRUE(g_Bus->WaitIdle(3000));
        g_Bus->SetReplyDelay(kHw, 300);
        // The key as the user's: it waits while the link resyncs, as user
        // input does then.
        QTimer up;
        up.setSingleShot(true);
        QObject::connect(&up, &QTimer::timeout, disp, [&up, disp] {
            if (IcomPort.Resyncing())
                up.start(5);
            else
                Key(disp, Qt::Key_Up);
        });
        up.start(upAfterMs);
        TheRemoteDlg->Button(RemoteCtl::AskFreqMode)->click();
        EXPECT_TRUE(WaitUntil([&up] { return !up.isActive(); }, 5000));
        ASSERT_TRUE(g_Bus->WaitIdle(3000));
        Pump(400);
        const uint64_t radio = g_Bus->Get(kHw).freqHz;
        EXPECT_EQ(radio, 14375000u);
        EXPECT_EQ(CurFreqHz, static_cast<FreqHz>(radio));
        EXPECT_TRUE(WaitUntil([] { return std::string(DigitCache, 12) == "  14.375,000"; }))
            << std::string(DigitCache, 12);
    }
    g_Bus->SetReplyDelay(kHw, 2);
}

// A radio that answers nothing, not even the read that brings it back in
// step, counts as gone: one press of Ask ALL sends its first read and that
// probe, nothing more. The next press tries again with a read of another
// kind; once the radio answers it, the press goes through.
TEST_F(RemoteTest, ARadioGoneCostsOnePressOneResync)
{
    Open(2);
    TheRemoteDlg->Button(RemoteCtl::Extended)->click();
    ASSERT_NE(TheExtendedDlg, nullptr);
    g_Bus->SetPower(kHw, false);
    g_Bus->ClearFrames();
    TheExtendedDlg->Button(ExtendedCtl::AskAll)->click();
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x14, 0x01}, {0x03}}));
    EXPECT_TRUE(IcomPort.StepLost());
    g_Bus->ClearFrames();
    TheExtendedDlg->Button(ExtendedCtl::AskAll)->click();
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x04}}));

    g_Bus->SetPower(kHw, true);
    g_Bus->ClearFrames();
    TheExtendedDlg->Button(ExtendedCtl::AskAll)->click();
    const std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 11u);
    EXPECT_EQ(cmds[0], (Bytes {0x15, 0x02}));
    EXPECT_EQ(cmds[1], (Bytes {0x14, 0x01}));
    EXPECT_FALSE(IcomPort.StepLost());
    EXPECT_FALSE(IcomPort.OutOfStep());
}

// A radio that does not answer is told of once per press: the time-out of
// the first ask, not again by the resync of the next one that finds it gone.
TEST_F(RemoteTest, ARadioOffIsToldOnceWhenTheDialogOpens)
{
    g_Bus->SetPower(kHw, false);
    NoticeLog notices(NoticeLog::Show::Yes);
    Open(2);
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x03}, {0x04}}));  // the ask, then the resync's probe
    EXPECT_EQ(notices.texts, std::vector<std::string> {"ERROR: Radio OFF/NOT equipped with this function"});
    EXPECT_TRUE(IcomPort.StepLost());
    EXPECT_EQ(RemoteOpen, 1);
}

TEST_F(RemoteTest, RadioSwitchedOffWhileOpen)
{
    Open(2);
    g_Bus->SetPower(kHw, false);
    std::string seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ActiveMsgWin && seen.empty())
            seen = ActiveMsgWin->Text().toStdString();
    });
    watch.start(10);
    {
        NoticeLog notices(NoticeLog::Show::Yes);
        TheRemoteDlg->OnAskFreqMode();
        EXPECT_EQ(notices.texts.size(), 1u);
    }
    watch.stop();
    EXPECT_EQ(seen, "ERROR: Radio OFF/NOT equipped with this function");
    EXPECT_STREQ(CurFreqText, "  14.350,000");
    EXPECT_EQ(RemoteOpen, 1);

    g_Bus->SetPower(kHw, true);
    g_Bus->TurnDial(kHw, 7050000);
    EXPECT_TRUE(WaitUntil([] { return std::string(DigitCache, 12) == "   7.050,000"; }));
}

// A switch whose set the radio refuses (FA) or leaves unanswered keeps the
// state it had: the notice is shown, line 3 shows what the radio last
// confirmed, and the next press sends the first step again.
TEST_F(RemoteTest, ASwitchTheRadioRefusesOrLeavesUnansweredKeepsItsState)
{
    Open(2);
    TheRemoteDlg->OnExtended();
    ASSERT_NE(TheExtendedDlg, nullptr);
    RemDisp* disp = TheRemDisp;
    NoticeLog notices;
    const char* const kAllOff = " Ant:1  Att:-  PAMP:-  NB:-  NR:-  ANF:-";
    struct Case {
        int button;
        Bytes first;  // the frame of the step from the start state
        int32_t* field;
        int32_t confirmed;  // the field once the radio took that step
        const char* line3;  // line 3 then
    };
    const Case cases[] = {
        {ExtendedCtl::Ant, {0x12, 0x01}, &Ant, 1, " Ant:2  Att:-  PAMP:-  NB:-  NR:-  ANF:-"},
        {ExtendedCtl::Att, {0x11, 0x10}, &Att, 1, " Ant:1  Att:1  PAMP:-  NB:-  NR:-  ANF:-"},
        {ExtendedCtl::Preamp, {0x16, 0x02, 0x01}, &Preamp, 1, " Ant:1  Att:-  PAMP:1  NB:-  NR:-  ANF:-"},
        {ExtendedCtl::SimDup, {0x0F, 0x11}, &Dup, 1, kAllOff},
        {ExtendedCtl::Agc, {0x16, 0x12, 0x03}, &Agc, 3, kAllOff},
        {ExtendedCtl::Anf, {0x16, 0x41, 0x01}, &AnfOn, 1, " Ant:1  Att:-  PAMP:-  NB:-  NR:-  ANF:+"},
        {ExtendedCtl::Nb, {0x16, 0x22, 0x01}, &NbOn, 1, " Ant:1  Att:-  PAMP:-  NB:+  NR:-  ANF:-"},
        {ExtendedCtl::Nr, {0x16, 0x40, 0x01}, &NrOn, 1, " Ant:1  Att:-  PAMP:-  NB:-  NR:+  ANF:-"},
    };
    for (const Case& c : cases) {
        for (bool refused : {true, false}) {
            SCOPED_TRACE(testing::Message() << "button " << c.button << (refused ? " refused" : " unanswered"));
            const int32_t start = *c.field;
            const uint8_t cmd = c.first[0];
            g_Bus->Update(kHw, [refused, cmd](civsim::Radio& r) {
                if (refused)
                    r.unknownCommands.insert(cmd);
                else
                    r.droppedAnswers.insert(r.framesHeard + 1);
            });
            g_Bus->ClearFrames();
            notices.texts.clear();
            TheExtendedDlg->Button(c.button)->click();
            EXPECT_EQ(Cmds(), std::vector<Bytes> {c.first});
            EXPECT_EQ(notices.texts, std::vector<std::string> {CivMsgRadioOff});
            EXPECT_EQ(*c.field, start);
            Pump(20);
            EXPECT_STREQ(disp->LineText(3), kAllOff);

            // The radio takes it now: the same step once more (after the
            // read that brings the link back in step where no answer came).
            g_Bus->Update(kHw, [](civsim::Radio& r) { r.unknownCommands.clear(); });
            g_Bus->ClearFrames();
            TheExtendedDlg->Button(c.button)->click();
            const std::vector<Bytes> cmds = Cmds();
            ASSERT_EQ(cmds.size(), refused ? 1u : 2u);
            EXPECT_EQ(cmds.back(), c.first);
            EXPECT_EQ(*c.field, c.confirmed);
            Pump(20);
            EXPECT_STREQ(disp->LineText(3), c.line3);
            *c.field = start;
            disp->DrawStatusLines(1, 1, 1);
        }
    }
}

// The squelch state is shown only as the radio told it: " SQL: -" where the
// read of 15 01 got no answer, at the start-up and later.
TEST_F(RemoteTest, AnUnansweredSquelchReadIsShownAsUnknown)
{
    NoticeLog notices;
    // The start-up asks 03, 04, 15 01, 15 02: the third goes unanswered.
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.droppedAnswers.insert(r.framesHeard + 3); });
    Open(2);
    Pump(30);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: -    S-Meter: S2");
    EXPECT_EQ(notices.texts, std::vector<std::string> {CivMsgRadioOff});

    g_Bus->Update(kHw, [](civsim::Radio& r) { r.sqlOpen = 1; });
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: O    S-Meter: S2");

    g_Bus->Update(kHw, [](civsim::Radio& r) { r.droppedAnswers.insert(r.framesHeard + 1); });
    TheRemoteDlg->Button(RemoteCtl::AskSMeterSql)->click();
    Pump(20);
    EXPECT_STREQ(TheRemDisp->LineText(1), " Mode: USB    Fi: N    SQL: -    S-Meter: S2");
}

// A step whose frame is never sent (the radio counted gone) changes nothing:
// the display keeps the frequency and the last state; once the radio is back,
// the next Up tunes one step from the radio's frequency.
TEST_F(RemoteTest, UpWithTheRadioGoneChangesNothing)
{
    Open(2);
    RemDisp* disp = TheRemDisp;
    NoticeLog notices;
    Pump(30);
    const std::string line2 = disp->LineText(2);
    g_Bus->SetPower(kHw, false);
    TheRemoteDlg->Button(RemoteCtl::AskFreqMode)->click();  // finds it gone
    ASSERT_TRUE(IcomPort.StepLost());

    g_Bus->ClearFrames();
    Key(disp, Qt::Key_Up);
    const std::vector<Bytes> probe = Cmds();
    ASSERT_EQ(probe.size(), 1u);  // the read that looks for the radio, no 05
    EXPECT_NE(probe[0][0], 0x05);
    EXPECT_STREQ(CurFreqText, "  14.350,000");
    EXPECT_STREQ(LastFreqText, " 145.350,000");
    Pump(20);
    EXPECT_EQ(std::string(DigitCache, 12), "  14.350,000");
    EXPECT_EQ(disp->LineText(2), line2);

    g_Bus->SetPower(kHw, true);
    g_Bus->ClearFrames();
    Key(disp, Qt::Key_Up);
    const std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1], SetFreqCmd(14375000));
    EXPECT_EQ(g_Bus->Get(kHw).freqHz, 14375000u);
    EXPECT_TRUE(WaitUntil([] { return std::string(DigitCache, 12) == "  14.375,000"; })) << std::string(DigitCache, 12);
    EXPECT_STREQ(LastFreqText, "  14.350,000");
}

}  // namespace
