// Sending more than one line at a time: the script runner and the file
// transfer (text or binary), both started from the transmit view and
// running to their end inside the command that started them.
#pragma once

#include <cstdint>
#include <string>

// 1 while a script or a file transfer sends. Its waits process events, so
// commands run in between: a second run and the COM settings are refused
// then, and a close of the main window waits until the run has ended.
extern int32_t SendRunning;
// Set by the main frame when it was asked to close during a run; the end of
// the run closes it then.
extern int32_t CloseAfterSend;

// The refusal while a run is on: a box, and true.
bool RefuseWhileSending();

// Runs the script file at path: text lines, "<CR", "<WAIT n", "<SEND n"
// steps, the character delay after every write. ScriptList holds the script
// while it runs.
void RunScript(const std::string& path);

// The path that the command line names: the text itself, or what stands
// between its quotes when it begins with one.
std::string ScriptPathOfCommandLine(const std::string& commandLine);

// The texts of the transfer's windows.
inline constexpr const char* kTransferRunning = "File-Transfer RUNNING";
inline constexpr const char* kTransferReady = "File-Transfer READY";
// "File-Transfer ERROR (n sent)" after a byte the port refused.
std::string TransferErrorText(int32_t sent);
