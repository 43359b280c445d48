// Sending more than one line at a time: the script runner and the file
// transfer (text or binary), both started from the transmit view and
// running to their end inside the command that started them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "terminal/core/com_port.h"

class QObject;

// What a run needs of the window it reports to (the transmit view): the
// receiver of its user messages and its timed window.
class SendRunView {
public:
    // Receives UM_COUNTERS_REDRAW and UM_MSR_CHANGED.
    virtual QObject* MessageTarget() = 0;
    // Takes the place of the run's timed window; ShowRunMessage shows a text
    // there for a second (nothing while another timed window is up).
    virtual void PlaceMsgRect() = 0;
    virtual void ShowRunMessage(const std::string& text) = 0;

protected:
    ~SendRunView() = default;
};
// The view runs report to, null while there is none (the transmit view sets
// itself while it lives).
extern SendRunView* TheSendRunView;

// 1 while a script or a file transfer sends. Its waits process events, so
// commands run in between: a second run and the COM settings are refused
// then, and a close of the main window ends the run first.
extern int32_t SendRunning;
// Set by the main frame when it was asked to close during a run; the end of
// the run closes it then, once the run's handler has returned.
extern int32_t CloseAfterSend;

// The refusal while a run is on: a box, and true.
bool RefuseWhileSending();

// The check before a sender starts: no run on (else the refusal), the port
// opened by the user (else "COM closed"), the handshake clear (else the
// port's time-out). True when sending may start.
bool ReadyToSend();

// Ends the run that sends, if one does: it sends nothing more and returns
// from its next step, byte or wait. For the port closed by the user and the
// window asked to close.
void StopSendRun();

// What the user types while a run sends (a line, a key, an ASCII number)
// stays off the port: true then. The first such key of a run says so in a
// box that leaves the run going (it is not modal: the run sends on while
// it is up); a line being edited stays in the input line.
bool KeyboardHeldBySend();
inline constexpr const char* kKeyboardWaits = "Keyboard waits until Script/File-Transfer has ended";
// The object name of that box.
inline constexpr const char* kKeyboardWaitsBox = "KeyboardWaits";

// 1 while a typed line or key goes out; a script or file transfer is not
// started then, and Enter keeps the next line in the input line.
extern int32_t KeyboardSending;

// One send, of the keyboard or of a run, for its whole length: while the
// port waits for the line (a hold, a queue that drains) and between the
// bytes, the window's events are processed and the port is read, shown and
// counted as between sends; the counters follow what went. A run's send
// ends with the run (the port or the window closed); the keyboard's when
// the port is closed or opened anew.
class SendSession {
public:
    explicit SendSession(bool run);
    // True once nothing more may be sent.
    bool Ended() const;
    // For the port's waits (CComPort::SendWait).
    const CComPort::SendWait& Wait() const { return m_wait; }
    // After each byte or step: the character delay (events processed), or
    // without one events now and then. False once the send has ended.
    bool AfterSend();
    // Waits ms while events are processed; false when the send ended first.
    bool WaitMs(uint32_t ms);

private:
    bool Between(bool waiting);
    bool m_run;
    uint32_t m_opens;
    CComPort::SendWait m_wait;
    std::chrono::steady_clock::time_point m_lastPump;
};

// Reads the port as the idle polling of the continuous mode does, for the
// waits of a send (where that polling does not run): received bytes to the
// receive view, modem-line changes and the counters to the transmit view,
// at most once a display interval (at once after a pass that left input).
// Nothing in the interval mode beyond the counters: its timer reads.
void PollPortWhileSending();

// Runs the script file at path: text lines, "<CR", "<WAIT n", "<SEND n"
// steps, the character delay after every write. ScriptList holds the script
// while it runs.
void RunScript(const std::string& path);

// Sends the file at path byte for byte, read as text (CR LF pairs as one
// byte, up to a Ctrl+Z) or as binary, the character delay after every byte;
// "File-Transfer RUNNING" before and READY or ERROR after, in the view's
// timed window. The caller has checked ReadyToSend.
void RunFileTransfer(const std::string& path, bool text);

// The path that the command line names: the text itself, or what stands
// between its quotes when it begins with one.
std::string ScriptPathOfCommandLine(const std::string& commandLine);

// The texts of the transfer's windows.
inline constexpr const char* kTransferRunning = "File-Transfer RUNNING";
inline constexpr const char* kTransferReady = "File-Transfer READY";
// "File-Transfer ERROR (n sent)" after a byte the port refused.
std::string TransferErrorText(int32_t sent);
// "Script ERROR (n lines sent)" after a step the port refused, n the steps
// carried out before it.
std::string ScriptErrorText(int32_t steps);
