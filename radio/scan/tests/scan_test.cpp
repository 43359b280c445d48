// The scan dialog, the engine and the scan display, end to end over the
// simulated CI-V bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

#include "civsim.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/notice.h"
#include "common/stdio_file.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/core/scan_data.h"
#include "radio/core/scan_engine.h"
#include "radio/core/smeter_table.h"
#include "radio/scan/scan_dlg.h"
#include "radio/scan/scan_ids.h"
#include "radio/scan/scan_view.h"
#include "radio/shell/input_dlg.h"
#include "radio/shell/main_frame.h"
#include "tests/support/civ_bus_main.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gui_events.h"
#include "tests/support/level_bar_keys.h"
#include "tests/support/modal_answer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The simulated radio's address: Sent() reports every bus frame whose third byte differs from it
// as "foreign", so a stray frame makes a list comparison fail.
constexpr uint8_t kHw = 0x58;  // record 2: hardware filters, 0.03..470 MHz, squelch by 15 01

// Filled in, with g_Dir, by the RunOnSimulatedBus call that g_Main makes; every helper below
// dereferences it, so it must be set before any test runs. g_Dir is the folder the tests write
// their .fre, .lib and .pdf files into.
civsim::Bus* g_Bus = nullptr;
std::string g_Dir;

// The cast to uint32_t expects a non-negative wait; every caller passes a small positive one.
void Pump(int ms) { DelayMs(static_cast<uint32_t>(ms)); }

// The frames sent, each as text: "05 144450000" for a frequency, else the
// command bytes in hex ("15 01").
std::vector<std::string> Sent()
{
    // One entry per recorded frame, in the order the bus recorded them, so tests compare whole
    // sequences with a single EXPECT_EQ.
    std::vector<std::string> out;
    for (const Bytes& f : g_Bus->Frames()) {
        // Six bytes is the least that leaves one command byte between the four leading bytes and
        // the closing byte, so cmd[0] below always exists.
        if (f.size() < 6 || f[2] != kHw) {
            out.push_back("foreign");
            continue;
        }
        // Drops the four leading bytes and the closing byte: an 11-byte frequency frame leaves six
        // bytes, 0x05 and five BCD bytes.
        const Bytes cmd(f.begin() + 4, f.end() - 1);
        char text[64] = "";
        // Only a six-byte 0x05 command is shown as a frequency; a 0x05 of any other length falls
        // through to the hex form.
        if (cmd[0] == 0x05 && cmd.size() == 6) {
            // The five BCD bytes become Hz in decimal, giving for example "05 144450000" for
            // 144.450 MHz.
            std::snprintf(text, sizeof text, "05 %llu",
                          static_cast<unsigned long long>(civsim::BcdToFreq(cmd.data() + 1, 5)));
        } else {
            // Each later byte gets a leading space, so 0x15 0x01 reads "15 01"; the 64-byte buffer
            // holds 21 bytes this way, and snprintf cuts off anything longer.
            for (size_t i = 0; i < cmd.size(); ++i)
                std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), i ? " %02X" : "%02X", cmd[i]);
        }
        // Even an empty text is kept, so the count of entries always matches the count of frames.
        out.emplace_back(text);
    }
    return out;
}

using Lines = std::vector<std::string>;

// Dialog controls are found by the object name "ctl" plus their id; findChild gives nullptr when
// no child has that name, and callers dereference the result directly.
QLineEdit* Edit(SCAN_Dlg* dlg, int id) { return dlg->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }

