#include "luterm_app.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>
#include <QSplitter>
#include <cstring>
#include <string>

#include "app_requests.h"
#include "common/end_on_signal.h"
#include "common/msg.h"
#include "common/win_place.h"
#include "platform/paths.h"
#include "rx_view.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

namespace {
// Modem lines and queue between input notifications, and input that
// trickles in (a real line), 25 times a second: the first bytes after a
// quiet spell show at once, a steady stream in frames of 40 ms. A quiet
// device without modem lines needs no timer.
constexpr int kLinePollMs = 40;
constexpr int kTrickleBytes = 1024;  // a pass smaller than this waits for the line timer
constexpr int kRecentFiles = 4;

// The command line as one text, the way the system hands it to a program:
// the arguments after the program name, blank-separated, quoted when they
// hold blanks.
std::string RawCommandLine(const QStringList& args)
{
    std::string raw;
    for (qsizetype i = 1; i < args.size(); ++i) {
        std::string a = QFile::encodeName(args[i]).toStdString();
        if (a.find(' ') != std::string::npos)
            a = '"' + a + '"';
        if (!raw.empty())
            raw += ' ';
        raw += a;
    }
    return raw;
}
}  // namespace

CLuTermApp::CLuTermApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("LuTerm"));
    setApplicationName(QStringLiteral("LuTerm"));
    m_lineTimer.setInterval(kLinePollMs);
    connect(&m_lineTimer, &QTimer::timeout, this, [this] { IdlePass(false); });
    m_nextPass.setSingleShot(true);
    m_nextPass.setInterval(0);
    connect(&m_nextPass, &QTimer::timeout, this, [this] { IdlePass(false); });
    IdlePollingHook = [this] { UpdateIdlePolling(); };
    MainWindowCloseHook = [this] {
        if (m_pMainWnd)
            QMetaObject::invokeMethod(m_pMainWnd, "close", Qt::QueuedConnection);
    };
    ComOpenCloseHook = [this] {
        if (m_pMainWnd)
            m_pMainWnd->OnCommand(ID_COM_OPENCLOSE);
    };
}

CLuTermApp::~CLuTermApp()
{
    if (m_pMainWnd)
        ExitInstance();
    IdlePollingHook = nullptr;
    MainWindowCloseHook = nullptr;
    ComOpenCloseHook = nullptr;
}

CLuTermApp* CLuTermApp::Instance() { return qobject_cast<CLuTermApp*>(QCoreApplication::instance()); }

bool CLuTermApp::InitInstance()
{
    // No socket start-up: the terminal uses no sockets, so its start cannot
    // fail for want of them.
    LoadRecentFiles();

    // The raw command line is kept whole for the script runner.
    CmdLineScript = RawCommandLine(arguments());

    // A file named on the command line is opened as the (empty) document.
    QString docPath;
    const QStringList args = arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1Char('-'))) {
            docPath = args[i];
            break;
        }
    }
    if (!docPath.isEmpty()) {
        if (!FileCanOpen(QFile::encodeName(docPath).constData())) {
            const std::string msg = "Die Datei " + QFile::encodeName(docPath).toStdString()
                + " kann nicht ge\xF6"
                  "ffnet werden.";
            MsgBox("LuTerm", msg.c_str(), BOX_ERROR);
            return false;
        }
        m_Doc.SetTitle(QFileInfo(docPath).fileName());
        AddToRecentFileList(QFileInfo(docPath).absoluteFilePath());
    } else {
        m_Doc.SetTitle(QStringLiteral("Unbenannt"));
    }
    m_Doc.OnNewDocument();

    m_pMainWnd = new CMainFrame();
    if (!m_pMainWnd->OnCreateClient()) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
        return false;
    }
    // Message boxes belong to the main window and open centred on it.
    SetMainWindow(m_pMainWnd);
    m_pMainWnd->UpdateFrameTitle(m_Doc);

    // The stored outer rectangle, frame included.
    ShowAtOuterRect(m_pMainWnd, QRect(WIN_X, WIN_Y, WIN_W, WIN_H));
    if (QSplitter* s = m_pMainWnd->Splitter()) {
        const int total = s->height();
        s->setSizes({WIN_SPLITY, std::max(1, total - WIN_SPLITY)});
    }
    m_pMainWnd->update();

    StartDir = plat::WorkingDir();
    // SIGTERM, SIGHUP and SIGINT end the program as closing the window does,
    // an open port closed first as F9 closes it (which ends a run).
    EndOnSignal("LuTerm", m_pMainWnd, [this] {
        if (ComOpened && m_pMainWnd)
            m_pMainWnd->OnComOpenClose();
    });
    return true;
}

