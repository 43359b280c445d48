#include "scan_engine.h"

#include "civ_receiver.h"
#include "common/msg.h"
#include "common/strings.h"
#include "icom_port.h"
#include "icom_settings.h"
#include "radio_ops.h"
#include "radio_records.h"
#include "radio_state.h"
#include "scan_data.h"

int ScanHandlerDepth = 0;

namespace {

ScanControlsObserver* g_Controls = nullptr;
ScanDisplayObserver* g_Display = nullptr;

ScanDisplayObserver* View() { return g_Display; }

const char* const kCaption = "LuICOM by Brenk";
const char* const kNoFileText = "ERROR M-Scan/Library:\n\nNo/Bad File selected\n";
const char* const kScanErrorText = "ERROR Scan:\n\n- LoF >= HiF\n- LoF or HiF out of range of radio\n- Too many scan "
                                   "steps\n- Wrong parameter format";
const char* const kMScanErrorText
    = "ERROR M-Scan:\n\n- No/Bad File\n- Frequencies out of range of radio\n- Too many scan steps\n- Wrong parameter "
      "format\n\n->Items with bad parameters modified/deleted";

// The box of a library whose step lines were partly left out: those with no
// frequency of the radio's range, those with no mode.
std::string DroppedStepsText(int noFrequency, int noMode)
{
    std::string text = "ERROR M-Scan/Library:\n\n";
    if (noFrequency > 0)
        text += std::to_string(noFrequency) + " step(s) with no frequency of the radio's range deleted\n";
    if (noMode > 0)
        text += std::to_string(noMode) + " step(s) with no mode (0-9) deleted\n";
    return text;
}

// A preparation that did not come about: the box, nothing prepared, and
// the display shows that (the table may have changed half-way).
void PrepareFailed(const char* text)
{
    MsgBox(kCaption, text, BOX_INFO);
    ScanKind = SCAN_NONE;
    if (ScanDisplayObserver* v = View())
        v->Invalidate();
}

void Wait(int ms) { DelayMs(ms > 0 ? static_cast<uint32_t>(ms) : 0u); }

void Focus(ScanFocus which)
{
    if (g_Controls)
        g_Controls->FocusCommand(which);
}

// The stopped state in the status line, the focus on Restart.
void ShowStopped()
{
    StatusStarted = 0;
    StatusStopped = 1;
    StatusRestarted = 0;
    Focus(ScanFocus::Restart);
    MakeTimeStamp(StopStamp, 10);
    if (ScanDisplayObserver* v = View())
        v->DrawStatusLine();
}

}  // namespace

void AttachScanControls(ScanControlsObserver* controls) { g_Controls = controls; }

void DetachScanControls(ScanControlsObserver* controls)
{
    if (g_Controls == controls)
        g_Controls = nullptr;
}

void AttachScanDisplay(ScanDisplayObserver* display) { g_Display = display; }

void DetachScanDisplay(ScanDisplayObserver* display)
{
    if (g_Display == display)
        g_Display = nullptr;
}

ScanControlsObserver* ScanControls() { return g_Controls; }

ScanDisplayObserver* ScanDisplay() { return g_Display; }

ScanHandlerScope::ScanHandlerScope() { ++ScanHandlerDepth; }

ScanHandlerScope::~ScanHandlerScope()
{
    if (--ScanHandlerDepth > 0)
        return;
    ScanHandlerDepth = 0;
    // A close asked for while handlers waited runs once they are all off
    // the stack (the controls queue it, so the handler returning now is
    // gone first).
    if (g_Controls)
        g_Controls->HandlersReturned();
}

int ScanLevelRule(int s, int stored)
{
    if (StopMode > PAUSE_ON_LEVEL)
        return stored;
    if (LtSpec) {
        if (StopMode < PAUSE_ON_LEVEL)
            return s > stored ? s : stored;
        return (s > M3Lev && s > stored) ? s : stored;
    }
    if (StopMode < PAUSE_ON_LEVEL)
        return s;
    return s > M3Lev ? s : 0;
}

