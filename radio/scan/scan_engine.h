// The scan engine: prepares the step table for one of the three scan kinds,
// runs the scan step by step inside the Start or Restart handler (its waits
// dispatch events, so Stop and the display work meanwhile), stops,
// restarts and moves through the steps by hand.
#pragma once

#include <functional>
#include <string>

void PrepareScan();  // after ScanKind was set to 1, 2 or 3
void StartScan();
void ScanLoop(int first);
void StopScan();
void RestartScan();
void TuneCurrentStep();
void StepDown();
void StepUp();
void SkipStep();  // StepMode[CurStep] = 7

// The level a step gets from the S-meter reading s (the level rules).
int ScanLevelRule(int s, int stored);

// Handlers of the scan windows wait in the event loop; the dialog's close
// waits until none is on the stack any more (see SCAN_Dlg::OnOK).
extern int ScanHandlerDepth;
class ScanHandlerScope {
public:
    ScanHandlerScope();
    ~ScanHandlerScope();
    ScanHandlerScope(const ScanHandlerScope&) = delete;
    ScanHandlerScope& operator=(const ScanHandlerScope&) = delete;
};

// Tests: replaces the file dialogs of the scan (kind 0 open a frequency
// file, 1 open a library, 2 save a library; start = the offered name).
// Returns the chosen path, empty for Cancel.
using ScanFileDialogHook = std::function<std::string(int kind, const std::string& start)>;
void SetScanFileDialogHook(ScanFileDialogHook hook);
// The file dialog of the given kind (the hook when set).
std::string ScanFileDialog(int kind, const std::string& start);