int CLuTermApp::ExitInstance()
{
    m_lineTimer.stop();
    m_nextPass.stop();
    delete m_rxNotifier;
    m_rxNotifier = nullptr;
    delete m_pMainWnd;  // its destructor saves the settings
    m_pMainWnd = nullptr;
    SaveRecentFiles();
    return 0;
}

int CLuTermApp::OnIdle(long, bool* bytesSeen)
{
    if (bytesSeen)
        *bytesSeen = false;
    if (COM_POLL_MODE == POLL_INTERVAL)
        return 0;
    if (!ComPort.m_Open)
        return 0;
    if (ComPort.BytesWaiting() != 0) {
        if (bytesSeen)
            *bytesSeen = true;
        SendUserMessage(TheRxView, UM_RX_DATA);
    }
    if (ComPort.ReadModemStatus() == 1)
        SendUserMessage(TheTxView, UM_MSR_CHANGED);
    return 1;
}

// The continuous poll mode polls whenever the program is idle. Here an idle
// pass runs when input arrives at the port and on a short timer for the
// modem lines, but only straight from the main loop: inside a handler's
// wait (a dialog, a message box, a delay) it waits until the loop is back.
void CLuTermApp::IdlePass(bool fromNotifier)
{
    if (m_depth != 1) {
        if (fromNotifier && m_rxNotifier) {
            m_rxNotifier->setEnabled(false);
            m_idleDeferred = true;
        }
        return;
    }
    bool bytes = false;
    OnIdle(0, &bytes);
    // A receive pass that stopped short of the end is followed at once:
    // the bytes it left may all be held by the device, which the input
    // notification does not see.
    if (bytes && TheRxView && TheRxView->InputLeft() && ComPort.m_Open)
        m_nextPass.start();
    if (!m_rxNotifier)
        return;
    // Input that trickles in (a real line) is taken once a line-timer
    // period, not in a pass for every few bytes.
    const bool trickle = bytes && TheRxView && !TheRxView->InputLeft() && TheRxView->LastPassBytes() < kTrickleBytes;
    if (fromNotifier && (!bytes || trickle))
        m_rxNotifier->setEnabled(false);  // readable without data (hang-up): wait for the timer
    else if (!fromNotifier && !trickle && !m_rxNotifier->isEnabled())
        m_rxNotifier->setEnabled(true);
    // A device without modem lines leaves the line timer nothing to read
    // while the notifier watches its input (a hang-up makes it readable
    // too): the timer runs only while the notifier waits for it.
    if (ComPort.HasModemLines() || !m_rxNotifier->isEnabled()) {
        if (!m_lineTimer.isActive())
            m_lineTimer.start();
    } else {
        m_lineTimer.stop();
    }
}

void CLuTermApp::UpdateIdlePolling()
{
    m_nextPass.stop();
    delete m_rxNotifier;
    m_rxNotifier = nullptr;
    m_idleDeferred = false;
    if (COM_POLL_MODE != POLL_INTERVAL && ComPort.m_Open) {
        const int fd = ComPort.m_hCom ? ComPort.m_hCom->pollFd() : -1;
        if (fd >= 0) {
            m_rxNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_rxNotifier, &QSocketNotifier::activated, this, [this] { IdlePass(true); });
        }
        m_lineTimer.start();
    } else {
        m_lineTimer.stop();
    }
}

bool CLuTermApp::notify(QObject* receiver, QEvent* e)
{
    ++m_depth;
    const bool r = QApplication::notify(receiver, e);
    if (--m_depth == 0 && ComOpened && ComPort.DeviceGone() && m_pMainWnd) {
        // The device went away during that event: with its handler done,
        // the port is closed as F9 closes it (bytes read so far are shown).
        ++m_depth;
        m_pMainWnd->OnComOpenClose();
        --m_depth;
    }
    if (m_depth == 0 && m_idleDeferred) {
        m_idleDeferred = false;
        if (m_rxNotifier)
            m_rxNotifier->setEnabled(true);
    }
    return r;
}

void CLuTermApp::AddToRecentFileList(const QString& path)
{
    m_RecentFiles.removeAll(path);
    m_RecentFiles.prepend(path);
    while (m_RecentFiles.size() > kRecentFiles)
        m_RecentFiles.removeLast();
}

void CLuTermApp::LoadRecentFiles()
{
    QSettings s;
    s.beginGroup(QStringLiteral("Recent File List"));
    m_RecentFiles.clear();
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = s.value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty())
            m_RecentFiles.append(f);
    }
}

void CLuTermApp::SaveRecentFiles()
{
    QSettings s;
    s.beginGroup(QStringLiteral("Recent File List"));
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= m_RecentFiles.size())
            s.setValue(key, m_RecentFiles[i - 1]);
        else
            s.remove(key);
    }
}
