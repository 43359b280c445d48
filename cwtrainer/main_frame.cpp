/*
 * The main window builds the File, CW and Help menus with their shortcuts and wires them to its
 * own handlers and to the view. It loads CW.INI on construction and saves it on destruction. Its
 * command handlers return without acting while CwBusy() is true, and a close is ignored then.
 * CLuCWApp creates the frame, places it at the stored rectangle, records StartDir and routes
 * termination signals to Stop and a close. On close, the rectangle is captured and the directory
 * switched back to StartDir before the destructor writes the settings.
 */
#include "cwtrainer/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <cstdio>
#include <unistd.h>

#include "common/ansi.h"
#include "common/end_on_signal.h"
#include "common/ini_list.h"
#include "common/msg.h"
#include "common/strings.h"
#include "common/win_place.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_settings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/tone_output.h"
#include "platform/paths.h"
#include "platform/port_map.h"

// Stays empty until InitInstance sets it, and an empty value means no directory change is made. It
// is cut to CwPathSize - 1 characters.
std::string StartDir;

static const char AcceleratorText[]
    = "Accelerators\n\nGENERAL:\nF1\t: Help\nCTRL+F1\t: Accelerators\n\nVARIOUS:\nF2\t: Options\n"
      "F5\t: Keyboard\nF6\t: Random characters\nF7\t: Characters in file\nF9\t: Stop"
      "\nCTRL+D\t: Control-File Delete\nCTRL+S\t: Control-File Set\nCTRL+V\t: Control-File View";