// Runs f every 5 ms (inside the scan's waits) until it returns true.
void WhileWaiting(std::function<bool()> f)
{
    // The timer has no parent: it deletes itself through deleteLater once f returns true, and
    // keeps firing every 5 ms for as long as f returns false.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The timer fires only while an event loop runs, so f is called from Pump or from the waits
    // inside a blocking call such as OnStart, never between two plain statements of a test.
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (f()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The scan started next should stop by itself within ms: if it still runs
// then, it is stopped, as a failure, so that the test goes on.
void StopIfStillRunningAfter(SCAN_Dlg* dlg, int ms)
{
    // Each call takes a new number; an older check that fires after a newer call sees mine !=
    // latest and does nothing. Example: a check armed before the first pass of a loop fires during
    // the second pass and is ignored there.
    static int latest = 0;
    const int mine = ++latest;
    // dlg is the context object, so Qt drops the call if the dialog is destroyed before ms run
    // out.
    QTimer::singleShot(ms, dlg, [dlg, mine] {
        // Only a scan still running at that moment counts as a failure; OnStop then lets the
        // blocked OnStart return so the test can go on.
        if (mine == latest && ScanRunning) {
            ADD_FAILURE() << "the scan did not stop by itself";
            dlg->OnStop();
        }
    });
}

class ScanTest : public ::testing::Test {
protected:
    // The radio, settings, tables and scan data are globals shared by all tests, so each is reset
    // before every test.
    void SetUp() override
    {
        ResetRadioState();
        ResetIcomSettings();
        ResetRadioTable();
        ResetSMeterTable();
        ResetScanData();
        PadNameTables();
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        CmdDel = 0;
        m_Boxes.clear();
        // Every message box is recorded and answered with IDOK at once, so no modal box blocks a
        // test; tests compare m_Boxes with the exact texts.
        SetMsgBoxHook([this](const std::string&, const std::string& text, int) {
            m_Boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        // Record 2 scans 144.400 to 144.500 MHz in .025 MHz steps: 144.400, .425, .450, .475 and
        // .500, five steps in all, in mode 2 (FM in the header).
        RadioRecord& r = RadioTable[2];
        std::strcpy(r.SC_LoF, "144.400,000");
        std::strcpy(r.SC_HiF, "144.500,000");
        std::strcpy(r.SC_Fstep, ".025,000");
        r.SC_M = 2;
        r.SC_StepDel = 0;
        r.SC_StopMode = 0;
        r.SC_WrSpec = 0;
        r.SC_LtSpec = 0;
        // The simulated radio starts on, with squelch closed at every frequency, an S-meter
        // reading of 50 everywhere and the levels that opening the dialog reads: AF 40, RF 200,
        // SQL 30 and the two PBT levels 120 and 140.
        g_Bus->Update(kHw, [](civsim::Radio& radio) {
            radio.on = true;
            radio.sqlOpen = 0;
            radio.sqlOpenAt.clear();
            radio.smeter = 50;
            radio.smeterAt.clear();
            radio.levels[0x01] = 40;
            radio.levels[0x02] = 200;
            radio.levels[0x03] = 30;
            radio.levels[0x07] = 120;
            radio.levels[0x08] = 140;
        });
        // SetUp's own traffic is cleared so that each test sees only the frames it causes.
        g_Bus->ClearFrames();
    }

    void TearDown() override
    {
        // Cleared first because OnOK is refused while a scan runs, and a test may have left the
        // flag set.
        ScanRunning = 0;
        if (TheScanDlg)
            TheScanDlg->OnOK();
        // Objects closed with deleteLater are destroyed only here, so the checks below see the
        // globals their destructors clear.
        FlushDeletes();
        SetScanFileDialogHook({});
        SetScanPrintHook({});
        SetMsgBoxHook({});
        // Closing the dialog must clear every global pointer and counter and close the port, or
        // the next test would start on a half-open scan.
        EXPECT_EQ(TheScanDlg, nullptr);
        EXPECT_EQ(TheScanView, nullptr);
        EXPECT_EQ(TheScanDisp, nullptr);
        EXPECT_EQ(ScanDlgOpen, 0);
        EXPECT_EQ(ScanHandlerDepth, 0);
        EXPECT_FALSE(IcomPort.IsOpen());
    }

    // Selection 2 is the record set up in SetUp; the title shows it as "RADIO 3".
    SCAN_Dlg* Open()
    {
        RadioSelection = 2;
        TheScanDlg = new SCAN_Dlg(nullptr);
        TheScanDlg->Create();
        TheScanDlg->show();
        // The short pump lets the display paint once, which is when HeaderText is built.
        Pump(20);
        return TheScanDlg;
    }

    // Opens the dialog and prepares the range of the record (five steps).
    SCAN_Dlg* OpenWithRange()
    {
        SCAN_Dlg* dlg = Open();
        // OnScan builds the five steps from the record and sends a tune and a mode frame, which
        // are cleared so tests start from an empty list.
        dlg->OnScan();
        EXPECT_EQ(StepCount, 5);
        g_Bus->ClearFrames();
        return dlg;
    }

    void SetOpenAt(std::set<uint64_t> at)
    {
        // Frequencies in Hz at which the simulated squelch reads open; every other frequency reads
        // closed.
        g_Bus->Update(kHw, [at](civsim::Radio& r) { r.sqlOpenAt = at; });
    }

    // The texts of all message boxes shown during the test, in order.
    std::vector<std::string> m_Boxes;
};

// ---------------------------------------------------------------------------

TEST_F(ScanTest, OpeningReadsTheLevelsAndExitStoresTheParameters)
{
    // PBT levels are read only in some modes: USB reads 08 then 07 after AF, RF and SQL, while FM
    // reads neither and its PBT bars stay at 128.
    struct Case {
        int mode;
        Lines frames;
        int pbtH, pbtL;
    };
    const Case cases[] = {
        {0, {"14 01", "14 02", "14 03", "14 08", "14 07"}, 120, 140},  // USB: both PBT levels read
        {2, {"14 01", "14 02", "14 03"}, 128, 128},                    // FM: PBT at 128 unread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RadioTable[2].SC_M = c.mode;
        // Set to 1 so the test can see that opening the dialog turns confirmation off.
        ConfirmationOn = 1;
        g_Bus->ClearFrames();
        SCAN_Dlg* dlg = Open();
        EXPECT_EQ(Sent(), c.frames);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("SCAN (RADIO 3)"));
        EXPECT_EQ(ScanDlgOpen, 1);
        EXPECT_EQ(ConfirmationOn, 0);
        EXPECT_TRUE(IcomPort.IsOpen());
        EXPECT_EQ(dlg->Bar(ScanId::AfBar)->value(), 40);
        EXPECT_EQ(dlg->Bar(ScanId::RfBar)->value(), 200);
        EXPECT_EQ(dlg->Bar(ScanId::SqlBar)->value(), 30);
        EXPECT_EQ(dlg->Bar(ScanId::PbtHBar)->value(), c.pbtH);
        EXPECT_EQ(dlg->Bar(ScanId::PbtLBar)->value(), c.pbtL);
        ASSERT_NE(TheScanDisp, nullptr);
        EXPECT_EQ(TheScanDisp->windowTitle(), QStringLiteral("DISPLAY"));
        EXPECT_EQ(Edit(dlg, ScanId::LoFEdit)->text(), QStringLiteral("144.400,000"));
        Pump(20);
        // With nothing prepared yet, the header is this prompt.
        EXPECT_STREQ(HeaderText, "Select SCAN, M-SCAN or load a Library");

        // Esc and a close of the display leave everything open.
        Key(dlg, Qt::Key_Escape);
        // Esc to the dialog and a close of the display are both ignored: the dialog and the
        // display stay open.
        TheScanDisp->close();
        Pump(10);
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_NE(TheScanDisp, nullptr);
        EXPECT_TRUE(TheScanDisp->isVisible());
        if (c.mode == 0)
            Shot(dlg, "scan_dialog.png");

        // A Step-Delay typed in is stored by E&XIT and governs the next opening.
        Edit(dlg, ScanId::StepDelEdit)->setText(QStringLiteral("75"));
        // The typed delay is not yet in effect; only E&XIT takes it into the record.
        EXPECT_EQ(StepDel, 0);
        // QPointer becomes null once the dialog is deleted, which happens only after FlushDeletes.
        QPointer<SCAN_Dlg> guard(dlg);
        dlg->OnOK();
        FlushDeletes();
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(RadioTable[2].SC_StepDel, 75);
        EXPECT_STREQ(RadioTable[2].SC_LoF, "144.400,000");
        EXPECT_EQ(RadioTable[2].SC_M, c.mode);
        // SetUp runs once per test, not per case, so the stored delay is undone by hand for the
        // next case.
        RadioTable[2].SC_StepDel = 0;
    }
}

TEST_F(ScanTest, AttPreampAndLevelBarsSendOneCommandEach)
{
    SCAN_Dlg* dlg = OpenWithRange();
    // ATT steps through 10, 20, 30 and back to 00 and on; five presses from 0 give 10, 20, 30, 00,
    // 10. Three P.AMP presses give 01, 02, 00.
    for (int i = 0; i < 5; ++i)
        dlg->OnAtt();
    for (int i = 0; i < 3; ++i)
        dlg->OnPreamp();
    EXPECT_EQ(Sent(), (Lines {"11 10", "11 20", "11 30", "11 00", "11 10", "16 02 01", "16 02 02", "16 02 00"}));
    // The same two by their function keys.
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    g_Bus->ClearFrames();
    // F2 and F3 press ATT and P.AMP: from ATT 1 and P.AMP 0 they send 11 20 and 16 02 01.
    QTest::keyClick(dlg, Qt::Key_F2);
    QTest::keyClick(dlg, Qt::Key_F3);
    EXPECT_EQ(Sent(), (Lines {"11 20", "16 02 01"}));
    // The header reflects the values the radio took: attenuation 2, preamp 1.
    EXPECT_NE(std::strstr(HeaderText, "/Step:.025,000/FM     - Att:2/PAMP:1"), nullptr) << HeaderText;
    EXPECT_EQ(std::string(HeaderText).substr(0, 16), "SCAN:144.400,000");

    QScrollBar* af = dlg->Bar(ScanId::AfBar);
    struct Case {
        int start, code, pos, want;
    };
    // Each SB code moves the AF bar as on a scroll bar, clamped to 0..255: a page left from 5
    // gives 0, a page right from 250 gives 255, a line left from 100 gives 99, and a thumb track
    // takes pos as it is.
    const Case cases[] = {
        {5, SB_PAGELEFT, 0, 0},  {250, SB_PAGERIGHT, 0, 255}, {100, SB_LEFT, 0, 0},
        {100, SB_RIGHT, 0, 255}, {100, SB_LINELEFT, 0, 99},   {100, SB_THUMBTRACK, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        af->setValue(c.start);
        g_Bus->ClearFrames();
        dlg->OnHScroll(c.code, c.pos, af);
        EXPECT_EQ(af->value(), c.want);
        EXPECT_EQ(AfLevel, c.want);
        // Exactly one frame per scroll code, and the simulated radio's AF level ends at the same
        // value as the bar.
        ASSERT_EQ(g_Bus->Frames().size(), 1u);
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], c.want);
    }
    // A real bar action: one command; none while a scan runs, and the bar stays.
    QScrollBar* sql = dlg->Bar(ScanId::SqlBar);
    g_Bus->ClearFrames();
    sql->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(sql->value(), 31);
    // The level goes out as two BCD bytes: 31 becomes "00 31".
    EXPECT_EQ(Sent(), Lines {"14 03 00 31"});
    // With a scan running, a bar action, ATT and MODE all send nothing, and the bar keeps 31
    // instead of taking the page step.
    ScanRunning = 1;
    g_Bus->ClearFrames();
    sql->triggerAction(QAbstractSlider::SliderPageStepAdd);
    dlg->OnAtt();
    dlg->OnMode();
    EXPECT_EQ(sql->value(), 31);
    // WaitFrames returns false when no frame arrives within 60 ms.
    EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
    ScanRunning = 0;
}

// ATT and P.AMP that the radio refuses keep their state: the header shows
// what the radio last confirmed, and the next press sends the first step.
TEST_F(ScanTest, AttAndPreampTheRadioRefusesKeepTheirState)
{
    SCAN_Dlg* dlg = OpenWithRange();
    std::vector<std::string> notices;
    const NoticeSink old
        = SetNoticeSink([&](const char*, const char* text, int, const NoticeRect&) { notices.emplace_back(text); });
    // The simulated radio now refuses the ATT and P.AMP commands; each refusal raises one notice.
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.unknownCommands = {0x11, 0x16}; });
    dlg->OnAtt();
    dlg->OnPreamp();
    EXPECT_EQ(Sent(), (Lines {"11 10", "16 02 01"}));
    EXPECT_EQ(notices.size(), 2u);
    // The refused presses leave both values at 0, so the next accepted press starts again at 11 10
    // and 16 02 01.
    EXPECT_EQ(Att, 0);
    EXPECT_EQ(Preamp, 0);
    Pump(20);
    // "-" stands for a value the radio has not confirmed.
    EXPECT_NE(std::strstr(HeaderText, " Att:-/PAMP:-"), nullptr) << HeaderText;

    g_Bus->Update(kHw, [](civsim::Radio& r) { r.unknownCommands.clear(); });
    g_Bus->ClearFrames();
    dlg->OnAtt();
    dlg->OnPreamp();
    EXPECT_EQ(Sent(), (Lines {"11 10", "16 02 01"}));
    Pump(20);
    EXPECT_NE(std::strstr(HeaderText, " Att:1/PAMP:1"), nullptr) << HeaderText;
    SetNoticeSink(old);
}

