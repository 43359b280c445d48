#include "script_transfer.h"

#include <QMessageBox>
#include <QShortcut>
#include <algorithm>
#include <chrono>
#include <vector>

#include "app_requests.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"

int32_t SendRunning = 0;
int32_t CloseAfterSend = 0;
int32_t KeyboardSending = 0;
SendRunView* TheSendRunView = nullptr;

namespace {

int32_t SendStopAsked = 0;   // the run is to end: the user closed the port or the window
int32_t KeyNoticeShown = 0;  // the box about held keys has been shown in this run

// Without a character delay the window's events are still processed this
// often between the bytes sent, so the window keeps answering.
constexpr auto kPumpEvery = std::chrono::milliseconds(5);
// A wait of a run is kept in slices of this many ms, so that the run ends
// within its wait once it is to end.
constexpr uint32_t kWaitSliceMs = 10;
// A wait for the line sleeps this long between two looks at the port.
constexpr uint32_t kLineWaitMs = 2;
// The port is read during a send as often as the continuous polling reads
// a steady stream outside one.
constexpr auto kDisplayInterval = std::chrono::milliseconds(40);

// Marks a run for its whole length; a close asked for meanwhile follows
// once the run has ended and its handler has returned.
class SendRun {
public:
    SendRun()
    {
        SendRunning = 1;
        SendStopAsked = 0;
        KeyNoticeShown = 0;
    }
    ~SendRun()
    {
        SendRunning = 0;
        SendStopAsked = 0;
        if (!CloseAfterSend)
            return;
        CloseAfterSend = 0;
        RequestMainWindowClose();
    }
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;
};

// The view's part in a run; nothing while there is no view.
QObject* RunMessageTarget() { return TheSendRunView ? TheSendRunView->MessageTarget() : nullptr; }
void PlaceRunWindow()
{
    if (TheSendRunView)
        TheSendRunView->PlaceMsgRect();
}
void ShowRunWindow(const std::string& text)
{
    if (TheSendRunView)
        TheSendRunView->ShowRunMessage(text);
}

// True once a run must send nothing more: the user closed the port or the
// window, or the device went away.
bool RunEnded() { return SendStopAsked || !ComPort.m_Open || ComPort.DeviceGone(); }

}  // namespace

void PollPortWhileSending()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    static int32_t rxShown = -1, txShown = -1;
    const Clock::time_point now = Clock::now();
    const bool inputLeft = RxInputLeft();
    if (now - last < kDisplayInterval && !inputLeft)
        return;
    last = now;
    if (COM_POLL_MODE != POLL_INTERVAL && !PollBusy && ComPort.m_Open && !ComPort.DeviceGone()) {
        if (ComPort.BytesWaiting() != 0)
            SendUserMessage(RxViewTarget(), UM_RX_DATA);
        // A device found gone just now says so here, in the port's one box.
        if (ComPort.m_Open && ComPort.ReadModemStatus() == 1)
            SendUserMessage(RunMessageTarget(), UM_MSR_CHANGED);
    }
    // What went out shows as it goes, not only at the end of the send.
    if (RxCount != rxShown || TxCount != txShown) {
        rxShown = RxCount;
        txShown = TxCount;
        PostUserMessage(RunMessageTarget(), UM_COUNTERS_REDRAW);
    }
}

SendSession::SendSession(bool run) : m_run(run), m_opens(ComPort.m_Opens), m_lastPump(std::chrono::steady_clock::now())
{
    m_wait = [this](bool waiting) { return Between(waiting); };
}

bool SendSession::Ended() const
{
    if (m_run)
        return RunEnded();
    return !ComPort.m_Open || ComPort.DeviceGone() || ComPort.m_Opens != m_opens;
}

bool SendSession::Between(bool waiting)
{
    if (Ended())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (waiting) {
        DelayMs(kLineWaitMs);
        m_lastPump = std::chrono::steady_clock::now();
    } else if (now - m_lastPump >= kPumpEvery) {
        PumpMessages();
        m_lastPump = std::chrono::steady_clock::now();
    }
    if (Ended())
        return false;
    PollPortWhileSending();
    return !Ended();
}

bool SendSession::WaitMs(uint32_t ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!Ended()) {
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        DelayMs(static_cast<uint32_t>(std::min<long long>(left, kWaitSliceMs)));
        m_lastPump = Clock::now();
        if (Ended())
            return false;
        PollPortWhileSending();
    }
    return false;
}

