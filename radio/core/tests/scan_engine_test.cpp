// The scan engine without its windows: a recording observer stands in for
// the scan dialog and the scan display, the simulated bus for the radio.
// What the observer is told and what the radio gets land in one log, in
// the order they happened.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "civ_receiver.h"
#include "civsim.h"
#include "common/msg.h"
#include "common/notice.h"
#include "common/strings.h"
#include "freq_text.h"
#include "icom_port.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_ops.h"
#include "radio_records.h"
#include "radio_state.h"
#include "scan_data.h"
#include "scan_engine.h"

namespace {

using Lines = std::vector<std::string>;
constexpr uint8_t kHw = 0x58;  // record 2: squelch read by 15 01

// A frame as text: "05 144400000" for a frequency, else its command bytes
// in hex ("15 01").
std::string FrameText(const std::vector<uint8_t>& f)
{
    if (f.size() == 11 && f[4] == 0x05)
        return "05 " + std::to_string(civsim::BcdToFreq(f.data() + 5, 5));
    std::string text;
    for (size_t i = 4; i + 1 < f.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i > 4 ? " %02X" : "%02X", f[i]);
        text += hex;
    }
    return text;
}

// Both observers in one. Each call is logged after the frames the bus has
// received since the last call: a frame stands before the first call that
// followed its exchange.
class Recorder final : public ScanControlsObserver, public ScanDisplayObserver {
public:
    explicit Recorder(const civsim::Bus& bus) : m_Bus(bus) { }

    // The log so far, with the frames up to now.
    const Lines& Log()
    {
        TakeFrames();
        return m_Log;
    }
    void Clear()
    {
        TakeFrames();
        m_Log.clear();
    }

    std::string file;  // what ChooseFile answers

    void FocusCommand(ScanFocus which) override { Note(which == ScanFocus::Stop ? "focus Stop" : "focus Restart"); }
    void ScanFieldsToParams() override { Note("fields to params"); }
    void ScanParamsToFields() override { Note("params to fields"); }
    std::string ChooseFile(ScanFileKind kind, const std::string&) override
    {
        Note("choose file " + std::to_string(kind));
        return file;
    }
    void HandlersReturned() override { Note("handlers returned"); }
    void Invalidate() override { Note("invalidate"); }
    void RecalcLayout() override { Note("layout"); }
    void DrawStatusLine() override
    {
        if (StatusStarted)
            Note("status started");
        else
            Note(std::string(StatusStopped ? "status stopped at " : "status restarted at ") + std::to_string(CurStep));
    }
    void DrawAxes() override { Note("axes"); }
    void DrawLevelBar(int step) override
    {
        Note("bar " + std::to_string(step) + " = " + std::to_string(StepLevel[step]));
    }
    void DrawStepMarker(int step) override { Note("marker " + std::to_string(step)); }
    void ClearScanArea(ScanArea which) override
    {
        Note(which == ScanArea::StepMarkers ? "clear markers" : "clear spectrum");
    }

private:
    void TakeFrames()
    {
        const auto frames = m_Bus.Frames();
        for (size_t k = m_Seen; k < frames.size(); ++k)
            m_Log.push_back(FrameText(frames[k]));
        m_Seen = frames.size();
    }
    void Note(const std::string& call)
    {
        TakeFrames();
        m_Log.push_back(call);
    }

    const civsim::Bus& m_Bus;
    Lines m_Log;
    size_t m_Seen = 0;
};

// Runs f every 5 ms while the engine waits, until f returns true or the
// watch goes out of scope.
class Watch {
public:
    explicit Watch(std::function<bool()> f)
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this, f] {
            if (f())
                m_Timer.stop();
        });
        m_Timer.start();
    }

private:
    QTimer m_Timer;
};

class ScanEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        ResetRadioState();
        ResetRadioTable();
        ResetIcomSettings();
        ResetScanData();
        PadNameTables();
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        CmdDel = 0;
        civsim::Radio radio;
        radio.address = kHw;
        m_Bus.AddRadio(radio);
        ASSERT_TRUE(m_Bus.Start());
        plat::SetSettingsDir(m_Dir.path().toStdString());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Dir.path().toStdString(), 2, m_Bus.DevicePath()));
        SetMsgBoxHook([this](const std::string&, const std::string& text, int) {
            m_Boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        RadioSelection = 2;
        ActivateRadio();
        ASSERT_EQ(RadioOps::OpenRadioPort(), 1);

        // The range 144.400 to 144.500 MHz by 25 kHz in FM: five steps.
        StrCopy(LoF, "144.400,000");
        StrCopy(HiF, "144.500,000");
        StrCopy(StepText, ".025,000");
        CurMode = 2;
        ModeIndexToName(CurMode, CurModeName);
        StepDel = 0;
        AttachScanControls(&m_Rec);
        AttachScanDisplay(&m_Rec);
    }

    void TearDown() override
    {
        ScanRunning = 0;
        DetachScanControls(&m_Rec);
        DetachScanDisplay(&m_Rec);
        RadioOps::CloseRadioPort();
        m_Bus.Stop();
        SetMsgBoxHook({});
        plat::SetSettingsDir("");
        ResetScanData();
    }

    // Prepares the range; the log starts after the preparation.
    void PrepareRange()
    {
        ScanKind = SCAN_RANGE;
        PrepareScan();
        ASSERT_EQ(StepCount, 5);
        m_Rec.Clear();
    }

    QTemporaryDir m_Dir;
    civsim::Bus m_Bus {19200};
    Recorder m_Rec {m_Bus};
    std::vector<std::string> m_Boxes;
};