// The AF bar's set frame as Sent() shows it.
std::string SetAfText(int level)
{
    // Builds the same two BCD bytes the dialog sends, so expectations follow any level, not only
    // fixed ones.
    const std::vector<uint8_t> bcd = LevelBcd(level);
    char text[32];
    std::snprintf(text, sizeof text, "14 01 %02X %02X", bcd[0], bcd[1]);
    return text;
}

// Predicates the key and click helpers poll; Exchanging also counts an exchange still in progress,
// which holds user input back.
bool Resyncing() { return IcomPort.Resyncing(); }
bool Exchanging() { return IcomPort.Resyncing() || ExchangeBusy.Busy(); }

// After a press and release on a bar: the release sent, every handler
// returned, every answer on the bus.
void SettleBar(const std::shared_ptr<bool>& released)
{
    // Waits up to 10 s in 5 ms steps until the release has been sent and no scan handler is still
    // on the stack.
    for (int waited = 0; waited < 10000 && !(*released && ScanHandlerDepth == 0); waited += 5)
        Pump(5);
    EXPECT_TRUE(*released);
    // Every reply must have arrived, and the extra pump lets the dialog handle the last ones
    // before the checks.
    EXPECT_TRUE(g_Bus->WaitIdle(5000));
    Pump(100);
    EXPECT_EQ(ScanHandlerDepth, 0);
}

// The keys of a bar step as on a horizontal scroll bar, one frame each; a
// click on the right arrow is one step, also with a radio that answers
// 300 ms late (after the reply wait), whose exchange holds user input back:
// here the release comes only once the exchange is over.
TEST_F(ScanTest, BarKeysAndArrowClicksStepAsOnAHorizontalScrollBar)
{
    SCAN_Dlg* dlg = Open();
    QScrollBar* af = dlg->Bar(ScanId::AfBar);
    for (const BarKeyCase& c : kBarKeyCases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << std::dec << " from " << c.start);
        af->setValue(c.start);
        g_Bus->ClearFrames();
        // Each key case must give exactly one AF set frame, with the bar, AfLevel and the frame
        // all at the expected value.
        SettleBar(TypeKey(af, c.key, 5, Resyncing));
        EXPECT_EQ(Sent(), Lines {SetAfText(c.want)});
        EXPECT_EQ(af->value(), c.want);
        EXPECT_EQ(AfLevel, c.want);
    }
    af->setValue(100);
    // A 300 ms reply delay outlasts the dialog's reply wait, so each click's exchange is still
    // running when the release comes.
    g_Bus->SetReplyDelay(kHw, 300);
    // Three clicks from 100 must give 101, 102 and 103: one step per click however late the radio
    // answers.
    for (int want = 101; want <= 103; ++want) {
        SCOPED_TRACE(want);
        g_Bus->ClearFrames();
        SettleBar(ClickRightArrow(af, 80, Exchanging));
        EXPECT_EQ(af->value(), want);
        EXPECT_EQ(AfLevel, want);
        EXPECT_EQ(g_Bus->Get(kHw).levels[0x01], want);
        // Other frames, such as reads, may go out during the slow exchange; only AF set frames are
        // checked, and each must carry the value of this click.
        for (const std::string& sent : Sent()) {
            if (sent.rfind("14 01 ", 0) == 0) {
                EXPECT_EQ(sent, SetAfText(want));
            }
        }
    }
    // Back to a 2 ms reply for the tests that follow.
    g_Bus->SetReplyDelay(kHw, 2);
}