bool SendSession::AfterSend()
{
    if (CharDelay > 0)
        return WaitMs(static_cast<uint32_t>(CharDelay));
    return Between(false);
}

namespace {

// The text after the first c of line ("" when there is none).
std::string After(const std::string& line, char c)
{
    const size_t at = line.find(c);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

enum class StepEnd {
    Done,
    Cut,      // the run ended within the step: the rest of it is undone
    Refused,  // the port refused a write of it (and has said why)
};

// The result of a write made with a session's wait.
StepEnd EndOf(int written) { return written == 1 ? StepEnd::Done : written == 0 ? StepEnd::Cut : StepEnd::Refused; }

// A text line as the port takes it: whole where the TX-Buffer can hold it,
// else in pieces that fit, each waiting for room as a typed line does.
StepEnd WriteText(const std::string& line, SendSession& send)
{
    const size_t piece = ComPort.m_TxQueue > 1 ? static_cast<size_t>(ComPort.m_TxQueue) - 1 : 1;
    for (size_t at = 0; at < line.size() || at == 0; at += piece) {
        const std::string part = line.substr(at, piece);
        // The port appends the end of line in place: room for it and the terminator.
        std::vector<char> text(part.begin(), part.end());
        text.resize(part.size() + 3, '\0');
        CComPort::SendProgress progress {at, line.size()};
        const StepEnd end = EndOf(ComPort.WriteString(text.data(), text.size(), 0, send.Wait(), &progress));
        TxCount += static_cast<int32_t>(progress.sent - at);  // a cut piece counts what went
        if (end != StepEnd::Done)
            return end;
        if (line.empty())
            break;
    }
    return StepEnd::Done;
}

// One step of a script: a command line or a text line.
StepEnd RunStep(std::string line, SendSession& send)
{
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
    if (!line.empty() && line[0] == '<') {
        std::string cmd;
        for (char c : line)
            if (c != ' ' && c != '>')
                cmd += ToUpperChar(c);
        if (cmd.find("<CR") != std::string::npos) {
            const StepEnd end = EndOf(ComPort.WriteByte(13, send.Wait()));
            if (end != StepEnd::Done)
                return end;
            TxCount += 1;
            send.AfterSend();
        }
        if (cmd.find("<WAIT") != std::string::npos) {
            cmd = After(cmd, 'T');
            // A negative number waits nothing (not some 49 days).
            const int ms = CStringToInt(cmd.c_str());
            if (!send.WaitMs(ms > 0 ? static_cast<uint32_t>(ms) : 0u))
                return StepEnd::Cut;
        }
        if (cmd.find("<SEND") != std::string::npos) {
            if (RunEnded())
                return StepEnd::Cut;
            cmd = After(cmd, 'D');
            const StepEnd end = EndOf(ComPort.WriteByte(CStringToInt(cmd.c_str()) & 0xFF, send.Wait()));
            if (end != StepEnd::Done)
                return end;
            TxCount += 1;
            send.AfterSend();
        }
        return StepEnd::Done;
    }
    const StepEnd end = WriteText(line, send);
    if (end == StepEnd::Done)
        send.AfterSend();
    return end;
}

}  // namespace

bool RefuseWhileSending()
{
    if (!SendRunning)
        return false;
    MsgBox("LuTerm", "Function NOT possible while Script/File-Transfer is running", BOX_INFO);
    return true;
}

bool ReadyToSend()
{
    if (RefuseWhileSending())
        return false;
    if (KeyboardSending)
        return false;  // a typed line goes out first
    if (!ComOpened) {
        MsgBox("LuTerm", "COM closed", BOX_ERROR);
        return false;
    }
    SendSession check(false);
    return ComPort.WaitClearToSend(COM_MSG, check.Wait()) != 1;
}

void StopSendRun()
{
    if (SendRunning)
        SendStopAsked = 1;
}

bool KeyboardHeldBySend()
{
    if (!SendRunning)
        return false;
    if (!KeyNoticeShown) {
        KeyNoticeShown = 1;  // keys struck while the box is up say nothing more
        // Not modal: a modal box would hold the run below it on the stack.
        // Owned by the main window: it goes with the window.
        QWidget* owner = MainWindow();
        if (auto* view = qobject_cast<QWidget*>(RunMessageTarget()); !owner && view)
            owner = view->window();
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("LuTerm"),
                                    QString::fromLatin1(kKeyboardWaits), QMessageBox::Ok, owner);
        box->setObjectName(QString::fromLatin1(kKeyboardWaitsBox));
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The keyboard stays with the window the user types in; where the
        // box has it all the same (clicked), F9 there is the main window's
        // F9, which ends the run. Esc and OK close the box only: it tells,
        // and the run goes on.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), box);
        QObject::connect(f9, &QShortcut::activated, [] { RequestComOpenClose(); });
        box->show();
    }
    return true;
}

