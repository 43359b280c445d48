#include "radio/scan/scan_engine.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/strings.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/scan/scan_data.h"
#include "radio/scan/scan_dlg.h"
#include "radio/scan/scan_view.h"

int ScanHandlerDepth = 0;

namespace {

ScanView* View() { return TheScanView; }

const char* const kCaption = "LuICOM by Brenk";
const char* const kNoFileText = "ERROR M-Scan/Library:\n\nNo/Bad File selected\n";
const char* const kScanErrorText = "ERROR Scan:\n\n- LoF >= HiF\n- LoF or HiF out of range of radio\n- Too many scan "
                                   "steps\n- Wrong parameter format";
const char* const kMScanErrorText
    = "ERROR M-Scan:\n\n- No/Bad File\n- Frequencies out of range of radio\n- Too many scan steps\n- Wrong parameter "
      "format\n\n->Items with bad parameters modified/deleted";

ScanFileDialogHook g_FileHook;

// The box of a library whose step lines were partly left out.
std::string DroppedStepsText(int dropped)
{
    return "ERROR M-Scan/Library:\n\n" + std::to_string(dropped)
        + " step(s) with no frequency of the radio's range deleted\n";
}

// A preparation that did not come about: the box, nothing prepared, and
// the display shows that (the table may have changed half-way).
void PrepareFailed(const char* text)
{
    MsgBox(kCaption, text, BOX_INFO);
    ScanKind = 0;
    if (ScanView* v = View())
        v->Invalidate();
}

void Wait(int ms) { DelayMs(ms > 0 ? static_cast<uint32_t>(ms) : 0u); }

void Focus(int id)
{
    if (TheScanDlg)
        if (QPushButton* b = TheScanDlg->Button(id))
            b->setFocus();
}

// The stopped state in the status line, the focus on Restart.
void ShowStopped()
{
    StatusStarted = 0;
    StatusStopped = 1;
    StatusRestarted = 0;
    Focus(1222);
    MakeTimeStamp(StopStamp, 10);
    if (ScanView* v = View())
        v->DrawStatusLine();
}

}  // namespace

ScanHandlerScope::ScanHandlerScope() { ++ScanHandlerDepth; }

ScanHandlerScope::~ScanHandlerScope()
{
    if (--ScanHandlerDepth > 0)
        return;
    ScanHandlerDepth = 0;
    // A close asked for while handlers waited runs once they are all off
    // the stack: queued, so the handler returning now is gone first.
    if (TheScanDlg && TheScanDlg->ClosePending())
        QMetaObject::invokeMethod(TheScanDlg, &SCAN_Dlg::OnOK, Qt::QueuedConnection);
}

void SetScanFileDialogHook(ScanFileDialogHook hook) { g_FileHook = std::move(hook); }

std::string ScanFileDialog(int kind, const std::string& start)
{
    if (g_FileHook)
        return g_FileHook(kind, start);
    std::string chosen;
    bool ok;
    if (kind == 0)
        ok = RunFileDialog(nullptr, true, "Select a Memory SCAN-File", start, "Frequency - Files (*.FRE) |*.fre|", "",
                           false, chosen);
    else if (kind == 1)
        ok = RunFileDialog(nullptr, true, "Select a Library-File", start, "Library - Files (*.LIB) |*.lib|", "", false,
                           chosen);
    else
        ok = RunFileDialog(nullptr, false, "File Save As", start, "Library - Files (*.LIB) |*.lib|", "lib", true,
                           chosen);
    return ok ? chosen : std::string();
}

int ScanLevelRule(int s, int stored)
{
    if (StopMode > 2)
        return stored;
    if (LtSpec) {
        if (StopMode < 2)
            return s > stored ? s : stored;
        return (s > M3Lev && s > stored) ? s : stored;
    }
    if (StopMode < 2)
        return s;
    return s > M3Lev ? s : 0;
}