// The wheel on a bar: up raises, one step and one frame a notch (no resend
// in this dialog), parts of a notch add up; while a scan runs the bar does
// nothing. The event never reaches the dialog.
TEST_F(ScanTest, TheWheelOnABarIsOneStepANotchUpRaising)
{
    SCAN_Dlg* dlg = Open();
    QScrollBar* af = dlg->Bar(ScanId::AfBar);
    const QPoint mid = af->rect().center();
    struct Case {
        const char* what;
        std::vector<int> deltas;
        bool inverted;
        bool scanRunning;
        Lines sent;
        int want;
    };
    // A notch is a delta of 120: 240 in one event is two steps and two frames, four deltas of 30
    // add up to one step, and inverted (natural) scrolling turns up into down.
    const Case cases[] = {
        {"one notch up", {120}, false, false, {SetAfText(41)}, 41},
        {"one notch down", {-120}, false, false, {SetAfText(39)}, 39},
        {"two notches in one event", {240}, false, false, {SetAfText(41), SetAfText(42)}, 42},
        {"a notch in four parts", {30, 30, 30, 30}, false, false, {SetAfText(41)}, 41},
        {"natural scrolling up", {120}, true, false, {SetAfText(39)}, 39},
        {"during a scan", {120}, false, true, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        af->setValue(40);
        // The previous case moved AfLevel, so it is set back to the bar's start.
        AfLevel = 40;
        ScanRunning = c.scanRunning ? 1 : 0;
        g_Bus->ClearFrames();
        for (int delta : c.deltas)
            EXPECT_TRUE(Wheel(af, mid, QPoint(0, delta), c.inverted));
        // A wheel has no release, so the released flag is already true.
        SettleBar(std::make_shared<bool>(true));
        ScanRunning = 0;
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(af->value(), c.want);
        EXPECT_EQ(AfLevel, c.want);
    }
}

TEST_F(ScanTest, RangeStopsOnOpenSquelchAndRestartGoesOnAtTheNextStep)
{
    SCAN_Dlg* dlg = Open();
    g_Bus->ClearFrames();
    // Preparing the range tunes step 0 and sends the mode.
    dlg->OnScan();
    EXPECT_EQ(Sent(), (Lines {"05 144400000", "06 05 01"}));
    SetOpenAt({144450000});
    g_Bus->ClearFrames();
    dlg->OnStart();
    // A pass resends the mode, then tunes each step and reads the squelch (15 01), stopping at
    // 144.450, step 2, where the squelch is open.
    EXPECT_EQ(Sent(), (Lines {"06 05 01", "05 144400000", "15 01", "05 144425000", "15 01", "05 144450000", "15 01"}));
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(CurStep, 2);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_EQ(std::string(StatusText).substr(0, 8), "STOPPED:");
    // The status line shows the stop time in UTC and the frequency where the scan stopped.
    EXPECT_NE(std::strstr(StatusText, " UTC/ 144.450,000"), nullptr) << StatusText;

    struct Restart {
        uint64_t openAt;
        Lines frames;
        int step;
    };
    // Restart goes on at the step after the stop: from step 2 it tunes steps 3 and 4 and stops at
    // 144.500. After a stop at the last step it wraps to step 0.
    const Restart restarts[] = {
        {144500000, {"05 144475000", "15 01", "05 144500000", "15 01"}, 4},
        {144400000, {"05 144400000", "15 01"}, 0},  // after a stop at the last step: step 0
    };
    for (const Restart& r : restarts) {
        SCOPED_TRACE(r.step);
        SetOpenAt({r.openAt});
        g_Bus->ClearFrames();
        dlg->OnRestart();
        EXPECT_EQ(Sent(), r.frames);
        EXPECT_EQ(CurStep, r.step);
        EXPECT_EQ(StatusStopped, 1);
    }
}

TEST_F(ScanTest, NoSquelchSourceReadsNoSquelchAndSkippedStepsDoNotSpin)
{
    // With no squelch source the scan never stops, even though every frequency reads open.
    RadioTable[2].SQL_SH = 2;  // neither 15 01 nor the RI line
    SCAN_Dlg* dlg = OpenWithRange();
    SetOpenAt({144400000, 144425000, 144450000, 144475000, 144500000});
    // Only step 0 stays scannable; steps 1..4 are marked skipped.
    for (int i = 1; i < StepCount; ++i)
        StepMode[i] = kSkipMark;
    int steps = 0;
    // About 20 timer ticks (some 100 ms) into the scan, Stop ends it.
    WhileWaiting([&] {
        if (++steps < 20)
            return false;
        dlg->OnStop();
        return true;
    });
    // std::clock measures process CPU time; set against wall time it shows whether the scan loop
    // waits or spins.
    const double cpu0 = static_cast<double>(std::clock());
    QElapsedTimer wall;
    wall.start();
    dlg->OnStart();
    const double cpuMs = (static_cast<double>(std::clock()) - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    const Lines sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    // sent[0] is the mode frame the pass starts with; every later frame is a tune of step 0, and
    // no 15 01 follows any of them.
    for (size_t k = 1; k < sent.size(); ++k)
        EXPECT_EQ(sent[k], "05 144400000");  // only step 0 is tuned, no squelch is read
    EXPECT_EQ(StatusStopped, 1);
    // A loop that waits between steps uses well under 80% of the wall time, with 20 ms allowed for
    // start-up.
    EXPECT_LT(cpuMs, 0.8 * static_cast<double>(wall.elapsed()) + 20);
}

TEST_F(ScanTest, DefaultValuesKeepTheTable)
{
    SCAN_Dlg* dlg = OpenWithRange();
    // Defaults reset the parameters and the edit fields but keep the prepared step table:
    // StepCount is still 5 and step 4 is still 144.500.
    dlg->OnDefaultValues();
    EXPECT_STREQ(HiF, "147.990,000");
    EXPECT_EQ(Edit(dlg, ScanId::HiFEdit)->text(), QStringLiteral("147.990,000"));
    EXPECT_EQ(CurMode, 2);
    EXPECT_EQ(StopMode, 1);
    EXPECT_EQ(WrSpec, 1);
    EXPECT_EQ(LtSpec, 1);
    EXPECT_EQ(ScanKind, 0);
    EXPECT_EQ(StepCount, 5);
    EXPECT_STREQ(StepFreq[4], " 144.500,000");
    g_Bus->ClearFrames();
    // After defaults the scan kind is 0, so Store Lib has nothing to write.
    dlg->OnStoreLib();  // nothing prepared any more: no file dialog, nothing written
    EXPECT_FALSE(g_Bus->WaitFrames(1, 30));
}

TEST_F(ScanTest, StopRuleTwoPausesAndStopDuringThePauseEndsAfterIt)
{
    RadioRecord& rec = RadioTable[2];
    // Stop rule 2 pauses for M2Del ms at a step whose S-meter reading is above M3Lev; here step 1
    // reads 150, above 100.
    rec.SC_StopMode = 2;
    rec.SC_M2Del = 400;
    rec.SC_M3Lev = 100;
    rec.SC_WrSpec = 1;
    SCAN_Dlg* dlg = OpenWithRange();
    g_Bus->Update(kHw, [](civsim::Radio& r) { r.smeterAt = {{144425000, 150}}; });
    QElapsedTimer sinceStop;
    size_t framesAtStop = 0;
    // Seven frames means the mode frame and two tunes with two S-meter reads (15 02) each; step
    // 1's pause starts when the second read comes back.
    WhileWaiting([&] {
        // Step 1's second S-meter read has come back: the scan pauses now.
        const Lines sent = Sent();
        if (sent.size() < 7 || !IcomPort.IsOpen())
            return false;
        framesAtStop = sent.size();
        // OnOK must be refused while the scan runs: the dialog is still open at the end.
        dlg->OnOK();  // refused while the scan runs
        dlg->OnStop();
        sinceStop.start();
        return true;
    });
    dlg->OnStart();
    const qint64 afterStop = sinceStop.elapsed();
    EXPECT_EQ(Sent(), (Lines {"06 05 01", "05 144400000", "15 02", "15 02", "05 144425000", "15 02", "15 02"}));
    EXPECT_EQ(framesAtStop, 7u);
    // Stop during a 400 ms pause does not cut it short: OnStart returns only after the pause, at
    // least 300 ms after Stop.
    EXPECT_GE(afterStop, 300);  // the pause ran out before the loop returned
    EXPECT_EQ(CurStep, 1);
    // A level is kept only above M3Lev: step 0's 50 is stored as 0, step 1's 150 as it is.
    EXPECT_EQ(StepLevel[0], 0);  // 50 is not above M3Lev
    EXPECT_EQ(StepLevel[1], 150);
    EXPECT_NE(std::strstr(StatusText, "/ 144.425,000"), nullptr) << StatusText;
    EXPECT_NE(TheScanDlg, nullptr);
    EXPECT_EQ(ScanDlgOpen, 1);
}

TEST_F(ScanTest, NothingToScanSendsNothingAndTheStepCommandsWait)
{
    SCAN_Dlg* dlg = Open();
    g_Bus->ClearFrames();
    // With no steps prepared, Start, Restart, Skip, Down and Up send nothing and start nothing.
    dlg->OnStart();
    dlg->OnRestart();
    dlg->OnSkip();
    dlg->OnDown();
    dlg->OnUp();
    EXPECT_FALSE(g_Bus->WaitFrames(1, 60));
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStarted, 0);

    // Do on step 0 goes to the last step, Up back to 0; a skipped step is
    // passed over without a frame.
    dlg->OnScan();
    g_Bus->ClearFrames();
    // Down from step 0 wraps to the last step, 4, and Up from 4 wraps back to 0.
    dlg->OnDown();
    EXPECT_EQ(CurStep, 4);
    dlg->OnUp();
    EXPECT_EQ(CurStep, 0);
    dlg->OnUp();
    // Skip marks step 1 without moving or sending; Down then tunes step 0, and the final Up lands
    // on the skipped step 1 with no frame, so six moves give only four tunes.
    dlg->OnSkip();
    dlg->OnDown();
    dlg->OnUp();
    EXPECT_EQ(CurStep, 1);
    EXPECT_EQ(StepMode[1], 7);
    EXPECT_EQ(Sent(), (Lines {"05 144500000", "05 144400000", "05 144425000", "05 144400000"}));
}

TEST_F(ScanTest, MScanTunesEachStepsModeAndPassesSkippedSteps)
{
    const std::string path = g_Dir + "/band.fre";
    WriteBytes(path, " 145.500,000 FM\r\n 145.600,000 CW-R\r\n 145.700,000 USB\r\n");
    SCAN_Dlg* dlg = Open();
    // An empty path stands for a cancelled file dialog: one error box, and no scan kind is set.
    SetScanFileDialogHook([](int, const std::string&) { return std::string(); });
    dlg->OnMScan();
    EXPECT_EQ(m_Boxes, std::vector<std::string> {"ERROR M-Scan/Library:\n\nNo/Bad File selected\n"});
    EXPECT_EQ(ScanKind, 0);

    int kindAsked = -1;
    SetScanFileDialogHook([&](int kind, const std::string&) {
        kindAsked = kind;
        return path;
    });
    g_Bus->ClearFrames();
    dlg->OnMScan();
    // The hook receives the kind of file dialog asked for: here the one for opening frequency
    // lists.
    EXPECT_EQ(kindAsked, SCAN_FILE_OPEN_FREQUENCIES);
    EXPECT_EQ(ScanKind, 2);
    EXPECT_EQ(StepCount, 3);
    // Three lines give three steps; the mode of the last line read is left as the current mode.
    EXPECT_EQ(CurMode, 0);  // the last line's mode
    EXPECT_EQ(Sent(), (Lines {"05 145500000", "06 05 01"}));
    // An M-SCAN has no range, so the range edit fields are cleared.
    EXPECT_TRUE(Edit(dlg, ScanId::LoFEdit)->text().isEmpty());
    EXPECT_TRUE(Edit(dlg, ScanId::FstepEdit)->text().isEmpty());
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "M-SCAN:" + path + " Att:-/PAMP:-");

    SetOpenAt({145700000});
    g_Bus->ClearFrames();
    dlg->OnStart();
    // Each step's mode goes to the radio after its tune, and the pass stops at 145.700, step 2,
    // where the squelch is open.
    EXPECT_EQ(Sent(),
              (Lines {"06 01 01", "05 145500000", "06 05 01", "15 01", "15 01", "05 145700000", "06 01 01", "15 01"}));
    EXPECT_EQ(CurStep, 2);
}