// One pass with the spectrum on and the stop on an open squelch: each
// step is tuned, its S-meter read and its bar drawn, its marker drawn, its
// squelch read; the step whose squelch is open stops the scan, and as the
// last step of the table it still clears the markers and the spectrum.
TEST_F(ScanEngineTest, RangeScanDrawsAndExchangesEachStepInOrder)
{
    ScanKind = SCAN_RANGE;
    PrepareScan();
    EXPECT_EQ(m_Rec.Log(), (Lines {"fields to params", "invalidate", "05 144400000", "06 05 01"}));
    m_Rec.Clear();

    WrSpec = 1;
    StopMode = STOP_ON_SQUELCH;
    m_Bus.Update(kHw, [](civsim::Radio& r) {
        r.smeterAt = {{144400000, 30}, {144425000, 80}, {144450000, 10}, {144475000, 200}, {144500000, 120}};
        r.sqlOpenAt = {144500000};
    });
    StartScan();
    Lines want {"06 05 01", "focus Stop", "layout", "status started", "axes"};
    const char* const freqs[] = {"144400000", "144425000", "144450000", "144475000", "144500000"};
    const int levels[] = {30, 80, 10, 200, 120};
    for (int i = 0; i < 5; ++i) {
        want.push_back(std::string("05 ") + freqs[i]);
        want.push_back("15 02");
        want.push_back("bar " + std::to_string(i) + " = " + std::to_string(levels[i]));
        want.push_back("marker " + std::to_string(i));
        want.push_back("15 01");
    }
    for (const char* tail : {"focus Restart", "status stopped at 4", "clear markers", "clear spectrum"})
        want.push_back(tail);
    EXPECT_EQ(m_Rec.Log(), want);
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_TRUE(m_Boxes.empty());
}

// Stop pressed while the loop waits the step delay: the step in hand is
// finished (marker and squelch read), no further step is tuned, and a
// Restart in the same wait starts no second loop.
TEST_F(ScanEngineTest, StopInsideTheStepDelayFinishesTheStepAndTunesNoOther)
{
    PrepareRange();
    StepDel = 300;
    StopMode = PAUSE_ON_SQUELCH;  // the squelch stays closed: the scan would go on
    bool stopped = false;
    Watch watch([&] {
        if (CurStep != 1 || m_Bus.Frames().empty() || FrameText(m_Bus.Frames().back()) != "05 144425000")
            return false;
        RestartScan();
        StopScan();
        stopped = true;
        return true;
    });
    QElapsedTimer t;
    t.start();
    StartScan();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(m_Rec.Log(),
              (Lines {"06 05 01", "focus Stop", "layout", "status started", "axes", "05 144400000", "marker 0", "15 01",
                      "05 144425000", "focus Restart", "status stopped at 1", "marker 1", "15 01"}));
    EXPECT_GE(t.elapsed(), 2 * 300 - 50);  // both step delays ran out
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_EQ(StatusRestarted, 0);
    EXPECT_EQ(CurStep, 1);
}

// The far end goes away during a pass: the port tells so in its one box,
// and the scan ends as Stop ends it, with nothing sent or drawn after that.
TEST_F(ScanEngineTest, ALostPortEndsTheScanAsStopDoes)
{
    PrepareRange();
    StopMode = PAUSE_ON_SQUELCH;
    bool cut = false;
    QElapsedTimer sinceCut;
    Watch watch([&] {
        if (!cut && CurStep >= 2) {
            m_Bus.Stop();
            cut = true;
            sinceCut.start();
            return false;
        }
        if (cut && ScanRunning && sinceCut.elapsed() > 3000) {
            ADD_FAILURE() << "the scan went on without its port";
            StopScan();
        }
        return cut && !ScanRunning;
    });
    StartScan();
    ASSERT_TRUE(cut);
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_NE(StopStamp[0], '\0');
    EXPECT_FALSE(IcomPort.IsOpen());
    EXPECT_EQ(m_Boxes.size(), 1u) << ::testing::PrintToString(m_Boxes);
    const Lines log = m_Rec.Log();
    ASSERT_GE(log.size(), 2u);
    const std::string last = "status stopped at " + std::to_string(CurStep);
    EXPECT_EQ(Lines(log.end() - 2, log.end()), (Lines {"focus Restart", last})) << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "focus Restart"), 1);
}