void PrepareScan()
{
    ScanControlsObserver* controls = g_Controls;
    if (!controls)
        return;
    std::string path;  // the file chosen for M-SCAN or Load LIB
    if (ScanKind == SCAN_MSCAN || ScanKind == SCAN_LIBRARY) {
        const std::string& last = ScanKind == SCAN_MSCAN ? MScanFile : LibFile;
        const std::string start = FileCanOpen(last.c_str()) ? last : std::string();
        path
            = controls->ChooseFile(ScanKind == SCAN_MSCAN ? SCAN_FILE_OPEN_FREQUENCIES : SCAN_FILE_OPEN_LIBRARY, start);
        if (path.empty()) {
            PrepareFailed(kNoFileText);
            return;
        }
        (ScanKind == SCAN_MSCAN ? MScanFile : LibFile) = path;
    }
    CurStep = 0;
    StepCount = 0;
    if (ScanKind == SCAN_RANGE) {
        controls->ScanFieldsToParams();
        if (BuildScanSteps(STEPS_FROM_RANGE, std::string()) < 0) {
            PrepareFailed(kScanErrorText);
            return;
        }
    } else if (ScanKind == SCAN_MSCAN) {
        controls->ScanFieldsToParams();
        if (BuildScanSteps(STEPS_FROM_FILE, path) < 0) {
            PrepareFailed(kMScanErrorText);
            return;
        }
        LoF[0] = HiF[0] = StepText[0] = '\0';
        controls->ScanParamsToFields();
    } else if (ScanKind == SCAN_LIBRARY) {
        // A file without one usable step (empty, not a library at all)
        // is as bad a choice as one that cannot be read.
        if (!LoadScanLibrary(path) || StepCount == 0) {
            PrepareFailed(kNoFileText);
            return;
        }
        if (OpMode == OPMODE_RANGE) {
            controls->ScanParamsToFields();
        } else if (OpMode == OPMODE_MSCAN) {
            LoF[0] = HiF[0] = StepText[0] = '\0';
            controls->ScanParamsToFields();
        }
    }
    if (ScanDisplayObserver* v = View())
        v->Invalidate();
    ScanRunning = 0;
    StatusStarted = StatusStopped = StatusRestarted = 0;
    if (ScanKind == SCAN_LIBRARY && (LibStepsDropped > 0 || LibModesDropped > 0))
        MsgBox(kCaption, DroppedStepsText(LibStepsDropped, LibModesDropped).c_str(), BOX_INFO);
    RadioOps::SendFrequency(StepFreq[0]);
    RadioOps::SendModeFilter(StepMode[0], CurFilter);
}

void StartScan()
{
    // Nothing to scan: nothing is sent (as for Restart).
    if (ScanRunning || StepCount <= 0)
        return;
    MakeTimeStamp(StartStamp, 10);
    RadioOps::SendModeFilter(CurMode, CurFilter);
    Focus(ScanFocus::Stop);
    StatusStarted = 1;
    StatusStopped = 0;
    StatusRestarted = 0;
    if (ScanDisplayObserver* v = View()) {
        v->RecalcLayout();
        v->DrawStatusLine();
        v->DrawAxes();
    }
    ScanRunning = 1;
    CurStep = 0;
    ScanLoop(0);
}