TEST_F(ScanTest, LibraryInMScanModeLoadsAndStoresTheSameFile)
{
    // The library holds the parameters, then one line per step with frequency, mode and a level,
    // and "003=;" ends the step list.
    const char lib[] = "OpMode=2\r\nLoF=\r\nHiF=\r\nFstep=\r\nM=2\r\nFI=-\r\nStepDel=0\r\nStopMode=0\r\nM2Del=1500\r\n"
                       "M3Lev=90\r\nWrSpec=1\r\nLtSpec=0\r\n000= 145.500,000;2;0;\r\n001= 145.525,000;0;12;\r\n"
                       "002=  14.230,000;7;255;\r\n003=;\r\n";
    const std::string in = g_Dir + "/in.lib";
    const std::string out = g_Dir + "/out.lib";
    WriteBytes(in, lib);
    SCAN_Dlg* dlg = Open();
    g_Bus->ClearFrames();
    // Nothing prepared yet: Store Lib opens no file dialog.
    dlg->OnStoreLib();  // nothing prepared: no file dialog
    // A save dialog must start at NEW.LIB; any other dialog must be the open-library one.
    SetScanFileDialogHook([&](int kind, const std::string& start) {
        if (kind == SCAN_FILE_SAVE_LIBRARY) {
            EXPECT_EQ(start, "NEW.LIB");
            return out;
        }
        EXPECT_EQ(kind, SCAN_FILE_OPEN_LIBRARY);
        return in;
    });
    dlg->OnLoadLib();
    EXPECT_EQ(ScanKind, 3);
    EXPECT_EQ(OpMode, 2);
    // The terminating line does not count as a step: three steps.
    EXPECT_EQ(StepCount, 3);
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "LIB/m-scan:" + in + " Att:-/PAMP:-");
    EXPECT_TRUE(Edit(dlg, ScanId::LoFEdit)->text().isEmpty());
    EXPECT_EQ(Sent(), (Lines {"05 145500000", "06 05 01"}));
    dlg->OnStoreLib();
    // Loading and storing the same library gives the file back byte for byte.
    EXPECT_EQ(ReadBytes(out), lib);

    // In m-scan mode each step's mode goes to the radio where it changes.
    SetOpenAt({145525000});
    g_Bus->ClearFrames();
    dlg->OnStart();
    // Each step reads 15 02 and then 15 01; step 1's mode 0 differs from FM, so its tune is
    // followed by 06 01 01, and the pass stops there.
    EXPECT_EQ(Sent(),
              (Lines {"06 05 01", "05 145500000", "15 02", "15 01", "05 145525000", "06 01 01", "15 02", "15 01"}));
}

