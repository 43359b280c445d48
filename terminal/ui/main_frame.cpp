/*
 * Builds the main window and routes its commands. The constructor loads the terminal settings and
 * builds the menu, OnCreateClient puts the RX view above the TX view in a vertical splitter, and
 * the destructor saves the settings again. Each action made by AddItem calls OnCommand with its
 * id; the ids handled here open dialogs, toggle the port and show help, and all others go to
 * OnFrameCommand. Closing is refused while the port is open or a message window is active, and
 * waits for a running send to stop.
 */
#include "main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSplitter>
#include <string>
#include <unistd.h>

#include "app_requests.h"
#include "common/ini_list.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "dialogs.h"
#include "rx_view.h"
#include "script_transfer.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

// The text of the accelerator box, one entry per line; OnShowAccelerators joins exactly 30
// entries, so the count here and its loop bound must change together.
const char* const AcceleratorLines[30] = {
    "Accelerators",
    "",
    "GENERAL:",
    "F1\t: Help",
    "CTRL+F1\t: Accelerators",
    "",
    "COM:",
    "F2\t: Com-Port Settings",
    "CTRL+F2\t: Check COM-Ports",
    "F8\t: RX-List->RX-File",
    "F9\t: COM-Port Open/Close",
    "",
    "F3\t: RTS Set",
    "CTRL+F3\t: RTS Reset",
    "F4\t: DTR Set",
    "CTRL+F4\t: DTR Reset",
    "F5\t: Xoff",
    "CTRL+F5\t: Xon",
    "F6\t: BREAK Set",
    "CTRL+F6\t: BREAK Reset",
    "CTRL+A\t: ASCII-Chars->TX",
    "CTRL+S\t: Script->TX",
    "",
    "VARIOUS:",
    "F10\t\t: Switch view",
    "CTRL+R\t\t: RX-Settings (Display mode)",
    "CTRL+T\t\t: TX-Settings",
    "CTRL+SHIFT+R\t: Clear RX-Display/List",
    "CTRL+SHIFT+T\t: Clear TX-Display/List",
    "CTRL+E\t\t: Editor->Open RX-File",
};

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("CMainFrame"));
    // The settings load before the client is made, since OnCreateClient sizes the splitter from
    // WIN_SPLITY.
    LoadTermSettings();
    ShowSettingsNoticeLater(this, "LuTerm");
    ResetRxList();
    ListClear(TxHistory);
    StatusBrush = QBrush(QColor(192, 192, 192));
    SeparatorBrush = QBrush(QColor(0, 0, 0));
    InputBrush = QBrush(QColor(255, 255, 255));
    StartupScriptPending = 1;
    BuildMenu();
}

CMainFrame::~CMainFrame()
{
    // Empties the lists before SaveTermSettings; the application deletes the frame in
    // ExitInstance, so the settings are saved at that point.
    ResetRxList();
    ListClear(TxHistory);
    ListClear(ScriptList);
    SaveTermSettings();
}

bool CMainFrame::OnCreateClient()
{
    m_wndSplitter = new QSplitter(Qt::Vertical, this);
    m_wndSplitter->setObjectName(QStringLiteral("Splitter"));
    // Panes cannot be dragged to zero height, so both views stay visible.
    m_wndSplitter->setChildrenCollapsible(false);
    auto* rx = new CRxView(m_wndSplitter);
    auto* tx = new CTxView(m_wndSplitter);
    m_wndSplitter->addWidget(rx);
    m_wndSplitter->addWidget(tx);
    // The lower pane takes what the frame gains or loses.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    // The 200 for the lower pane only seeds the split; once the window is shown at its stored
    // size, the application gives the lower pane whatever is left below WIN_SPLITY.
    m_wndSplitter->setSizes({WIN_SPLITY, 200});
    setCentralWidget(m_wndSplitter);
    // Each view's initial update runs after both panes exist, and the TX view starts with the
    // keyboard focus.
    rx->OnInitialUpdate();
    tx->OnInitialUpdate();
    tx->setFocus();
    return true;
}

QAction* CMainFrame::AddItem(QMenu* menu, int id, const char* text, const QKeySequence& key)
{
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setData(id);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // A window-wide shortcut fires whichever view holds the focus.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // The id is captured by value, so each action dispatches its own command; m_actions keeps the
    // action for Action, which OnComOpenClose uses to relabel the F9 item.
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = a;
    return a;
}

