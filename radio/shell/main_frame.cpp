#include "radio/shell/main_frame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ansi.h"
#include "common/com_ports.h"
#include "common/end_on_signal.h"
#include "common/ini_list.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/win_place.h"
#include "platform/paths.h"
#include "platform/port_map.h"
#include "platform/speaker.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/shell/com_settings_dlg.h"
#include "radio/shell/icom_settings_dlg.h"
#include "radio/shell/radio_memories.h"
#include "radio/shell/small_dialogs.h"

char PaneText[256] = "Ready";
int MainClientLeft = 0;
int MainClientTop = 0;
int RemoteOpen = 0;
int ScanDlgOpen = 0;

namespace {

const char* const kCaption = "LuICOM by Brenk";

bool Fenced() { return RemoteOpen != 0 || ScanDlgOpen != 0; }

// Appends formatted text to PaneText without passing its end.
void PaneAppend(const char* text)
{
    size_t len = std::strlen(PaneText);
    std::snprintf(PaneText + len, sizeof(PaneText) - len, "%s", text);
}

}  // namespace

void BuildStatusText(int kind)
{
    char n[16];
    std::snprintf(n, sizeof(n), "%d", RadioSelection + 1);
    if (kind == 1) {
        if (RadioSelection == -1) {
            std::snprintf(PaneText, sizeof(PaneText), "Select a radio");
            return;
        }
        if (RadioSelection < -1)
            return;
        std::snprintf(PaneText, sizeof(PaneText), "Selected Radio: %s", n);
    } else if (kind == 2) {
        std::snprintf(PaneText, sizeof(PaneText), "Configuration of Radio %s", n);
    } else {
        return;
    }
    if (RadioSelection >= 0 && RadioSelection < 4) {
        PaneAppend(" ( ");
        PaneAppend(RadioTable[RadioSelection].Radio);
    }
    int baud = (COM_BAUD >= 0 && COM_BAUD < 12) ? BaudValues[COM_BAUD] : 0;
    char tail[64];
    std::snprintf(tail, sizeof(tail), " , COM%d , %d Bd)", COM_PORT + 1, baud);
    PaneAppend(tail);
}

void SignalBeep() { plat::SpeakerTone(800, 200); }

// ---------------------------------------------------------------------------

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    m_Pane = new QLabel(this);
    m_Pane->setObjectName(QStringLiteral("pane0"));
    addWidget(m_Pane, 1);
}

void CMainStatusBar::SetPaneText(const char* text) { m_Pane->setText(AnsiToQString(text ? text : "")); }

QString CMainStatusBar::PaneString() const { return m_Pane->text(); }

bool CMainStatusBar::event(QEvent* e)
{
    // The bar shows only what the frame puts into its pane.
    if (e->type() == QEvent::StatusTip)
        return true;
    return QStatusBar::event(e);
}

void CMainClient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->OnPaint(p);
}

// ---------------------------------------------------------------------------

CMainFrame::CMainFrame() : QMainWindow(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // OnCreate: the client area and the one-pane status bar.
    m_Client = new CMainClient(this);
    m_Client->setObjectName(QStringLiteral("client"));
    m_Client->setBackgroundRole(QPalette::Base);
    m_Client->setAutoFillBackground(true);
    setCentralWidget(m_Client);
    m_StatusBar = new CMainStatusBar(this);
    setStatusBar(m_StatusBar);
    BuildMenu();

    TheRemoteDlg = nullptr;
    TheRemDisp = nullptr;
    TheRemWin = nullptr;
    TheScanDlg = nullptr;
    TheScanDisp = nullptr;
    PollTarget = nullptr;
    LoadIniFile();
    ShowSettingsNoticeLater(this, kCaption);
    PadNameTables();
    ShowPane();
}

CMainFrame::~CMainFrame() { SaveIniFile(); }

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const char* text, const QKeySequence& key,
                                void (CMainFrame::*handler)())
{
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    if (menu)
        menu->addAction(a);
    else
        addAction(a);  // accelerator only
    m_Actions.emplace_back(id, a);
    return a;
}