TEST_F(ScanTest, DisplayGeometryHitTestAndPixels)
{
    Open();
    ScanView* v = TheScanView;
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < kScanSteps; ++i)
        HzToFreqText(StepFreq[i], 144000000u + 1000u * static_cast<unsigned>(i));

    struct Layout {
        int steps, width, pitch, first;
    };
    // The pitch is (width - 24) / steps, but at least 1, and the first x is 8 more than the pitch:
    // (594 - 24) / 10 = 57, first 65; (320 - 24) / 300 rounds to 0 and becomes 1, first 9.
    const Layout layouts[] = {{10, 594, 57, 65}, {300, 320, 1, 9}, {57, 602, 10, 18}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.steps);
        StepCount = l.steps;
        v->resize(l.width, 200);
        v->RecalcLayout();
        EXPECT_EQ(v->StepPitch(), l.pitch);
        EXPECT_EQ(v->FirstX(), l.first);
    }
    // Pitch 10 (57 steps from x 18): half width 4.
    struct Hit {
        int x, step;
    };
    // Steps sit at 18 + 10 k: x 48 is step 3, and 44 or 52 (4 away) still hit it, while 43 and 53
    // (5 away) hit nothing. x left of the first step gives 0, x right of the last gives 56.
    const Hit hits[] = {{48, 3}, {52, 3}, {44, 3}, {53, -1}, {43, -1}, {5, 0}, {18, 0}, {1000, 56}, {578, 56}};
    for (const Hit& h : hits)
        EXPECT_EQ(v->HitTestStep(h.x), h.step) << h.x;
    StepCount = 289;  // (602 - 24) / 289 = 2
    v->RecalcLayout();
    ASSERT_EQ(v->StepPitch(), 2);
    // With a pitch of 2, a point halfway between two steps is 1 from each; the left one wins.
    for (int x = v->FirstX(); x < v->FirstX() + 2 * 288; ++x)
        ASSERT_EQ(v->HitTestStep(x), (x - v->FirstX()) / 2) << x;  // a tie goes to the left step

    // The picture: 10 steps in 602 x 200 (pitch 57, first 65).
    StepCount = 10;
    StepLevel[0] = 255;  // higher than the area: up to y 32
    StepLevel[1] = 20;
    CurStep = 3;
    // (602 - 24) / 10 gives pitch 57, so steps 0, 1 and 2 sit at x 65, 122 and 179.
    v->resize(602, 200);
    v->Invalidate();
    const QImage img = v->grab().toImage();
    const QRgb red = qRgb(255, 0, 0), magenta = qRgb(255, 0, 255), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    auto px = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    auto rgb = [](QRgb c) { return c & 0xFFFFFF; };
    // Bars rise from y 191 by their level: step 1's level 20 fills y 172..191, step 2's level 0
    // leaves 191 white.
    EXPECT_EQ(px(65, 191), rgb(red));
    EXPECT_EQ(px(65, 32), rgb(red));
    EXPECT_EQ(px(65, 31), rgb(white));
    EXPECT_EQ(px(122, 172), rgb(red));
    EXPECT_EQ(px(122, 171), rgb(white));
    EXPECT_EQ(px(179, 191), rgb(white));
    // Markers run along y 195..197 under every step up to CurStep 3, and none under step 4.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int x = 65 + 57 * k;
        const QRgb want = k <= 3 ? magenta : white;
        EXPECT_EQ(px(x, 197), rgb(want));
        EXPECT_EQ(px(x, 195), rgb(want));
        EXPECT_EQ(px(x, 194), rgb(white));
        EXPECT_EQ(px(x, 198), rgb(white));
    }
    // The vertical axis runs at x 8 from y 32 to 192; the bottom axis ends at x 599.
    EXPECT_EQ(px(8, 192), rgb(black));
    EXPECT_EQ(px(8, 32), rgb(black));
    EXPECT_EQ(px(8, 31), rgb(white));
    EXPECT_EQ(px(599, 192), rgb(black));
    EXPECT_EQ(px(600, 192), rgb(white));
    bool blue = false;
    // Antialiased text mixes blue with white, so a header pixel counts as blue when its blue is
    // high and red equals green.
    for (int x = 0; x < 200 && !blue; ++x)
        for (int y = 0; y < 14 && !blue; ++y)
            blue = qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 160
                && qRed(img.pixel(x, y)) == qGreen(img.pixel(x, y));  // blue text, smoothed
    EXPECT_TRUE(blue);
    // With CurStep 0 a repaint shows no marker.
    CurStep = 0;
    v->Invalidate();
    EXPECT_EQ(rgb(v->grab().toImage().pixel(65, 196)), rgb(white));
}

TEST_F(ScanTest, ClicksAndKeysTuneStepsAndRightClickShowsTheFrequencyThere)
{
    OpenWithRange();
    ScanView* v = TheScanView;
    v->grab();  // paint: the layout of five steps
    const int first = v->FirstX(), pitch = v->StepPitch();
    // A click at a step's x tunes that step and sets the current frequency.
    Click(v, Qt::LeftButton, QPoint(first + 3 * pitch, 100));
    EXPECT_EQ(CurStep, 3);
    EXPECT_STREQ(CurFreqText, " 144.475,000");
    // With five steps the pitch is wide, so half a pitch lies outside the click width of both
    // neighbours: nothing is tuned.
    Click(v, Qt::LeftButton, QPoint(first + pitch / 2, 100));  // between two steps
    EXPECT_EQ(CurStep, 3);
    EXPECT_EQ(Sent(), Lines {"05 144475000"});

    QPoint shownAt;
    QString shownText;
    // The message window opens while the click is handled, so its position and text are captured
    // from a timer tick.
    WhileWaiting([&] {
        if (!ActiveMsgWin)
            return false;
        shownAt = ActiveMsgWin->pos();
        shownText = ActiveMsgWin->Text();
        return true;
    });
    const QPoint at(first + pitch, 120);
    g_Bus->ClearFrames();
    Click(v, Qt::RightButton, at);
    EXPECT_EQ(shownText, QStringLiteral(" 144.425,000"));
    // The frequency window opens at the global position of the click; a right click sets the
    // frequency text only, without a tune or a new current step.
    EXPECT_EQ(shownAt, v->mapToGlobal(at));
    EXPECT_STREQ(CurFreqText, " 144.425,000");
    EXPECT_EQ(CurStep, 3);
    EXPECT_FALSE(g_Bus->WaitFrames(1, 30));

    struct K {
        int key;
        int step;
    };
    // Home goes to 0, Down from 0 wraps to 4, Up from 4 wraps to 0, End goes to 4, and any other
    // key keeps the step; each key sends exactly one frame.
    const K keys[] = {{Qt::Key_Home, 0}, {Qt::Key_Down, 4}, {Qt::Key_Up, 0}, {Qt::Key_End, 4}, {Qt::Key_A, 4}};
    for (const K& k : keys) {
        SCOPED_TRACE(k.key);
        g_Bus->ClearFrames();
        Key(v, k.key);
        EXPECT_EQ(CurStep, k.step);
        EXPECT_EQ(Sent().size(), 1u);
    }
    // While a scan runs, clicks and keys on the display send nothing.
    ScanRunning = 1;
    g_Bus->ClearFrames();
    Click(v, Qt::LeftButton, QPoint(first, 100));
    Key(v, Qt::Key_Home);
    EXPECT_FALSE(g_Bus->WaitFrames(1, 30));
    ScanRunning = 0;
}

