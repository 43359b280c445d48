#include "script_transfer.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <vector>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "luterm_app.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

int32_t SendRunning = 0;
int32_t CloseAfterSend = 0;

namespace {

constexpr const char* kTextFilter = "Text Files (*.txt) |*.txt|All Files  (*.*)   |*.*||";
constexpr const char* kBinaryFilter = "All Files  (*.*)   |*.*||";
// Without a character delay the window's events are still processed this
// often between the bytes sent, so the window keeps answering.
constexpr auto kPumpEvery = std::chrono::milliseconds(5);

// Marks a run for its whole length; a close asked for meanwhile follows
// once the run has ended and its handler has returned.
class SendRun {
public:
    SendRun() { SendRunning = 1; }
    ~SendRun()
    {
        SendRunning = 0;
        if (!CloseAfterSend)
            return;
        CloseAfterSend = 0;
        if (CLuTermApp* app = CLuTermApp::Instance(); app && app->MainFrame())
            QMetaObject::invokeMethod(app->MainFrame(), "close", Qt::QueuedConnection);
    }
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;
};

// The wait after every byte or step sent.
class SendPacer {
public:
    void AfterSend()
    {
        if (CharDelay > 0) {
            DelayMs(static_cast<uint32_t>(CharDelay));
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastPump >= kPumpEvery) {
            PumpMessages();
            m_lastPump = std::chrono::steady_clock::now();
        }
    }

private:
    std::chrono::steady_clock::time_point m_lastPump = std::chrono::steady_clock::now();
};

// The port state every sender needs: no run on, the port opened by the
// user, the handshake clear.
bool ReadyToSend()
{
    if (RefuseWhileSending())
        return false;
    if (!ComOpened) {
        MsgBox("LuTerm", "COM closed", 3);
        return false;
    }
    return ComPort.WaitClearToSend(COM_MSG) != 1;
}

// The text after the first c of line ("" when there is none).
std::string After(const std::string& line, char c)
{
    const size_t at = line.find(c);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// One step of a script: a command line or a text line.
void RunStep(std::string line, SendPacer& pacer)
{
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
    if (!line.empty() && line[0] == '<') {
        std::string cmd;
        for (char c : line)
            if (c != ' ' && c != '>')
                cmd += ToUpperChar(c);
        if (cmd.find("<CR") != std::string::npos) {
            if (ComPort.WriteByte(13) == 1)
                TxCount += 1;
            pacer.AfterSend();
        }
        if (cmd.find("<WAIT") != std::string::npos) {
            cmd = After(cmd, 'T');
            // A negative number waits nothing (not some 49 days).
            const int ms = CStringToInt(cmd.c_str());
            DelayMs(ms > 0 ? static_cast<uint32_t>(ms) : 0u);
        }
        if (cmd.find("<SEND") != std::string::npos) {
            cmd = After(cmd, 'D');
            if (ComPort.WriteByte(CStringToInt(cmd.c_str()) & 0xFF) == 1)
                TxCount += 1;
            pacer.AfterSend();
        }
        return;
    }
    // The port appends the end of line in place: room for it and the terminator.
    std::vector<char> text(line.begin(), line.end());
    text.resize(line.size() + 3, '\0');
    if (ComPort.WriteString(text.data(), text.size(), 0) == 1)
        TxCount += static_cast<int32_t>(line.size());
    pacer.AfterSend();
}

}  // namespace

bool RefuseWhileSending()
{
    if (!SendRunning)
        return false;
    MsgBox("LuTerm", "Function NOT possible while Script/File-Transfer is running", 2);
    return true;
}

std::string TransferErrorText(int32_t sent) { return "File-Transfer ERROR (" + std::to_string(sent) + " sent)"; }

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
        MsgBox("LuTerm", "No Elements in Script", 3);
        return;
    }
    RxCount = 0;
    TxCount = 0;
    SendUserMessage(TheTxView, UM_COUNTERS_REDRAW);
    SendPacer pacer;
    for (int32_t i = 1; i <= n; ++i)
        RunStep(ListGetAt(ScriptList, i), pacer);
    PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
    ListClear(ScriptList);
}

void CTxView::OnScriptToTx()
{
    if (!ReadyToSend())
        return;
    std::string chosen;
    if (!RunFileDialog(window(), true, "Select a script to transmit", TX_SC_File, kTextFilter, "", false, chosen))
        return;
    TX_SC_File = chosen;
    RunScript(TX_SC_File);
}

void CTxView::RunStartupScript()
{
    if (ReadyToSend())
        RunScript(TX_SC_File);
}

void CTxView::OnFileToTxText() { FileToTx(true); }
void CTxView::OnFileToTxBinary() { FileToTx(false); }

void CTxView::FileToTx(bool text)
{
    if (!ReadyToSend())
        return;
    std::string chosen;
    if (!RunFileDialog(window(), true, "Select a file to transmit", TX_File, text ? kTextFilter : kBinaryFilter, "",
                       false, chosen))
        return;
    TX_File = chosen;
    SendRun run;

    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_msgRect.left = origin.x();
    m_msgRect.top = origin.y();
    m_msgRect.right = m_msgRect.left + 200;
    m_msgRect.bottom = m_msgRect.top + 80;
    if (!ActiveMsgWin)
        ShowMsgWin(nullptr, "LuTerm", kTransferRunning, 1000, m_msgRect.left, m_msgRect.top, m_msgRect.right,
                   m_msgRect.bottom);

    RxCount = 0;
    TxCount = 0;
    SendUserMessage(TheTxView, UM_COUNTERS_REDRAW);

    // The path may have changed during the wait; the file is the one chosen.
    StdioFile file;
    if (!file.Open(chosen.c_str(), StdioFile::Read, text)) {
        const std::string msg = "Die Datei " + QStringToAnsi(QFile::decodeName(chosen.c_str()))
            + " kann nicht ge\xF6"
              "ffnet werden.";
        MsgBox("LuTerm", msg.c_str(), 3);
        return;
    }
    long long left = file.Length();
    bool refused = false;
    SendPacer pacer;
    unsigned char chunk[4096];
    while (left > 0 && !refused) {
        const size_t got = file.ReadBytes(chunk, static_cast<size_t>(std::min<long long>(left, sizeof chunk)));
        if (got == 0)
            break;  // text mode: CR LF pairs read as one byte, or a Ctrl+Z
        left -= static_cast<long long>(got);
        for (size_t i = 0; i < got; ++i) {
            if (ComPort.WriteByte(chunk[i]) != 1) {
                refused = true;
                break;
            }
            TxCount += 1;
            pacer.AfterSend();
        }
    }
    PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);

    if (!ActiveMsgWin) {
        if (!refused) {
            ShowMsgWin(nullptr, "LuTerm", kTransferReady, 1000, m_msgRect.left, m_msgRect.top, m_msgRect.right,
                       m_msgRect.bottom);
        } else {
            // The window is widened where the longer text needs it.
            const std::string msg = TransferErrorText(TxCount);
            const int need
                = QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromLatin1(msg.c_str())) + 24;
            ShowMsgWin(nullptr, "LuTerm", msg.c_str(), 1000, m_msgRect.left, m_msgRect.top,
                       m_msgRect.left + std::max(200, need), m_msgRect.bottom);
        }
    }
    file.Close();
}
