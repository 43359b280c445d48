// What the scan engine tells the scan windows and asks of them. The engine
// knows no window: the scan dialog attaches itself as the controls, the
// scan display as the display, and the engine calls whichever is attached
// at the moment of the call (nothing when none is).
//
// Every call comes from the engine's own thread of control, in the order
// of the scan: a display call after a step's exchange sees that step's
// state. A call may process events (the file choice runs a modal dialog).
#pragma once

#include <string>

// The file the controls are asked to choose (values: the file-dialog hook's
// kinds).
enum ScanFileKind : int {
    SCAN_FILE_OPEN_FREQUENCIES = 0,  // a frequency file for M-SCAN
    SCAN_FILE_OPEN_LIBRARY = 1,      // a library to load
    SCAN_FILE_SAVE_LIBRARY = 2,      // the library to store
};

// The command the keyboard focus goes to when the scan starts or stops.
enum class ScanFocus { Stop, Restart };

// The parts of the display that ClearScanArea wipes (values as the view
// takes them).
enum class ScanArea : int {
    StepMarkers = 1,  // the row of markers of the steps passed
    Spectrum = 2,     // the level bars
};

// The scan dialog's side.
class ScanControlsObserver {
public:
    virtual void FocusCommand(ScanFocus which) = 0;
    // The parameter fields into the scan parameters, and back.
    virtual void ScanFieldsToParams() = 0;
    virtual void ScanParamsToFields() = 0;
    // The path chosen, empty for Cancel.
    virtual std::string ChooseFile(ScanFileKind kind, const std::string& start) = 0;
    // The last ScanHandlerScope has ended: no scan-window handler waits.
    virtual void HandlersReturned() = 0;

protected:
    ~ScanControlsObserver() = default;
};

// The scan display's side: the drawing operations, each shown at once.
class ScanDisplayObserver {
public:
    virtual void Invalidate() = 0;  // a full repaint from the scan state
    virtual void RecalcLayout() = 0;
    virtual void DrawStatusLine() = 0;
    virtual void DrawAxes() = 0;
    virtual void DrawLevelBar(int step) = 0;
    virtual void DrawStepMarker(int step) = 0;
    virtual void ClearScanArea(ScanArea which) = 0;

protected:
    ~ScanDisplayObserver() = default;
};

// Attach replaces the observer of its side; detach clears it only when the
// one given is attached (a window going away leaves its successor alone).
void AttachScanControls(ScanControlsObserver* controls);
void DetachScanControls(ScanControlsObserver* controls);
void AttachScanDisplay(ScanDisplayObserver* display);
void DetachScanDisplay(ScanDisplayObserver* display);
ScanControlsObserver* ScanControls();
ScanDisplayObserver* ScanDisplay();