TEST_F(ScanTest, PrintingLeavesTheScreenGeometryAlone)
{
    SCAN_Dlg* dlg = OpenWithRange();
    TheScanView->grab();
    const int first = TheScanView->FirstX(), pitch = TheScanView->StepPitch();
    const QString pdf = QString::fromStdString(g_Dir + "/scan.pdf");
    // The hook replaces the print dialog and sends the page to a PDF file.
    SetScanPrintHook([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    dlg->OnPrint();
    // More than 500 bytes shows a page was written; FirstX and StepPitch must still be the
    // screen's.
    EXPECT_GT(QFileInfo(pdf).size(), 500);
    EXPECT_EQ(TheScanView->FirstX(), first);
    EXPECT_EQ(TheScanView->StepPitch(), pitch);

    // The page: the two lines on top, the axes below them.
    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        // PrintPage draws onto any painter, here a plain image in place of a printer page.
        TheScanView->PrintPage(p, page.rect());
    }
    int dark = 0;
    for (int x = 0; x < 1000; ++x)
        if (qGray(page.pixel(x, 10)) < 128 || qGray(page.pixel(x, 5)) < 128)
            ++dark;
    EXPECT_GT(dark, 0);
    int axis = 0;
    for (int y = 60; y < 1400; ++y)
        axis += qGray(page.pixel(500, y)) < 128;
    EXPECT_GT(axis, 0);
}

TEST_F(ScanTest, LogAppendsOnlyToAnExistingLogbook)
{
    SCAN_Dlg* dlg = OpenWithRange();
    std::remove("LuICOM.LOG");
    auto answer
        = [] { AnswerModal<INPUTDlg>([](INPUTDlg* d) { d->Edit()->setText(QStringLiteral("strong signal")); }); };
    answer();
    dlg->OnLog();
    // With no logbook, the entry is dropped and no file is created.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("LuICOM.LOG")));
    WriteBytes("LuICOM.LOG", "old\r\n");
    answer();
    dlg->OnLog();
    const std::string log = ReadBytes("LuICOM.LOG");
    // The entry goes after the old contents and ends with CRLF.
    EXPECT_EQ(log.substr(0, 5), "old\r\n");
    EXPECT_NE(log.find("strong signal"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    std::remove("LuICOM.LOG");
}

TEST_F(ScanTest, LogOnAFullDiskAddsNoPartOfALine)
{
    SCAN_Dlg* dlg = OpenWithRange();
    WriteBytes("LuICOM.LOG", "old\r\n");
    // The write set up here fails, so the append cannot complete.
    SetWriteFault(20);
    AnswerModal<INPUTDlg>([](INPUTDlg* d) { d->Edit()->setText(QStringLiteral("strong signal")); });
    dlg->OnLog();
    SetWriteFault(-1);
    // The file is left byte for byte as it was, and exactly one box names the path and the system
    // error.
    EXPECT_EQ(ReadBytes("LuICOM.LOG"), "old\r\n");
    EXPECT_EQ(m_Boxes,
              std::vector<std::string> {"Write ERROR: " + QDir::currentPath().toStdString()
                                        + "/LuICOM.LOG\nNo space left on device\nNothing was added; the "
                                          "file is as it was."});
    std::remove("LuICOM.LOG");
}

TEST_F(ScanTest, DisplayDuringAScanShowsBarsAndMarkers)
{
    RadioRecord& rec = RadioTable[2];
    // 144.400 to 145.400 in .025 MHz steps: 1000 / 25 + 1 = 41 steps.
    std::strcpy(rec.SC_HiF, "145.400,000");  // 41 steps
    rec.SC_WrSpec = 1;
    rec.SC_StopMode = 1;
    SCAN_Dlg* dlg = Open();
    dlg->OnScan();
    ASSERT_EQ(StepCount, 41);
    g_Bus->Update(kHw, [](civsim::Radio& r) {
        for (int i = 0; i < 41; ++i)
            r.smeterAt[144400000u + 25000u * i] = 20 + (i * 37) % 140;
    });
    bool shot = false;
    int redAtStep5 = -1;
    WhileWaiting([&] {
        // Captures the display once the scan has reached step 30, then stops the scan.
        if (CurStep < 30)
            return false;
        Shot(TheScanView, "scan_display_running.png");
        Shot(dlg, "scan_dialog_running.png");
        const QImage img = TheScanView->grab().toImage();
        const int x = TheScanView->FirstX() + 5 * TheScanView->StepPitch();
        redAtStep5 = 0;
        for (int y = 0; y < img.height(); ++y)
            redAtStep5 += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        shot = true;
        dlg->OnStop();
        return true;
    });
    dlg->OnStart();
    EXPECT_TRUE(shot);
    EXPECT_EQ(redAtStep5, 20 + (5 * 37) % 140);
    EXPECT_EQ(ScanRunning, 0);
}

// Hand-edited library step lines: only frequencies of the radio's range
// (record 2: .030 to 470 MHz) become steps and frames; a file without one
// usable step is refused like one that cannot be read.
TEST_F(ScanTest, HandEditedLibraryStepsGiveOnlyFramesOfFrequencies)
{
    // The parameter lines every case shares; only the step lines differ.
    const std::string head = "OpMode=1\r\nLoF=\r\nHiF=\r\nFstep=\r\nM=2\r\nFI=-\r\n";
    const std::string noFile = "ERROR M-Scan/Library:\n\nNo/Bad File selected\n";
    auto dropped = [](int n) {
        return "ERROR M-Scan/Library:\n\n" + std::to_string(n)
            + " step(s) with no frequency of the radio's range deleted\n";
    };
    struct Case {
        const char* name;
        std::string file;
        Lines loadFrames;  // what Load LIB sends (step 0 tuned)
        int steps;
        std::vector<std::string> boxes;
        const char* firstStep;
    };
    // Accepted frequencies are normalised, so "145.5" becomes " 145.500,000"; each rejected line
    // is counted in one box, and a file with no usable step gives the no-file box and leaves
    // nothing prepared.
    const Case cases[] = {
        {"short text", head + "000=145.5;2;0;\r\n", {"05 145500000", "06 05 01"}, 1, {}, " 145.500,000"},
        {"end-of-frame byte as text",
         head + "000=fd;2;0;\r\n001=145.5;2;0;\r\n",
         {"05 145500000", "06 05 01"},
         1,
         {dropped(1)},
         " 145.500,000"},
        {"hex letters", head + "000=1fd.5;2;0;\r\n", {}, 0, {noFile}, ""},
        {"out of the radio's range",
         head + "000=500;2;0;\r\n001=.01;2;0;\r\n002=  14.230,000;5;0;\r\n",
         {"05 14230000", "06 03 02"},
         1,
         {dropped(2)},
         "  14.230,000"},
        // A mode field that is no mode index: the step is left out and
        // counted apart.
        {"mode of no index",
         head + "000=145.5;x;0;\r\n001=.01;2;0;\r\n002=145.6;12;0;\r\n003=145.7;5;0;\r\n",
         {"05 145700000", "06 03 02"},
         1,
         {"ERROR M-Scan/Library:\n\n1 step(s) with no frequency of the radio's range deleted\n"
          "2 step(s) with no mode (0-9) deleted\n"},
         " 145.700,000"},
        {"empty file", "", {}, 0, {noFile}, ""},
        {"binary file", std::string("\x00\x01\xFE\xFE\x58\xFD\r\n\xFF=\x05", 12), {}, 0, {noFile}, ""},
    };
    SCAN_Dlg* dlg = Open();
    const std::string path = g_Dir + "/edited.lib";
    SetScanFileDialogHook([&](int, const std::string&) { return path; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        m_Boxes.clear();
        g_Bus->ClearFrames();
        dlg->OnLoadLib();
        EXPECT_EQ(m_Boxes, c.boxes);
        EXPECT_EQ(StepCount, c.steps);
        // Only a load with at least one step sets the library scan kind, 3.
        EXPECT_EQ(ScanKind, c.steps > 0 ? 3 : 0);
        EXPECT_EQ(Sent(), c.loadFrames);
        if (c.steps > 0) {
            EXPECT_STREQ(StepFreq[0], c.firstStep);
            // A pass sends the same frequency, as a frequency frame.
            SetOpenAt({static_cast<uint64_t>(FreqTextToHz(c.firstStep))});
            g_Bus->ClearFrames();
            StopIfStillRunningAfter(dlg, 3000);
            dlg->OnStart();
            const Lines pass = Sent();
            ASSERT_GE(pass.size(), 2u);
            // pass[0] is the mode frame; the first tune of a pass must equal the tune the load
            // sent.
            EXPECT_EQ(pass[1], c.loadFrames[0]);
        }
    }
    // Written back, the steps are the normalised ones.
    WriteBytes(path, head + "000=145.5;2;0;\r\n");
    dlg->OnLoadLib();
    const std::string out = g_Dir + "/written.lib";
    SetScanFileDialogHook([&](int, const std::string&) { return out; });
    dlg->OnStoreLib();
    // Stored back, the short text is written in the normalised form, followed by the terminating
    // "001=;".
    EXPECT_NE(ReadBytes(out).find("\r\n000= 145.500,000;2;0;\r\n001=;\r\n"), std::string::npos);
}

// A library's filter name and index come from one lookup: a name of no
// filter gives "-" and index 0 for the header, the radio and Store Lib.
TEST_F(ScanTest, UnknownLibraryFilterNameIsTheDefaultFilterEverywhere)
{
    RadioTable[2].SC_FI = 1;  // the record's filter N
    SCAN_Dlg* dlg = Open();
    const std::string path = g_Dir + "/filter.lib";
    WriteBytes(path,
               "OpMode=1\r\nLoF=144.400,000\r\nHiF=144.425,000\r\nFstep=.025,000\r\nM=2\r\nFI=Narrow\r\n"
               "000= 144.400,000;2;0;\r\n001= 144.425,000;2;0;\r\n002=;\r\n");
    SetScanFileDialogHook([&](int kind, const std::string&) {
        return kind == SCAN_FILE_SAVE_LIBRARY ? g_Dir + "/filter_out.lib" : path;
    });
    g_Bus->ClearFrames();
    dlg->OnLoadLib();
    // "Narrow" is no filter name, so the filter becomes index 0 and "-" in place of the record's
    // filter 1.
    EXPECT_EQ(CurFilter, 0);
    EXPECT_STREQ(CurFilterName, "-");
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "LIB/scan:144.400,000-144.425,000/Step:.025,000/FM     - Att:-/PAMP:-");
    EXPECT_EQ(Sent(), (Lines {"05 144400000", "06 05 01"}));
    dlg->OnStoreLib();
    // The same "-" goes back into the stored library.
    EXPECT_NE(ReadBytes(g_Dir + "/filter_out.lib").find("\r\nFI=-\r\n"), std::string::npos);
}

// After a failed M-SCAN nothing is prepared: the header says so, also while
// a scan runs on the lines the failed file left, and whatever the display
// shows is what a full repaint from the scan state draws.
TEST_F(ScanTest, FailedMScanLeavesNoStaleHeaderOrBars)
{
    RadioTable[2].SC_WrSpec = 1;
    const std::string list1 = g_Dir + "/LIST1.FRE";
    const std::string bad = g_Dir + "/BAD.FRE";
    WriteBytes(list1,
               " 145.500,000 FM\r\n 145.600,000 FM\r\n 145.700,000 FM\r\n 145.800,000 FM\r\n"
               " 145.900,000 FM\r\n");
    // 999 MHz lies outside the radio's range, which makes the whole M-SCAN fail.
    WriteBytes(bad, " 145.100,000 FM\r\n 999.000,000 FM\r\n 145.200,000 FM\r\n 145.300,000 FM\r\n");
    SCAN_Dlg* dlg = Open();
    std::string next = list1;
    SetScanFileDialogHook([&](int, const std::string&) { return next; });
    dlg->OnMScan();
    ASSERT_EQ(StepCount, 5);
    SetOpenAt({145900000});
    StopIfStillRunningAfter(dlg, 3000);
    // One pass over five steps draws five bars, whose positions a later full repaint will not
    // match.
    dlg->OnStart();  // one pass: bars at the pitch of five steps
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "M-SCAN:" + list1 + " Att:-/PAMP:-");

    next = bad;
    m_Boxes.clear();
    dlg->OnMScan();
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].substr(0, 14), "ERROR M-Scan:\n");
    EXPECT_EQ(ScanKind, 0);
    // The three usable lines remain as steps, though nothing counts as prepared.
    EXPECT_EQ(StepCount, 3);
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "Select SCAN, M-SCAN or load a Library");

    SetOpenAt({145200000});
    StopIfStillRunningAfter(dlg, 3000);
    // A scan still runs over those three steps and stops at 145.200, step 1.
    dlg->OnStart();
    EXPECT_EQ(CurStep, 1);
    Pump(20);
    EXPECT_EQ(std::string(HeaderText), "Select SCAN, M-SCAN or load a Library");
    EXPECT_STREQ(StatusText, "");
    const QImage shown = TheScanView->Picture().copy();
    TheScanView->Invalidate();
    Pump(20);
    // Comparing the shown picture with one rebuilt from the scan state shows that no bars or
    // markers from the first list remain.
    EXPECT_TRUE(shown == TheScanView->Picture()) << "the display differs from a repaint of the scan state";
}

