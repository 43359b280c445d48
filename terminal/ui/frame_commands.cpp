// The main frame's commands on the RX file, the port's lines and buffers,
// the view focus and the window title, and the routing of the script and
// file commands to the transmit view.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/ansi.h"
#include "common/com_ports.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "dialogs.h"
#include "main_frame.h"
#include "rx_view.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

namespace {

// The commands that need a closed port: the box while it is open, and true.
bool RefusedWhileOpen()
{
    if (!ComOpened)
        return false;
    MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
    return true;
}

// A relative RX-File name means a file in the start directory.
void EnterStartDir()
{
    if (!StartDir.empty() && ::chdir(StartDir.c_str()) != 0) {
        // a relative name then means one in the current directory
    }
}

// Appends data to the RX file (text: each "\n" as CR LF) whole or not at
// all; a file that cannot be opened is skipped without a word, a write
// that fails (a full disk) is told in one box.
void AppendToRxFile(const std::string& data, bool text)
{
    EnterStartDir();
    std::string failure;
    if (!AppendToFile(RX_File.c_str(), data, text, &failure) && !failure.empty())
        MsgBox("LuTerm", failure.c_str(), BOX_ERROR);
}

// A remark or a stamp: on a line of its own after an empty line end.
void AppendLineToRxFile(const char* line) { AppendToRxFile(std::string("\n") + line + "\n", true); }

}  // namespace

bool CMainFrame::OnFrameCommand(int id)
{
    const bool open = ComPort.m_Open != 0;
    switch (id) {
    case ID_CHECK_COMPORTS:
        if (!RefusedWhileOpen())
            CheckComPorts(1);
        return true;
    case ID_BREAK_SET:
        if (open)
            ComPort.SetBreak();
        return true;
    case ID_BREAK_RESET:
        if (open)
            ComPort.ClrBreak();
        return true;
    case ID_DTR_SET:
        if (open)
            ComPort.SetDTR();
        return true;
    case ID_DTR_RESET:
        if (open)
            ComPort.ClrDTR();
        return true;
    case ID_RTS_SET:
        if (open)
            ComPort.SetRTS();
        return true;
    case ID_RTS_RESET:
        if (open)
            ComPort.ClrRTS();
        return true;
    case ID_XON_SET:
        if (open)
            ComPort.SetXon();
        return true;
    case ID_XOFF_SET:
        if (open)
            ComPort.SetXoff();
        return true;
    case ID_CLEAR_RXBUF:
        if (ComOpened)
            ComPort.ClrRXBuf();
        return true;
    case ID_CLEAR_TXBUF:
        if (ComOpened)
            ComPort.ClrTXBuf();
        return true;
    case ID_RXFILE_DELETE: OnRxFileDelete(); return true;
    case ID_RXFILE_OPEN: OnRxFileOpen(); return true;
    case ID_SWITCH_VIEW: OnSwitchView(); return true;
    case ID_SET_WINDOW_TITLE: OnSetWindowTitle(); return true;
    case ID_RXFILE_REMARK: OnRxFileRemark(); return true;
    case ID_RXFILE_DATETIME: OnRxFileDateTime(); return true;
    case ID_RXLIST_TO_RXFILE:
        if (!RefusedWhileOpen())
            WriteRxListToFile();
        return true;
    case ID_RXFILE_SET: OnRxFileSet(); return true;
    case ID_COM_SETTINGS: OnComSettings(); return true;
    case ID_SCRIPT_TX:
        if (TheTxView)
            TheTxView->OnScriptToTx();
        return true;
    case ID_FILE_TX_TEXT:
        if (TheTxView)
            TheTxView->OnFileToTxText();
        return true;
    case ID_FILE_TX_BINARY:
        if (TheTxView)
            TheTxView->OnFileToTxBinary();
        return true;
    default: return false;
    }
}

void CMainFrame::OnRxFileDelete()
{
    if (RefusedWhileOpen())
        return;
    EnterStartDir();
    std::remove(RX_File.c_str());
}

void CMainFrame::OnRxFileOpen()
{
    EnterStartDir();
    RunNotepad(RX_File.c_str());
}

void CMainFrame::OnSwitchView()
{
    QWidget* active = focusWidget();
    if (!active || !TheRxView || !TheTxView)
        return;
    if (active == TheRxView || TheRxView->isAncestorOf(active))
        TheTxView->setFocus();
    else if (active == TheTxView || TheTxView->isAncestorOf(active))
        TheRxView->setFocus();
}

void CMainFrame::OnSetWindowTitle()
{
    if (RefusedWhileOpen())
        return;
    char title[100] = "";
    if (InputDialog(this, "LuTerm", "Set Window-Title", "", title, 99) == 1 && title[0] != '\0')
        setWindowTitle(AnsiToQString(title));
}

void CMainFrame::OnRxFileRemark()
{
    if (RefusedWhileOpen())
        return;
    char remark[100] = "";
    if (InputDialog(this, "LuTerm", "Enter a remark for RX-File", "", remark, 99) != 1 || remark[0] == '\0')
        return;
    AppendLineToRxFile(remark);
}

void CMainFrame::OnRxFileDateTime()
{
    if (RefusedWhileOpen())
        return;
    char stamp[32];
    MakeTimeStamp(stamp, 10);
    AppendLineToRxFile(stamp);
}

void CMainFrame::WriteRxListToFile()
{
    const int32_t n = static_cast<int32_t>(RxList.Count());
    if (RX_DispMode < RX_MODE_CHARS || RX_DispMode > RX_MODE_LINES)
        return;  // modes 4 and 5 keep no list to write
    // The entries by number, as stored (a received byte 0 is a blank); the
    // line the receive view is still assembling is not one of them. The
    // whole list is one record: appended whole or not at all.
    std::string data;
    for (int32_t i = 1; i <= n; ++i) {
        const std::string_view entry = RxList.At(static_cast<uint32_t>(i));
        data.append(entry.data(), entry.size());
        if (RX_DispMode == RX_MODE_LINES
            || ((RX_DispMode == RX_MODE_DEC_CELLS || RX_DispMode == RX_MODE_HEX_CELLS) && i % 12 == 0))
            data += '\n';
    }
    AppendToRxFile(data, RX_DispMode != RX_MODE_CHARS);
}

void CMainFrame::OnRxFileSet()
{
    if (RefusedWhileOpen())
        return;
    EnterStartDir();
    std::string chosen;
    if (!RunFileDialog(nullptr, false, "Set RX-File", RX_File,
                       "Log - Files (*.TXT) |*.txt|All Files      (*.*)   |*.*||", "txt", true, chosen))
        return;
    RX_File = chosen;
}