// A radio that answers every frame 300 ms late, after the reply limit: no
// step's bar gets the reading of another step. The S-meter reads 200 only
// at 144.400 MHz; its late answer comes while the next step is tuned. The
// notices are up for their time, as the timed window is; no squelch read.
TEST_F(ScanEngineTest, ALateRadiosReadingIsNeverTakenForTheNextStep)
{
    PrepareRange();
    WrSpec = 1;
    StopMode = PAUSE_ON_SQUELCH;
    RadioTable[RadioSelection].SQL_SH = 2;  // no squelch source
    const NoticeSink previous = SetNoticeSink([](const char*, const char*, int ms, const NoticeRect&) { DelayMs(ms); });
    m_Bus.Update(kHw, [](civsim::Radio& r) { r.smeterAt = {{144400000, 200}}; });
    m_Bus.SetReplyDelay(kHw, 300);
    Watch watch([&] {
        if (CurStep < 2)
            return false;
        StopScan();
        return true;
    });
    StartScan();
    SetNoticeSink(previous);
    m_Bus.SetReplyDelay(kHw, 2);
    const Lines log = m_Rec.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "bar 1 = 0"), log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "bar 1 = 200"), 0) << ::testing::PrintToString(log);
}

// A radio that answers nothing, not even the read that would bring it back
// in step, counts as gone: the scan stops as Stop does after its first step,
// instead of waiting for the radio at every step.
TEST_F(ScanEngineTest, ARadioGoneStopsTheScan)
{
    PrepareRange();
    StopMode = PAUSE_ON_SQUELCH;
    m_Bus.SetPower(kHw, false);
    bool ranOn = false;
    Watch watch([&] {
        if (CurStep < 2)
            return false;
        ranOn = true;
        StopScan();
        return true;
    });
    StartScan();
    m_Bus.SetPower(kHw, true);
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(ScanRunning, 0);
    EXPECT_EQ(StatusStopped, 1);
    EXPECT_EQ(m_Rec.Log(),
              (Lines {"06 05 01", "focus Stop", "layout", "status started", "axes", "03", "marker 0", "focus Restart",
                      "status stopped at 0"}));
    EXPECT_TRUE(IcomPort.StepLost());
}

// A step by hand whose frame never went out (the radio counted gone) moves
// nothing: the current step and its marker stay; once the radio is back the
// next step goes on from there.
TEST_F(ScanEngineTest, AStepByHandThatNeverWentOutMovesNothing)
{
    PrepareRange();
    m_Bus.SetPower(kHw, false);
    {
        ScanHandlerScope action;
        StepUp();  // sent, not answered: the step is taken as sent
    }
    EXPECT_EQ(CurStep, 1);
    m_Rec.Clear();
    for (void (*step)() : {StepUp, StepDown}) {
        ScanHandlerScope action;
        step();
    }
    // Each press its probe, and nothing more.
    EXPECT_EQ(m_Rec.Log(), (Lines {"03", "handlers returned", "04", "handlers returned"}));
    EXPECT_EQ(CurStep, 1);
    m_Bus.SetPower(kHw, true);
    m_Rec.Clear();
    {
        ScanHandlerScope action;
        StepUp();
    }
    EXPECT_EQ(CurStep, 2);
    const Lines log = m_Rec.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "05 144450000"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "marker 2"), log.end());
}

// The level a step's bar gets from an S-meter reading, by the spectrum kind
// and the stop mode.
TEST(ScanLevelRules, LongTermAndLatestLevels)
{
    struct Case {
        int lt, stop, s, stored, want;
    };
    const Case cases[] = {
        {1, 0, 50, 80, 80},  {1, 1, 120, 80, 120}, {1, 2, 90, 10, 10},  {1, 2, 150, 120, 150}, {1, 2, 110, 130, 130},
        {0, 0, 30, 200, 30}, {0, 2, 100, 200, 0},  {0, 2, 150, 0, 150}, {0, 3, 150, 20, 20},   {1, 5, 150, 20, 20},
    };
    M3Lev = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lt << "/" << c.stop << "/" << c.s);
        LtSpec = c.lt;
        StopMode = c.stop;
        EXPECT_EQ(ScanLevelRule(c.s, c.stored), c.want);
    }
    ResetScanData();
}

}  // namespace