std::string TransferErrorText(int32_t sent) { return "File-Transfer ERROR (" + std::to_string(sent) + " sent)"; }

std::string ScriptErrorText(int32_t steps) { return "Script ERROR (" + std::to_string(steps) + " lines sent)"; }

std::string ScriptPathOfCommandLine(const std::string& commandLine)
{
    if (commandLine.size() >= 2 && commandLine[0] == '"') {
        const size_t end = commandLine.find('"', 1);
        if (end != std::string::npos)
            return commandLine.substr(1, end - 1);
    }
    return commandLine;
}

void RunScript(const std::string& path)
{
    if (SendRunning)  // the callers refuse first; the list of a run stays its own
        return;
    if (!FileCanOpen(path.c_str()))
        return;
    SendRun run;
    ListClear(ScriptList);
    const int32_t n = ListLoadFile(ScriptList, path.c_str());
    if (n == 0) {
        MsgBox("LuTerm", "No Elements in Script", BOX_ERROR);
        return;
    }
    RxCount = 0;
    TxCount = 0;
    SendUserMessage(RunMessageTarget(), UM_COUNTERS_REDRAW);
    SendSession pacer(true);
    // A refused step ends the run after the port's one report, as a
    // refused byte ends a file transfer.
    int32_t done = 0;
    bool refused = false;
    for (int32_t i = 1; i <= n && !RunEnded(); ++i) {
        const StepEnd end = RunStep(ListGetAt(ScriptList, i), pacer);
        if (end == StepEnd::Refused)
            refused = true;
        if (end != StepEnd::Done)
            break;
        ++done;
    }
    PostUserMessage(RunMessageTarget(), UM_COUNTERS_REDRAW);
    ListClear(ScriptList);
    // A run the user ended (the port or the window closed) ends without a word.
    if ((refused || ComPort.DeviceGone()) && !CloseAfterSend && TheSendRunView) {
        TheSendRunView->PlaceMsgRect();
        TheSendRunView->ShowRunMessage(ScriptErrorText(done));
    }
}

void RunFileTransfer(const std::string& path, bool text)
{
    SendRun run;

    PlaceRunWindow();
    ShowRunWindow(kTransferRunning);

    RxCount = 0;
    TxCount = 0;
    SendUserMessage(RunMessageTarget(), UM_COUNTERS_REDRAW);

    // TX_File may have changed during the wait; the file is the one chosen.
    StdioFile file;
    if (!file.Open(path.c_str(), StdioFile::Read, text)) {
        const std::string msg = "Die Datei " + path
            + " kann nicht ge\xF6"
              "ffnet werden.";
        MsgBox("LuTerm", msg.c_str(), BOX_ERROR);
        return;
    }
    long long left = file.Length();
    bool refused = false;
    SendSession pacer(true);
    unsigned char chunk[4096];
    bool ended = RunEnded();  // also during the RUNNING window
    while (left > 0 && !refused && !ended) {
        const size_t got = file.ReadBytes(chunk, static_cast<size_t>(std::min<long long>(left, sizeof chunk)));
        if (got == 0)
            break;  // text mode: CR LF pairs read as one byte, or a Ctrl+Z
        left -= static_cast<long long>(got);
        for (size_t i = 0; i < got; ++i) {
            const int written = ComPort.WriteByte(chunk[i], pacer.Wait());
            if (written != 1) {
                refused = written != 0;  // 0: the run ended in the wait
                ended = written == 0;
                break;
            }
            TxCount += 1;
            pacer.AfterSend();
            if ((ended = RunEnded()))
                break;
        }
    }
    PostUserMessage(RunMessageTarget(), UM_COUNTERS_REDRAW);

    // A transfer the user ended (the port or the window closed) ends
    // without a window.
    if (refused || ComPort.DeviceGone()) {
        if (!CloseAfterSend)
            ShowRunWindow(TransferErrorText(TxCount));
    } else if (!ended) {
        ShowRunWindow(kTransferReady);
    }
    file.Close();
}