QAction* CMainFrame::Action(int id) const
{
    for (const auto& [i, a] : m_Actions)
        if (i == id)
            return a;
    return nullptr;
}

void CMainFrame::BuildMenu()
{
    QMenuBar* bar = menuBar();
    QMenu* radio = bar->addMenu(QStringLiteral("&Radio"));
    struct RadioCmd {
        int selectId, configId;
        const char *selectText, *configText;
        Qt::Key key;
    };
    static const RadioCmd radios[4] = {
        {IDM_SELECT_RADIO1, IDM_CONFIG_RADIO1, "ICOM &1 (CI-V Bus)\tCTRL+1", "Configuration\tALT+1", Qt::Key_1},
        {IDM_SELECT_RADIO2, IDM_CONFIG_RADIO2, "ICOM &2 (CI-V Bus)\tCTRL+2", "Configuration\tALT+2", Qt::Key_2},
        {IDM_SELECT_RADIO3, IDM_CONFIG_RADIO3, "ICOM &3 (CI-V Bus)\tCTRL+3", "Configuration\tALT+3", Qt::Key_3},
        {IDM_SELECT_RADIO4, IDM_CONFIG_RADIO4, "ICOM &4 (CI-V Bus)\tCTRL+4", "Configuration\tALT+4", Qt::Key_4},
    };
    for (int i = 0; i < 4; ++i) {
        const RadioCmd& r = radios[i];
        const int n = i + 1;
        auto* sel = new QAction(QString::fromLatin1(r.selectText), this);
        sel->setObjectName(QStringLiteral("cmd%1").arg(r.selectId));
        sel->setShortcut(QKeySequence(Qt::CTRL | r.key));
        connect(sel, &QAction::triggered, this, [this, n] { OnSelectRadio(n); });
        radio->addAction(sel);
        m_Actions.emplace_back(r.selectId, sel);
        auto* cfg = new QAction(QString::fromLatin1(r.configText), this);
        cfg->setObjectName(QStringLiteral("cmd%1").arg(r.configId));
        cfg->setShortcut(QKeySequence(Qt::ALT | r.key));
        connect(cfg, &QAction::triggered, this, [this, n] { OnConfigureRadio(n); });
        radio->addAction(cfg);
        m_Actions.emplace_back(r.configId, cfg);
        radio->addSeparator();
    }
    AddCommand(radio, IDM_INFO_F4, "&Info\tF4", QKeySequence(Qt::Key_F4), &CMainFrame::OnInfoF4);
    radio->addSeparator();
    // Alt+F4 is the system's close, which reaches closeEvent.
    AddCommand(radio, IDM_EXIT, "E&xit\tALT+F4", QKeySequence(), &CMainFrame::OnExit);

    QAction* remote = AddCommand(nullptr, IDM_REMOTE, "R&emote [F2]", QKeySequence(Qt::Key_F2), &CMainFrame::OnRemote);
    removeAction(remote);
    bar->addAction(remote);
    QAction* scan = AddCommand(nullptr, IDM_SCAN, "&Scan [F3]", QKeySequence(Qt::Key_F3), &CMainFrame::OnScan);
    removeAction(scan);
    bar->addAction(scan);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    AddCommand(options, IDM_COM_SETTINGS, "COM: &Settings\tF9", QKeySequence(Qt::Key_F9), &CMainFrame::OnComSettings);
    AddCommand(options, IDM_COM_CHECK_PORTS, "COM: Check P&orts\tF8", QKeySequence(Qt::Key_F8),
               &CMainFrame::OnCheckPorts);
    AddCommand(options, IDM_COM_CLEAR_RX, "COM: Clear RX-&Buffer", QKeySequence(), &CMainFrame::OnClearRxBuffer);
    options->addSeparator();
    AddCommand(options, IDM_MEMORIES_CLEAR, "ICOM (CI-V Bus) : Clear Radio-Memories", QKeySequence(),
               &CMainFrame::OnClearRadioMemories);
    AddCommand(options, IDM_MEMORIES_FROM_FILE, "ICOM (CI-V Bus) : Set Radio-Memories from File", QKeySequence(),
               &CMainFrame::OnSetMemoriesFromFile);
    AddCommand(options, IDM_ICOM_OPTIONS, "ICOM (CI-V Bus) : Opt&ions\t[CTRL+I]", QKeySequence(Qt::CTRL | Qt::Key_I),
               &CMainFrame::OnIcomOptions);

    QMenu* info = bar->addMenu(QStringLiteral("&Info"));
    AddCommand(info, IDM_INFO, "&Info\tF1", QKeySequence(Qt::Key_F1), &CMainFrame::OnInfo);
    AddCommand(info, IDM_ABOUT, "&About", QKeySequence(), &CMainFrame::OnAbout);

    AddCommand(nullptr, IDM_TEST_BEEP, "Test beep", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
               &CMainFrame::OnTestBeep);
}

