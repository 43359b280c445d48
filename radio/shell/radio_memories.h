// The two radio-memory commands of LuICOM's main window: clearing a range of
// channels of one bank, and writing channels of one bank from a memory file
// (*.MEM). Each opens the COM port for its run, sends its frames, closes the
// port and ends with a box that says what became of the run.
#pragma once

class QWidget;

// 1 while a memory run is under way (from its first dialog to its closing
// box). The run owns the port meanwhile: the Remote and scan commands, the
// COM settings and a second run are refused, and closing the main window
// waits for the run's end. Its waits dispatch events, so test it where a
// command could reach the port.
extern int MemoryRunBusy;

// The frame's handlers ("ICOM (CI-V Bus) : Clear Radio-Memories" and
// "ICOM (CI-V Bus) : Set Radio-Memories from File"); parent is the main
// window, the owner of their dialogs.
void ClearRadioMemories(QWidget* parent);
void SetMemoriesFromFile(QWidget* parent);