void ScanLoop(int first)
{
    const RadioOps::SqlRule sqlRule = RadioOps::SelectedSqlRule();
    // A port that goes away during the scan (the device unplugged) tells
    // so in its box, once; the scan then stops as Stop does.
    const bool hadPort = IcomPort.IsOpen();
    PortLossQuiet quiet;
    // A radio that does not answer even the read that brings it back in
    // step counts as gone: the scan stops as Stop stops it (its notice has
    // told), rather than wait for it at every step.
    RadioOps::ActionScope action;
    int i = first;
    while (ScanRunning) {
        if (i < 0 || i >= kScanSteps)
            i = 0;
        CurStep = i;
        SqlOpen = 0;
        SMeterRaw = 0;
        // Whether the step talked to the radio (which takes wire time).
        bool exchanged = StepMode[i] != kSkipMark || WrSpec || StopMode == PAUSE_ON_LEVEL
            || ((StopMode == STOP_ON_SQUELCH || StopMode == PAUSE_ON_SQUELCH) && sqlRule != RadioOps::SqlRule::None);
        if (StepMode[i] != kSkipMark) {
            TuneCurrentStep();
            Wait(StepDel);
        }
        if (WrSpec) {
            RadioOps::ReadSMeter();
            StepLevel[CurStep] = ScanLevelRule(SMeterRaw, StepLevel[CurStep]);
            if (ScanDisplayObserver* v = View())
                v->DrawLevelBar(CurStep);
        }
        if (ScanDisplayObserver* v = View())
            v->DrawStepMarker(CurStep);
        if (StopMode == STOP_ON_SQUELCH) {
            RadioOps::ReadSquelch(sqlRule, 10);
            if (SqlOpen == 1) {
                ScanRunning = 0;
                ShowStopped();
            }
        } else if (StopMode == PAUSE_ON_SQUELCH) {
            RadioOps::ReadSquelch(sqlRule, 10);
            if (SqlOpen == 1)
                Wait(M2Del);
        } else if (StopMode == PAUSE_ON_LEVEL) {
            RadioOps::ReadSMeter();
            if (SMeterRaw > M3Lev)
                Wait(M2Del);
        }
        if (CurStep + 1 >= StepCount) {
            i = 0;
            if (ScanDisplayObserver* v = View()) {
                v->ClearScanArea(ScanArea::StepMarkers);
                if (WrSpec && !LtSpec)
                    v->ClearScanArea(ScanArea::Spectrum);
            }
        } else {
            i = i + 1;
        }
        // The step's waits may all be 0: the windows get their turn at
        // least once a step, so Stop and repaints work at any speed. A step
        // that neither tuned nor read anything sleeps a moment instead of
        // spinning (a table of skipped steps with nothing to read).
        if ((hadPort && !IcomPort.IsOpen() && ScanRunning) || (ScanRunning && RadioOps::ActionStopped())) {
            StopScan();
            break;
        }
        if (exchanged)
            PumpMessages();
        else
            DelayMs(1);
    }
}

void StopScan()
{
    if (!ScanRunning)
        return;
    ShowStopped();
    ScanRunning = 0;
}

void RestartScan()
{
    if (ScanRunning || StepCount <= 0)
        return;
    StatusStarted = 0;
    StatusStopped = 0;
    StatusRestarted = 1;
    Focus(ScanFocus::Stop);
    MakeTimeStamp(StopStamp, 10);
    CurStep = CurStep + 1;
    if (CurStep >= StepCount || CurStep < 0)
        CurStep = 0;
    StrCopy(CurFreqText, StepFreq[CurStep]);
    if (ScanDisplayObserver* v = View()) {
        v->DrawStatusLine();
        v->ClearScanArea(ScanArea::StepMarkers);
    }
    ScanRunning = 1;
    ScanLoop(CurStep);
}

RadioOps::OpResult TuneCurrentStep()
{
    if (CurStep < 0 || CurStep >= kScanSteps)
        return RadioOps::OpResult::NotSent;
    const RadioOps::OpResult r = RadioOps::SendFrequency(StepFreq[CurStep]);
    if (!RadioOps::GoesOn(r))
        return r;
    const bool perStepMode = ScanKind == SCAN_MSCAN || (ScanKind == SCAN_LIBRARY && OpMode == OPMODE_MSCAN);
    if (perStepMode && StepMode[CurStep] != CurMode) {
        const RadioOps::OpResult m = RadioOps::SendModeFilter(StepMode[CurStep], CurFilter);
        if (!RadioOps::GoesOn(m))
            return m;
        CurMode = StepMode[CurStep];  // the name stays
    }
    return r;
}

bool TuneToStep(int step)
{
    if (step < 0 || step >= kScanSteps)
        return false;
    const int was = CurStep;
    CurStep = step;
    if (RadioOps::GoesOn(TuneCurrentStep()))
        return true;
    CurStep = was;
    return false;
}

namespace {

void MoveTo(int step)
{
    if (StepMode[step] == kSkipMark) {
        CurStep = step;
        return;
    }
    if (!TuneToStep(step))
        return;
    if (ScanDisplayObserver* v = View()) {
        v->ClearScanArea(ScanArea::StepMarkers);
        v->DrawStepMarker(CurStep);
    }
}

}  // namespace

void StepDown()
{
    if (ScanRunning || StepCount <= 0)
        return;
    MoveTo(CurStep - 1 < 0 ? StepCount - 1 : CurStep - 1);
}

void StepUp()
{
    if (ScanRunning || StepCount <= 0)
        return;
    MoveTo(CurStep + 1 >= StepCount ? 0 : CurStep + 1);
}

void SkipStep()
{
    if (ScanRunning || StepCount <= 0 || CurStep < 0 || CurStep >= kScanSteps)
        return;
    StepMode[CurStep] = kSkipMark;
}
