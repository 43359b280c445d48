// A program's end on SIGTERM, SIGHUP and SIGINT: as closing its main window
// ends it, without a question.
#pragma once

#include <functional>

class QWidget;

// After the first of those signals, and then every 20 ms until the main
// window has closed: an open popup menu closes, the topmost modal dialog or
// box is dismissed as Esc dismisses it (one at a time, so that the handler
// that waits for it goes on), stopRuns ends what runs (as Stop or F9 ends
// it) and the main window is asked to close, which refuses as long as its
// own close does. Once it has closed, the event loop ends with 0; boxes
// asked for from then on (and meanwhile) are not shown: their text goes to
// standard error (MsgBox). A second SIGTERM or SIGINT ends the process at
// once; SIGHUPs never do (plat::CatchEndSignals). A later call replaces the
// window and stopRuns.
void EndOnSignal(const char* program, QWidget* mainWindow, std::function<void()> stopRuns);
