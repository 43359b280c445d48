// The scan engine: prepares the step table for one of the three scan kinds,
// runs the scan step by step inside the Start or Restart handler (its waits
// dispatch events, so Stop and the display work meanwhile), stops,
// restarts and moves through the steps by hand. It draws and asks for
// files and fields through the scan observers (scan_observer.h).
#pragma once

#include "radio_ops.h"

#include "scan_observer.h"

void PrepareScan();  // after ScanKind was set to SCAN_RANGE, SCAN_MSCAN or SCAN_LIBRARY
void StartScan();
void ScanLoop(int first);
void StopScan();
void RestartScan();
// Tunes the radio to StepFreq[CurStep] (and, scanning memories, to its
// mode). A frame that never went out (the radio counted gone, the port
// refusing it) ends it there, with its result.
RadioOps::OpResult TuneCurrentStep();
// Makes step the current step and tunes it; when its frame never went out,
// the current step stays as it was and false is returned.
bool TuneToStep(int step);
void StepDown();
void StepUp();
void SkipStep();  // StepMode[CurStep] = kSkipMark

// The level a step gets from the S-meter reading s (the level rules).
int ScanLevelRule(int s, int stored);

// Handlers of the scan windows wait in the event loop; the dialog's close
// waits until none is on the stack any more: the end of the last scope
// tells the controls (ScanControlsObserver::HandlersReturned). A scope is
// also one user action of the radio operations (RadioOps::ActionScope).
extern int ScanHandlerDepth;
class ScanHandlerScope {
public:
    ScanHandlerScope();
    ~ScanHandlerScope();
    ScanHandlerScope(const ScanHandlerScope&) = delete;
    ScanHandlerScope& operator=(const ScanHandlerScope&) = delete;

private:
    RadioOps::ActionScope m_Action;
};