// ---------------------------------------------------------------------------

void CMainFrame::MoveWindow(int x, int y, int w, int h)
{
    // The rectangle is the outer one; take off the frame where it is known.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int dw = frame.width() - client.width();
    const int dh = frame.height() - client.height();
    move(x, y);
    resize(qMax(1, w - dw), qMax(1, h - dh));
}

void CMainFrame::CaptureWindowRect()
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    m_WinRect.left = frame.x();
    m_WinRect.top = frame.y();
    m_WinRect.right = frame.x() + frame.width();
    m_WinRect.bottom = frame.y() + frame.height();
    // The metrics of this window's own frame: the border width for both
    // directions, the caption above the client area, the menu bar.
    const int border = qMax(0, client.x() - frame.x());
    m_FrameCX = border;
    m_FrameCY = border;
    m_CaptionH = qMax(0, client.y() - frame.y() - border);
    m_MenuH = menuBar()->isVisible() ? menuBar()->height() : 0;
    m_ClientRect.left = m_WinRect.left + m_FrameCY;
    m_ClientRect.top = m_WinRect.top + m_CaptionH + m_MenuH + m_FrameCX;
    m_ClientRect.right = m_WinRect.right - m_FrameCY;
    m_ClientRect.bottom = m_WinRect.bottom - m_FrameCX;
}

void CMainFrame::Invalidate() { m_Client->update(); }

void CMainFrame::ShowPane() { m_StatusBar->SetPaneText(PaneText); }

void CMainFrame::OnPaint(QPainter& p)
{
    p.setFont(m_Client->font());
    QFontMetrics fm(p.font());
    m_LineHeight = fm.height() + fm.leading();
    // While a radio's configuration dialog is up the pane keeps its
    // "Configuration of Radio" text, even when the window repaints meanwhile.
    if (!m_Configuring) {
        BuildStatusText(1);
        ShowPane();
    }
    DrawRadioInfo(p);
}

void CMainFrame::DrawRadioInfo(QPainter& p)
{
    m_LastDrawn.clear();
    if (Fenced())
        return;
    const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
    QFontMetrics fm(p.font());
    const int h = m_LineHeight;
    int x = 0;
    int y = 0;
    auto piece = [&](const QString& text, const QColor& color) {
        p.setPen(color);
        p.drawText(x, y + fm.ascent(), text);
        m_LastDrawn.push_back({text, x, y, color});
        x += fm.horizontalAdvance(text);
    };
    for (int n = 1; n <= 4; ++n) {
        const RadioRecord& r = RadioTable[n - 1];
        if (r.Radio[0] == '\0' && r.IB_Adr[0] == '\0')
            continue;
        x = 0;
        piece(QStringLiteral("RADIO %1 (ICOM CI-V): ").arg(n), red);
        piece(AnsiToQString(r.Radio) + QStringLiteral(" (") + AnsiToQString(r.IB_Adr) + QStringLiteral("/")
                  + QString::number(r.IB_Data) + QStringLiteral(")  "),
              black);
        piece(QStringLiteral("F[MHz]: ") + AnsiToQString(r.Fmin) + QStringLiteral(" - ") + AnsiToQString(r.Fmax), blue);
        y += 2 * h;
    }
    x = 0;
    piece(QStringLiteral("ICOM CI-V Bus  CMD-Confirmation: %1  CMD-Delay: %2").arg(ConfirmationOn).arg(CmdDel), black);
    y += 2 * h;
    x = 0;
    piece(QStringLiteral("Selected Radio: "), black);
    piece(QStringLiteral("RADIO %1").arg(RadioSelection + 1), red);
    y += h;
    x = 0;
    piece(QStringLiteral("(Selection: CTRL+x / Configuration: ALT+x)"), black);
    y += 2 * h;
    x = 0;
    piece(QStringLiteral("COM Polling-Mode: "), black);
    piece(COM_Poll_Mode == POLL_CONTINUOUS ? QStringLiteral("Continuous")
                                           : QStringLiteral("Interval=%1 ms").arg(COM_Poll_Interval),
          black);
}