// The device going away during a scan: its one box, then the scan stops
// as Stop does, with no time-out notices for the steps after it.
TEST_F(ScanTest, AScanThatLosesItsPortStopsAfterItsBox)
{
    SCAN_Dlg* dlg = OpenWithRange();
    std::vector<std::string> notices;
    NoticeSink old
        = SetNoticeSink([&](const char*, const char* text, int, const NoticeRect&) { notices.emplace_back(text); });
    bool cut = false;
    bool stuck = false;
    QElapsedTimer t;
    t.start();
    // Lives on the stack and is stopped after OnStart, so it cannot fire into a later test.
    QTimer watch;  // runs inside the scan's waits, ends with the test
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!cut && CurStep >= 2) {
            // Once step 2 is reached the bus stops, as a device that goes away would.
            g_Bus->Stop();  // the far end hangs up
            cut = true;
            t.restart();
        } else if (cut && ScanRunning && t.elapsed() > 3000) {
            stuck = true;
            dlg->OnStop();
        }
    });
    watch.start();
    dlg->OnStart();
    watch.stop();
    SetNoticeSink(old);
    // The bus is restarted and the port list rewritten so the tests after this one find their
    // device again.
    ASSERT_TRUE(g_Bus->Start());
    civsim::WriteComPortsIni(g_Dir, 2, g_Bus->DevicePath());
    EXPECT_TRUE(cut);
    EXPECT_FALSE(stuck) << "the scan went on without its port";
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_FALSE(IcomPort.IsOpen());
    EXPECT_EQ(m_Boxes.size(), 1u) << ::testing::PrintToString(m_Boxes);
    // The lost port must give exactly one box and no time-out notices for the steps that would
    // have followed.
    EXPECT_EQ(notices, std::vector<std::string> {});
}

TEST_F(ScanTest, MainFrameOpensTheScanOnlyWithARadioAndStaysWhileItIsOpen)
{
    auto* frame = new CMainFrame;
    frame->show();
    // -1 means no radio selected: one box, and no dialog or port is opened.
    RadioSelection = -1;
    frame->OnScan();
    EXPECT_EQ(m_Boxes, std::vector<std::string> {"Configure/Select a Radio"});
    EXPECT_EQ(TheScanDlg, nullptr);
    EXPECT_FALSE(IcomPort.IsOpen());

    RadioSelection = 2;
    frame->OnScan();
    ASSERT_NE(TheScanDlg, nullptr);
    EXPECT_EQ(ScanDlgOpen, 1);
    QPointer<CMainFrame> guard(frame);
    // The main window refuses to close while the scan dialog is open.
    EXPECT_FALSE(frame->close());
    TheScanDlg->OnOK();
    FlushDeletes();
    // After the dialog is gone the close succeeds, and the guard shows the window was then
    // deleted.
    EXPECT_TRUE(frame->close());
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
}

}  // namespace

// Hands g_Bus and g_Dir to RunOnSimulatedBus with one entry for the simulated radio at kHw; every
// test relies on both being filled in before it runs.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) { RunOnSimulatedBus(m, {{kHw, false}}, g_Bus, g_Dir); });