void PrepareScan()
{
    SCAN_Dlg* dlg = TheScanDlg;
    if (!dlg)
        return;
    if (ScanKind == 2 || ScanKind == 3) {
        const std::string& last = ScanKind == 2 ? MScanFile : LibFile;
        const std::string start = FileCanOpen(last.c_str()) ? last : std::string();
        dlg->m_FilePath = ScanFileDialog(ScanKind == 2 ? 0 : 1, start);
        if (dlg->m_FilePath.empty()) {
            PrepareFailed(kNoFileText);
            return;
        }
        (ScanKind == 2 ? MScanFile : LibFile) = dlg->m_FilePath;
    }
    CurStep = 0;
    StepCount = 0;
    if (ScanKind == 1) {
        dlg->ScanFieldsToParams();
        if (BuildScanSteps(0, std::string()) < 0) {
            PrepareFailed(kScanErrorText);
            return;
        }
    } else if (ScanKind == 2) {
        dlg->ScanFieldsToParams();
        dlg->m_PathBuf = dlg->m_FilePath;
        if (BuildScanSteps(1, dlg->m_PathBuf) < 0) {
            PrepareFailed(kMScanErrorText);
            return;
        }
        LoF[0] = HiF[0] = StepText[0] = '\0';
        dlg->ScanParamsToFields();
    } else if (ScanKind == 3) {
        dlg->m_PathBuf = dlg->m_FilePath;
        // A file without one usable step (empty, not a library at all)
        // is as bad a choice as one that cannot be read.
        if (!LoadScanLibrary(dlg->m_PathBuf) || StepCount == 0) {
            PrepareFailed(kNoFileText);
            return;
        }
        if (OpMode == 1) {
            dlg->ScanParamsToFields();
        } else if (OpMode == 2) {
            LoF[0] = HiF[0] = StepText[0] = '\0';
            dlg->ScanParamsToFields();
        }
    }
    if (ScanView* v = View())
        v->Invalidate();
    ScanRunning = 0;
    StatusStarted = StatusStopped = StatusRestarted = 0;
    if (ScanKind == 3 && LibStepsDropped > 0)
        MsgBox(kCaption, DroppedStepsText(LibStepsDropped).c_str(), BOX_INFO);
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
    Focus(1221);
    StatusStarted = 1;
    StatusStopped = 0;
    StatusRestarted = 0;
    if (ScanView* v = View()) {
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
    int i = first;
    while (ScanRunning) {
        if (i < 0 || i >= kScanSteps)
            i = 0;
        CurStep = i;
        SqlOpen = 0;
        SMeterRaw = 0;
        // Whether the step talked to the radio (which takes wire time).
        bool exchanged = StepMode[i] != kSkipMark || WrSpec || StopMode == 2
            || ((StopMode == 0 || StopMode == 1) && sqlRule != RadioOps::SqlRule::None);
        if (StepMode[i] != kSkipMark) {
            TuneCurrentStep();
            Wait(StepDel);
        }
        if (WrSpec) {
            RadioOps::ReadSMeter();
            StepLevel[CurStep] = ScanLevelRule(SMeterRaw, StepLevel[CurStep]);
            if (ScanView* v = View())
                v->DrawLevelBar(CurStep);
        }
        if (ScanView* v = View())
            v->DrawStepMarker(CurStep);
        if (StopMode == 0) {
            RadioOps::ReadSquelch(sqlRule, 10);
            if (SqlOpen == 1) {
                ScanRunning = 0;
                ShowStopped();
            }
        } else if (StopMode == 1) {
            RadioOps::ReadSquelch(sqlRule, 10);
            if (SqlOpen == 1)
                Wait(M2Del);
        } else if (StopMode == 2) {
            RadioOps::ReadSMeter();
            if (SMeterRaw > M3Lev)
                Wait(M2Del);
        }
        if (CurStep + 1 >= StepCount) {
            i = 0;
            if (ScanView* v = View()) {
                v->ClearScanArea(1);
                if (WrSpec && !LtSpec)
                    v->ClearScanArea(2);
            }
        } else {
            i = i + 1;
        }
        // The step's waits may all be 0: the windows get their turn at
        // least once a step, so Stop and repaints work at any speed. A step
        // that neither tuned nor read anything sleeps a moment instead of
        // spinning (a table of skipped steps with nothing to read).
        if (hadPort && !IcomPort.IsOpen() && ScanRunning) {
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
    Focus(1221);
    MakeTimeStamp(StopStamp, 10);
    CurStep = CurStep + 1;
    if (CurStep >= StepCount || CurStep < 0)
        CurStep = 0;
    StrCopy(CurFreqText, StepFreq[CurStep]);
    if (ScanView* v = View()) {
        v->DrawStatusLine();
        v->ClearScanArea(1);
    }
    ScanRunning = 1;
    ScanLoop(CurStep);
}

void TuneCurrentStep()
{
    if (CurStep < 0 || CurStep >= kScanSteps)
        return;
    RadioOps::SendFrequency(StepFreq[CurStep]);
    const bool perStepMode = ScanKind == 2 || (ScanKind == 3 && OpMode == 2);
    if (perStepMode && StepMode[CurStep] != CurMode) {
        RadioOps::SendModeFilter(StepMode[CurStep], CurFilter);
        CurMode = StepMode[CurStep];  // the name stays
    }
}

namespace {

void MoveTo(int step)
{
    CurStep = step;
    if (StepMode[CurStep] == kSkipMark)
        return;
    TuneCurrentStep();
    if (ScanView* v = View()) {
        v->ClearScanArea(1);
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