void CMainFrame::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    Invalidate();
}

bool CMainFrame::event(QEvent* e)
{
    // No menu prompts in the status bar.
    if (e->type() == QEvent::StatusTip)
        return true;
    // A window of its own has gone (the Remote dialog and its display): the
    // summary, not drawn while the dialog was open, is painted again.
    if (e->type() == QEvent::ChildRemoved)
        Invalidate();
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (Fenced()) {
        e->ignore();
        return;
    }
    if (MemoryRunBusy) {
        // A memory run owns the port: the window closes when it has ended.
        m_CloseAfterRun = true;
        e->ignore();
        return;
    }
    CloseRemoteWindowsOnExit();
    CloseScanWindowsOnExit();
    if (ActiveMsgWin)
        delete ActiveMsgWin;  // its destructor clears the pointer; the waiting ShowMsgWin sees it gone
    CaptureWindowRect();
    WinX = m_WinRect.left;
    WinY = m_WinRect.top;
    WinW = m_WinRect.Width();
    WinH = m_WinRect.Height();
    // Accepted: the window goes and the object is deleted (WA_DeleteOnClose);
    // the destructor writes LuICOM.INI.
    e->accept();
}

// ---------------------------------------------------------------------------

void CMainFrame::OnSelectRadio(int n)
{
    if (PortHeld())
        return;
    RadioSelection = n - 1;
    Invalidate();
    BuildStatusText(1);
    ShowPane();
}

void CMainFrame::OnConfigureRadio(int n)
{
    if (PortHeld())
        return;
    RadioSelection = n - 1;
    BuildStatusText(2);
    ShowPane();
    {
        ICOM_SETTINGS_Dlg dlg(this);
        dlg.LoadFromRecord(n - 1);
        m_Configuring = true;
        const int result = dlg.DoModal();
        m_Configuring = false;
        if (result == IDOK)
            dlg.StoreToRecord(n - 1);
    }
    Invalidate();
    BuildStatusText(1);
    ShowPane();
}

void CMainFrame::OnInfoF4()
{
    // Drawing happens in the paint step; outside it the summary is repainted
    // whole (it draws nothing while fenced).
    if (Fenced())
        return;
    Invalidate();
}

void CMainFrame::OnExit()
{
    if (Fenced())
        return;
    close();
}

bool CMainFrame::PortAvailableForDialog()
{
    Invalidate();
    TestComPort(COM_PORT);
    if (COM_PORT < 0 || COM_PORT >= 20 || ComPortAvailable[COM_PORT] == 0) {
        MsgBox(kCaption, PortBoxText("Selected COM-Port is NOT available").c_str(), BOX_ERROR);
        return false;
    }
    return true;
}

void CMainFrame::NoteClientCorner()
{
    CaptureWindowRect();
    MainClientLeft = m_ClientRect.left;
    MainClientTop = m_ClientRect.top;
}

void CMainFrame::OnRemote()
{
    if (PortHeld() || !PortAvailableForDialog())
        return;
    NoteClientCorner();
    OpenRemoteDialog(this);
}

void CMainFrame::OnScan()
{
    if (PortHeld() || !PortAvailableForDialog())
        return;
    // The scan works on the selected radio's record.
    if (RadioSelection < 0 || RadioSelection > 3) {
        MsgBox(kCaption, "Configure/Select a Radio", BOX_ERROR);
        return;
    }
    NoteClientCorner();
    OpenScanDialog(this);
}