CMainFrame::CMainFrame()
{
    m_View = new CCwView(this);
    setCentralWidget(m_View);
    // Loaded after the view exists but before PreCreateWindow, so the menu states and the
    // sound-card open see the stored CW_Mode and CW_Audio.
    LoadCwSettings();
    ShowSettingsNoticeLater(this, "LuCW");

    setWindowTitle(QStringLiteral("LuCW"));
    // Makes a named action. With a key it gets a shortcut valid across the whole window, and with
    // no menu it is added to the window itself so the shortcut still fires.
    auto add = [this](QMenu* menu, const char* name, const char* text, const QKeySequence& key) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (menu)
            menu->addAction(a);
        else
            addAction(a);
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* view = add(file, "controlFileView", "Control-File: &View\tCTRL+V", QKeySequence(Qt::CTRL | Qt::Key_V));
    QAction* del = add(file, "controlFileDelete", "Control-File: &Delete\tCTRL+D", QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction* set = add(file, "controlFileSet", "Control-File: &Set\tCTRL+S", QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    QAction* exitAction = add(file, "exit", "E&xit\tALT+F4", QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* cw = menuBar()->addMenu(QStringLiteral("&CW"));
    QAction* startKeyboard = add(cw, "startKeyboard", "Start: Use &Keyboard\tF5", QKeySequence(Qt::Key_F5));
    QAction* startRandom = add(cw, "startRandom", "Start: &Random characters\tF6", QKeySequence(Qt::Key_F6));
    QAction* startFile = add(cw, "startFile", "Start: Use Characters in &File\tF7", QKeySequence(Qt::Key_F7));
    cw->addSeparator();
    QAction* stop = add(cw, "stop", "&Stop\tF9", QKeySequence(Qt::Key_F9));
    cw->addSeparator();
    QAction* options = add(cw, "options", "&Options\tF2", QKeySequence(Qt::Key_F2));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* helpAction = add(help, "help", "&Help\tF1", QKeySequence(Qt::Key_F1));
    QAction* accel = add(help, "showAccelerators", "&Show Accelerators\tCTRL+F1", QKeySequence(Qt::CTRL | Qt::Key_F1));
    help->addSeparator();
    QAction* about = add(help, "about", "&About LuCW...", QKeySequence());
    // F10 is taken by a command that nothing handles.
    add(nullptr, "unused", "", QKeySequence(Qt::Key_F10));

    connect(view, &QAction::triggered, this, &CMainFrame::OnControlFileView);
    connect(del, &QAction::triggered, this, &CMainFrame::OnControlFileDelete);
    connect(set, &QAction::triggered, this, &CMainFrame::OnControlFileSet);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    connect(startKeyboard, &QAction::triggered, m_View, &CCwView::OnStartKeyboard);
    connect(startRandom, &QAction::triggered, m_View, &CCwView::OnStartRandom);
    connect(startFile, &QAction::triggered, m_View, &CCwView::OnStartFile);
    connect(stop, &QAction::triggered, m_View, &CCwView::OnStop);
    connect(options, &QAction::triggered, m_View, &CCwView::OnCwOptions);
    connect(helpAction, &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(accel, &QAction::triggered, this, &CMainFrame::OnShowAccelerators);
    connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);

    // Handed to the view before PreCreateWindow, which sets their enabled state from CW_Mode.
    m_View->SetMenuActions(startKeyboard, startRandom, startFile, stop);
    m_View->PreCreateWindow();
    m_View->setFocus();
}

// Writes CW.INI to the current directory when the frame is deleted. A close that was accepted has
// already captured the rectangle and changed to StartDir.
CMainFrame::~CMainFrame() { SaveCwSettings(); }

QAction* CMainFrame::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void CMainFrame::PlaceAndShow()
{
    // The stored rectangle is the outer one, frame included.
    ShowAtOuterRect(this, QRect(WIN_X, WIN_Y, WIN_W, WIN_H));
    m_View->setFocus();
}

void CMainFrame::CaptureWindowRect()
{
    // Uses the outer rectangle including the frame, the same kind PlaceAndShow restores.
    const QRect r = frameGeometry();
    WIN_X = r.x();
    WIN_Y = r.y();
    WIN_W = r.width();
    WIN_H = r.height();
}

void CMainFrame::focusInEvent(QFocusEvent* e)
{
    QMainWindow::focusInEvent(e);
    // Focus given to the frame is passed on, so keys reach the view's keyPressEvent.
    m_View->setFocus();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (CwBusy()) {
        e->ignore();
        return;
    }
    // Releases the sound card now; the view leaves it alone afterwards.
    CloseWaveOut();
    WavePrepared = 0;
    // Captured into the globals that SaveCwSettings writes when the frame is destroyed.
    CaptureWindowRect();
    if (!StartDir.empty() && chdir(StartDir.c_str()) != 0) {
        // stays where it is; the settings go to the current directory
    }
    e->accept();
}

void CMainFrame::OnAppAbout()
{
    if (CwBusy())
        return;
    MsgBox("LuCW", "LuCW  Version 1.0\n\nCW-Trainer", BOX_PLAIN);
}

void CMainFrame::OnHelp()
{
    if (CwBusy())
        return;
    RunNotepad(HelpFilePath("CW.HLP").c_str());
}

void CMainFrame::OnShowAccelerators()
{
    if (CwBusy())
        return;
    MsgBox("LuCW", AcceleratorText, BOX_PLAIN);
}

void CMainFrame::OnControlFileSet()
{
    if (CwBusy())
        return;
    if (!StartDir.empty() && chdir(StartDir.c_str()) != 0) {
        // the dialog starts from the current directory
    }
    std::string path;
    if (!RunCwFileDialog(this, false, "Set CW Control-File", CW_CTRL_File,
                         "CW Control - Files (*.CW) |*.cw|All Files  (*.*)   |*.*||", "cw", path))
        return;
    // A cancelled dialog, an empty path or a path of 250 characters or more leaves CW_CTRL_File
    // unchanged; 249 characters is the longest path kept.
    if (path.empty() || path.size() >= static_cast<size_t>(CwPathSize))
        return;
    StrCopy(CW_CTRL_File, path.c_str());
}

void CMainFrame::OnControlFileView()
{
    if (CwBusy())
        return;
    RunNotepad(CW_CTRL_File);
}

void CMainFrame::OnControlFileDelete()
{
    if (CwBusy())
        return;
    // A failure of remove, such as a missing file, is not reported, and SentCount is reset to 0
    // either way.
    std::remove(CW_CTRL_File);
    SentCount = 0;
}

bool CLuCWApp::InitInstance()
{
    // Set before the frame is built, so CW.INI is read from the starting directory.
    plat::SetSettingsDir(plat::WorkingDir());
    m_Frame = new CMainFrame();
    // Message boxes belong to the main window and open centred on it.
    SetMainWindow(m_Frame);
    m_Frame->PlaceAndShow();
    std::string dir = plat::WorkingDir();
    if (dir.size() >= static_cast<size_t>(CwPathSize))
        dir.resize(CwPathSize - 1);
    StartDir = dir;
    // SIGTERM, SIGHUP and SIGINT end the program as closing the window does,
    // a sending mode stopped first as Stop stops it.
    EndOnSignal("LuCW", m_Frame, [frame = QPointer<CMainFrame>(m_Frame)] {
        if (CW_Mode > CW_MODE_IDLE && frame)
            frame->View()->OnStop();
    });
    return true;
}

CLuCWApp::~CLuCWApp() { delete m_Frame; }