void CMainFrame::BuildMenu()
{
    QMenuBar* bar = menuBar();
    const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddItem(file, ID_RXLIST_TO_RXFILE, "RX-List -> RX-File\tF8", QKeySequence(Qt::Key_F8));
    file->addSeparator();
    AddItem(file, ID_RXFILE_REMARK, "RX-File: Write &Remark");
    AddItem(file, ID_RXFILE_DATETIME, "RX-File: Write Date+&Time");
    AddItem(file, ID_RXFILE_OPEN, "RX-File: &Open (Notepad)\tCTRL+E", ctrl(Qt::Key_E));
    AddItem(file, ID_RXFILE_DELETE, "RX-File: &Delete");
    AddItem(file, ID_RXFILE_SET, "RX-File: &Set");
    file->addSeparator();
    AddItem(file, ID_SET_WINDOW_TITLE, "Set Window-Title");
    file->addSeparator();
    // Exit goes through close, so it meets the same refusals as closing the window in closeEvent.
    AddItem(file, ID_APP_EXIT, "E&xit\tALT+F4", QKeySequence(Qt::ALT | Qt::Key_F4));

    m_comMenu = bar->addMenu(QStringLiteral("&COM-Port"));
    QMenu* com = m_comMenu;
    AddItem(com, ID_COM_OPENCLOSE, "COM-Port &OPEN\tF9", QKeySequence(Qt::Key_F9));
    com->addSeparator();
    AddItem(com, ID_ASCII_TO_TX, "ASCII-Character -> TX\tCTRL+A", ctrl(Qt::Key_A));
    QMenu* fileTx = com->addMenu(QStringLiteral("File -> TX"));
    AddItem(fileTx, ID_FILE_TX_TEXT, "&Text");
    AddItem(fileTx, ID_FILE_TX_BINARY, "&Binary");
    AddItem(com, ID_SCRIPT_TX, "Script -> TX\tCTRL+S", ctrl(Qt::Key_S));
    com->addSeparator();
    AddItem(com, ID_RTS_SET, "RTS: Set\tF3", QKeySequence(Qt::Key_F3));
    AddItem(com, ID_RTS_RESET, "RTS: Reset\tCTRL+F3", ctrl(Qt::Key_F3));
    AddItem(com, ID_DTR_SET, "DTR: Set\tF4", QKeySequence(Qt::Key_F4));
    AddItem(com, ID_DTR_RESET, "DTR: Reset\tCTRL+F4", ctrl(Qt::Key_F4));
    AddItem(com, ID_XOFF_SET, "XOFF: Set\tF5", QKeySequence(Qt::Key_F5));
    AddItem(com, ID_XON_SET, "XON: Set\tCTRL+F5", ctrl(Qt::Key_F5));
    AddItem(com, ID_BREAK_SET, "BREAK: Set\tF6", QKeySequence(Qt::Key_F6));
    AddItem(com, ID_BREAK_RESET, "BREAK: Reset\tCTRL+F6", ctrl(Qt::Key_F6));
    com->addSeparator();
    AddItem(com, ID_CLEAR_RXBUF, "Clear RX-Buffer");
    AddItem(com, ID_CLEAR_TXBUF, "Clear TX-Buffer");
    com->addSeparator();
    AddItem(com, ID_COM_SETTINGS, "&Settings\tF2", QKeySequence(Qt::Key_F2));
    AddItem(com, ID_CHECK_COMPORTS, "Check COM-&Ports\tCTRL+F2", ctrl(Qt::Key_F2));

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    AddItem(options, ID_SWITCH_VIEW, "Switch &View\tF10", QKeySequence(Qt::Key_F10));
    options->addSeparator();
    AddItem(options, ID_RX_SETTINGS, "RX-Settings\tCTRL+R", ctrl(Qt::Key_R));
    AddItem(options, ID_TX_SETTINGS, "TX-Settings\tCTRL+T", ctrl(Qt::Key_T));
    options->addSeparator();
    AddItem(options, ID_CLEAR_RX_SCREEN, "&Clear RX-Screen/List\tCTRL+SHIFT+R",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    AddItem(options, ID_CLEAR_TX_SCREEN, "Clear TX-&Screen/List\tCTRL+SHIFT+T",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddItem(help, ID_HELP, "&Help\tF1", QKeySequence(Qt::Key_F1));
    AddItem(help, ID_SHOW_ACCELERATORS, "&Show Accelerators\tCTRL+F1", ctrl(Qt::Key_F1));
    help->addSeparator();
    AddItem(help, ID_APP_ABOUT, "&About");

    // The last top-level item: a command without a handler.
    QAction* dot = bar->addAction(QStringLiteral("."));
    // The dot gets an id and an entry in m_actions but no triggered connection, so choosing it
    // does nothing.
    dot->setData(static_cast<int>(ID_DOT));
    m_actions[ID_DOT] = dot;
}

QAction* CMainFrame::Action(int id) const
{
    // Null for an id never added.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_COM_OPENCLOSE: OnComOpenClose(); break;
    case ID_APP_EXIT: close(); break;
    case ID_RX_SETTINGS: OnRxSettings(); break;
    case ID_TX_SETTINGS: OnTxSettings(); break;
    case ID_CLEAR_RX_SCREEN:
        if (TheRxView)
            TheRxView->OnClearRxScreen();
        break;
    case ID_CLEAR_TX_SCREEN:
        if (TheTxView)
            TheTxView->OnClearTxScreen();
        break;
    case ID_ASCII_TO_TX:
        if (TheTxView)
            TheTxView->OnAsciiToTx();
        break;
    case ID_HELP: OnHelp(); break;
    case ID_SHOW_ACCELERATORS: OnShowAccelerators(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    // Every other id goes to OnFrameCommand, whose false for an unknown id is dropped.
    default: OnFrameCommand(id); break;
    }
}

void CMainFrame::OnComOpenClose()
{
    QAction* item = Action(ID_COM_OPENCLOSE);
    if (!ComOpened) {
        // Opening: the counters restart at zero and are redrawn before the port opens.
        RxCount = 0;
        TxCount = 0;
        bool recOpenedHere = false;
        // In capture mode the RXREC file is created before the port opens; recOpenedHere marks
        // that this call made it, so a failed open closes only that file again.
        if (RX_DispMode == RX_MODE_CAPTURE) {
            if (RxRecFile.Open("RXREC", StdioFile::Write, false)) {
                RxRecOpen = 1;
                recOpenedHere = true;
                MsgBox("LuTerm", "RXREC-File OPEN", BOX_INFO);
            } else {
                RxRecOpen = 0;
                MsgBox("LuTerm", "Could NOT create RXREC-File", BOX_ERROR);
            }
        }
        PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
        ComPort.Open(COM_X, COM_BAUD, COM_DATA, COM_PARI, COM_STOP, COM_FLOW, COM_RX_BUF, COM_TX_BUF, COM_XON,
                     COM_XOFF);
        // Open reports failure only through m_Open; ComOpened and the menu text then stay as they
        // were.
        if (!ComPort.m_Open) {
            if (recOpenedHere) {
                RxRecFile.Close();
                RxRecOpen = 0;
            }
            return;
        }
        ComOpened = 1;
        if (COM_POLL_MODE == POLL_INTERVAL)
            SendUserMessage(TheRxView, UM_POLL_TIMER_START);
        if (item)
            item->setText(QStringLiteral("COM-Port &CLOSE\tF9"));
        PostUserMessage(TheTxView, UM_STATUS_REDRAW);
    } else {
        // A script or file transfer that sends sends nothing more.
        StopSendRun();
        // Closing: ComOpened drops before the device closes, and in interval mode the poll timer
        // stops with it.
        ComOpened = 0;
        if (COM_POLL_MODE == POLL_INTERVAL)
            SendUserMessage(TheRxView, UM_POLL_TIMER_STOP);
        ComPort.Close();
        // The idle polling lets go of the device before any box below
        // runs an event loop.
        RequestIdlePollingUpdate();
        if (item)
            item->setText(QStringLiteral("COM-Port &OPEN\tF9"));
        if (RX_DispMode == RX_MODE_CAPTURE) {
            // A write that failed on the way (a full disk) must not pass as
            // a complete capture.
            bool written = true;
            // Close returns false when a buffered write failed; a file that was never open counts
            // as written.
            if (RxRecFile.IsOpen())
                written = RxRecFile.Close();
            RxRecOpen = 0;
            if (written)
                MsgBox("LuTerm", "RXREC-File CLOSED", BOX_INFO);
            else
                MsgBox("LuTerm", "RXREC-File CLOSED\nWrite ERROR: RXREC-File is incomplete", BOX_ERROR);
        }
        PostUserMessage(TheTxView, UM_STATUS_REDRAW);
    }
    // Runs after both branches, so the idle polling matches the port's new state: set up for the
    // new device after an open, released again after a close.
    RequestIdlePollingUpdate();
}

void CMainFrame::OnRxSettings()
{
    if (ComOpened) {
        MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
        return;
    }
    RXSETTINGSDlg dlg(this);
    dlg.m_DispMode = RX_DispMode;
    // Only sizes 12 and 18 have a button: 12 maps to 0, 18 to 1, any other size to -1, and RX_Font
    // keeps that other size unless a button is chosen.
    dlg.m_FontChoice = RX_Font == 12 ? 0 : RX_Font == 18 ? 1 : -1;
    if (dlg.DoModal() != IDOK)
        return;
    RX_DispMode = dlg.m_DispMode;
    if (dlg.m_FontChoice == 0)
        RX_Font = 12;
    else if (dlg.m_FontChoice == 1)
        RX_Font = 18;
    RxFont = MakeTermFont(RX_Font);
    // The list and the RX view are emptied after any OK, even one that changed nothing.
    ResetRxList();
    SendUserMessage(TheRxView, UM_RX_CLEAR);
}

void CMainFrame::OnTxSettings()
{
    if (ComOpened) {
        MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
        return;
    }
    TXSETTINGSDlg dlg(this);
    dlg.m_KeyMode = TxKeyMode;
    // COM_TX_EOL holds CR as 1 and LF as 2: a value of 3 checks both boxes, 0 neither.
    dlg.m_SendCR = (COM_TX_EOL == 1 || COM_TX_EOL == 3) ? 1 : 0;
    dlg.m_SendLF = (COM_TX_EOL == 2 || COM_TX_EOL == 3) ? 1 : 0;
    if (dlg.DoModal() != IDOK)
        return;
    TxKeyMode = dlg.m_KeyMode;
    // Rebuilt from the boxes: CR and LF both checked give 1 + 2 = 3.
    COM_TX_EOL = (dlg.m_SendCR ? 1 : 0) + 2 * (dlg.m_SendLF ? 1 : 0);
    SendUserMessage(TheTxView, UM_TX_CLEAR);
}

void CMainFrame::OnAbout() { MsgBox("LuTerm", "LuTerm\nSerial terminal\nVersion 1.0", BOX_PLAIN); }

void CMainFrame::OnHelp() { RunNotepad(HelpFilePath("LUTERM.HLP").c_str()); }

void CMainFrame::OnShowAccelerators()
{
    std::string text;
    // Joins the 30 lines with line breaks, none after the last.
    for (int i = 0; i < 30; ++i) {
        if (i)
            text += '\n';
        text += AcceleratorLines[i];
    }
    MsgBox("LuTerm", text.c_str(), BOX_PLAIN);
}

void CMainFrame::CaptureWindowRect()
{
    // The outer rectangle, frame included, which start-up hands back to ShowAtOuterRect.
    const QRect r = frameGeometry();
    WIN_X = r.x();
    WIN_Y = r.y();
    WIN_W = r.width();
    WIN_H = r.height();
}

void CMainFrame::UpdateFrameTitle(const CLuTermDoc& doc)
{
    setWindowTitle(doc.GetTitle() + QStringLiteral(" - LuTerm"));
}

bool CMainFrame::OnClose()
{
    // Refused while the port is open; the window rectangle is captured once past this check, even
    // when ActiveMsgWin then refuses.
    if (ComOpened)
        return false;
    CaptureWindowRect();
    // Back in the start directory, where relative names such as the RX file are meant.
    if (!StartDir.empty() && ::chdir(StartDir.c_str()) != 0) {
        // stays where it is
    }
    if (ActiveMsgWin)
        return false;
    // A device still open though ComOpened is clear is closed here.
    if (ComPort.m_Open)
        ComPort.Close();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // A script or file transfer reads the views and lists of this frame:
    // it ends, and the close follows once its handler has returned.
    if (SendRunning) {
        // The close is ignored now; CloseAfterSend marks that it is wanted once the send run ends.
        CloseAfterSend = 1;
        StopSendRun();
        e->ignore();
        return;
    }
    // The window closes only when OnClose agrees.
    if (OnClose())
        e->accept();
    else
        e->ignore();
}