void CMainFrame::OnComSettings()
{
    if (PortHeld())
        return;
    {
        COMSETTINGSDlg dlg(this);
        dlg.m_PollMode = COM_Poll_Mode != POLL_CONTINUOUS ? POLL_INTERVAL : POLL_CONTINUOUS;
        dlg.m_PollInterval = std::to_string(COM_Poll_Interval);
        if (dlg.DoModal() == IDOK) {
            COM_Poll_Mode = dlg.m_PollMode != POLL_CONTINUOUS ? POLL_INTERVAL : POLL_CONTINUOUS;
            const int interval = CStringToInt(dlg.m_PollInterval.c_str());
            COM_Poll_Interval = (interval >= 1 && interval <= 1000) ? interval : 10;
        }
    }
    Invalidate();
    BuildStatusText(1);
    ShowPane();
}

void CMainFrame::OnCheckPorts()
{
    if (PortHeld())
        return;
    CheckComPorts(1);
}

void CMainFrame::OnClearRxBuffer()
{
    // Only while a dialog holds the port.
    if (!Fenced())
        return;
    IcomPort.ClrRXBuf();
}

void CMainFrame::OnClearRadioMemories()
{
    if (Fenced())
        return;
    ClearRadioMemories(this);
    CloseIfAskedDuringRun();
}

void CMainFrame::OnSetMemoriesFromFile()
{
    if (Fenced())
        return;
    SetMemoriesFromFile(this);
    CloseIfAskedDuringRun();
}

void CMainFrame::CloseIfAskedDuringRun()
{
    // The run's handler is still on the stack: close once it has returned.
    if (m_CloseAfterRun && !MemoryRunBusy) {
        m_CloseAfterRun = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void CMainFrame::OnIcomOptions()
{
    // A memory run works with the command delay and the confirmation as
    // they were at its start.
    if (MemoryRunBusy)
        return;
    ICOM_OPTIONS_Dlg dlg(this);
    dlg.m_SMeterMode = SMeterMode;
    dlg.m_ReadMode = SQLSM_Cont;
    dlg.m_Confirmation = ConfirmationOn;
    dlg.m_DelayText = std::to_string(CmdDel);
    if (dlg.DoModal() != IDOK)
        return;
    // A group left without a choice keeps its setting.
    if (dlg.m_SMeterMode >= 0)
        SMeterMode = dlg.m_SMeterMode;
    if (dlg.m_ReadMode >= 0)
        SQLSM_Cont = dlg.m_ReadMode;
    ConfirmationOn = dlg.m_Confirmation;
    int del = CStringToInt(dlg.m_DelayText.c_str());
    if (del < 0)
        del = 0;
    if (del > 1000)
        del = 1000;
    CmdDel = del;
}

void CMainFrame::OnInfo()
{
    // The information text from the start directory, else from beside the
    // program.
    RunNotepad(HelpFilePath("LuICOM.TXT").c_str());
}

void CMainFrame::OnAbout()
{
    // Its box would hold up a memory run, and a Stop clicked meanwhile.
    if (MemoryRunBusy)
        return;
    MsgBox(kCaption, "LuICOM Version 1.0\nICOM CI-V Bus radio controller\nby Brenk", BOX_PLAIN);
}

void CMainFrame::OnTestBeep() { SignalBeep(); }

// ---------------------------------------------------------------------------

CLuICOMApp::CLuICOMApp(int& argc, char** argv) : QApplication(argc, argv)
{
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &CLuICOMApp::SyncNotifier);
    // The descriptor must not stay watched once the port lets it go: events
    // processed before the next idle moment would poll a closed descriptor.
    SetIcomPortReleaseHook([this] { DropNotifier(); });
}

void CLuICOMApp::DropNotifier()
{
    if (m_Notifier) {
        m_Notifier->setEnabled(false);
        m_Notifier->deleteLater();
        m_Notifier = nullptr;
    }
    m_NotifierFd = -1;
}

CLuICOMApp::~CLuICOMApp()
{
    SetIcomPortReleaseHook({});
    if (m_Frame)
        delete m_Frame.data();
}

int CLuICOMApp::InitInstance()
{
    // Settings belong to the directory the program was started in, whatever
    // a file dialog browses later.
    plat::SetSettingsDir(plat::WorkingDir());
    m_Frame = new CMainFrame;
    SetMainWindow(m_Frame);
    // The closed frame goes from the event loop and saves the settings; a
    // box it shows then (a full disk) is up when the loop would see its last
    // window close, so the program ends when the frame has gone.
    connect(m_Frame, &QObject::destroyed, this, [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::quit();
    });
    m_Frame->setWindowTitle(QString::fromLatin1(kCaption));
    // The stored rectangle is the outer one, applied again once the window
    // manager has framed the window.
    ShowAtOuterRect(m_Frame, QRect(WinX, WinY, WinW, WinH));
    // SIGTERM, SIGHUP and SIGINT end the program as closing the window does:
    // a memory run stops as its Stop stops it, a scan as Stop, and the scan
    // and Remote dialogs close as their E&XIT closes them.
    EndOnSignal("LuICOM", m_Frame, [] {
        if (TheMemoryRunWin)
            TheMemoryRunWin->reject();
        ExitScanDialog();
        ExitRemoteDialog();
    });
    return 1;
}

int CLuICOMApp::OnIdle(int count)
{
    (void)count;
    if (RemoteOpen == 1 && COM_Poll_Mode == POLL_CONTINUOUS && ExchangeBusy == 0) {
        m_LastPoll = IcomPort.PollOnce();
        return 1;
    }
    return 0;
}

bool CLuICOMApp::PollWanted() const
{
    return RemoteOpen == 1 && COM_Poll_Mode == POLL_CONTINUOUS && ExchangeBusy == 0 && IcomPort.IsOpen() && !m_Backoff
        && QThread::currentThread()->loopLevel() <= 1;
}

// Runs each time the event loop is about to wait: the idle moment. The
// notifier watches the port only while an idle poll could take a frame, so a
// quiet bus costs nothing and a waiting byte wakes the loop at once.
void CLuICOMApp::SyncNotifier()
{
    const int fd = IcomPort.IsOpen() && IcomPort.m_hCom ? IcomPort.m_hCom->pollFd() : -1;
    if (fd != m_NotifierFd) {
        DropNotifier();
        m_NotifierFd = fd;
        if (fd >= 0) {
            m_Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_Notifier, &QSocketNotifier::activated, this, &CLuICOMApp::OnPortReadable);
        }
    }
    if (m_Notifier) {
        const bool wanted = PollWanted();
        if (m_Notifier->isEnabled() != wanted)
            m_Notifier->setEnabled(wanted);
    }
}

void CLuICOMApp::OnPortReadable()
{
    if (!PollWanted()) {
        // Not now (an exchange waits, a modal loop runs): the next idle
        // moment arms the notifier again.
        if (m_Notifier)
            m_Notifier->setEnabled(false);
        return;
    }
    OnIdle(m_IdleCount++);
    // Readable without a byte (a hung-up line): look again a little later
    // instead of spinning on it. Bytes that stay queued because no radio is
    // selected to take them: nothing can be taken until one is, so look
    // again at a slower pace.
    const bool noRadio = RadioSelection < 0 || RadioSelection > 3;
    const bool stuck = m_LastPoll == RK_UNKNOWN && noRadio;
    if (m_LastPoll == RK_NOTHING || stuck) {
        m_Backoff = true;
        if (m_Notifier)
            m_Notifier->setEnabled(false);
        QTimer::singleShot(stuck ? 50 : 5, this, [this] { m_Backoff = false; });
    }
    // Bytes still waiting in the driver keep the descriptor readable; those
    // the device already holds do not, so the next frame is looked for at
    // once while any wait.
    if (m_LastPoll != RK_NOTHING && PollWanted() && IcomPort.WaitInput(0))
        QTimer::singleShot(0, this, [this] {
            if (PollWanted())
                OnPortReadable();
        });
}
