// LuTerm's main window comes back where it was closed: three starts and
// closes leave LUTERM.INI byte for byte as it was. Under a window manager
// besides: a box shown during a run leaves the keyboard with the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/end_signals.h"
#include "platform/serial_lock.h"
#include "terminal/core/com_port.h"

#include "platform/port_map.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/main_frame.h"
#include "terminal/ui/script_transfer.h"
#include "terminal/ui/term_ui.h"
#include "terminal/ui/tx_view.h"
#include "tests/placement_support.h"
#include "tests/support/test_main.h"

namespace {

CLuTermApp* g_App = nullptr;

placement::Program LuTerm()
{
    return {
        "LUTERM.INI",
        "[WINDOW POSITION]",
        {"WIN_X", "WIN_Y", "WIN_W", "WIN_H"},
        [] {
            ResetTermSettings();
            plat::SetSettingsDir(QDir::currentPath().toStdString());
        },
        [](const QRect& r) {
            WIN_X = r.x();
            WIN_Y = r.y();
            WIN_W = r.width();
            WIN_H = r.height();
            return SaveTermSettings() == 1;
        },
        [] {
            EXPECT_TRUE(g_App->InitInstance());
            return static_cast<QWidget*>(g_App->MainFrame());
        },
        [] {
            g_App->MainFrame()->close();
            g_App->ExitInstance();  // the frame goes and writes the settings
        },
        [] { g_App->ExitInstance(); },  // as the program's main goes on after its event loop
    };
}

TEST(LuTermPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const placement::Program program = LuTerm();
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 600, 450)},
                                    {"stored rectangle", true, QRect(120, 60, 640, 480), QRect(120, 60, 640, 480)},
                                });
}

TEST(LuTermPlacement, StartBoxIsCentredOnTheMainWindow) { placement::CheckStartBoxCentred(LuTerm(), "LuTerm"); }

TEST(LuTermPlacement, SettingsFileThatCannotBeWrittenAtExitIsTold)
{
    placement::CheckSettingsNotWritableAtExit(LuTerm(), "LuTerm");
}

// The far end of a pseudo-terminal, held open for the test: the slave is
// LuTerm's COM1.
class Pty {
public:
    Pty()
    {
        m_Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_Master >= 0 && ::grantpt(m_Master) == 0 && ::unlockpt(m_Master) == 0)
            m_Slave = ::ptsname(m_Master);
    }
    ~Pty()
    {
        if (m_Master >= 0)
            ::close(m_Master);
    }
    const std::string& Slave() const { return m_Slave; }

private:
    int m_Master = -1;
    std::string m_Slave;
};

std::vector<std::string> LockFiles(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("LCK..", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

// A desktop's logout or kill ends LuTerm as closing its window does: the
// open port is closed as F9 closes it (its lock file goes, its exclusive
// mode is cleared), LUTERM.INI keeps where the window was moved to, and the
// program's exit code is 0. The next start opens the same device.
TEST(LuTermPlacement, SigtermClosesThePortSavesTheSettingsAndEndsWithZero)
{
    placement::CaseDir dir;
    Pty pty;
    ASSERT_FALSE(pty.Slave().empty());
    const std::string locks = dir.Path("locks");
    ASSERT_TRUE(std::filesystem::create_directory(locks));
    const std::string oldLocks = plat::SerialLockDir();
    plat::SetSerialLockDir(locks);
    std::ofstream(dir.Path("COMPORTS.INI")) << "COM1=" << pty.Slave() << "\r\n";

    ResetTermSettings();
    plat::SetSettingsDir(QDir::currentPath().toStdString());
    ASSERT_TRUE(g_App->InitInstance());
    CMainFrame* frame = g_App->MainFrame();
    placement::WaitPlaced(frame);
    const QRect moved = placement::MoveOuter(frame, QPoint(150, 90));
    frame->OnComOpenClose();
    ASSERT_EQ(ComOpened, 1);
    EXPECT_EQ(LockFiles(locks).size(), 1u);

    EXPECT_EQ(placement::EndBySignal(SIGTERM), 0);
    g_App->ExitInstance();  // as the program's main goes on after its event loop
    EXPECT_EQ(ComOpened, 0);
    EXPECT_FALSE(ComPort.m_Open);
    EXPECT_TRUE(LockFiles(locks).empty());
    const std::string ini = ReadBytes("LUTERM.INI");
    EXPECT_EQ(ini.rfind("[WINDOW POSITION]\r\nWIN_X=" + std::to_string(moved.x())
                            + "\r\nWIN_Y=" + std::to_string(moved.y()) + "\r\n",
                        0),
              0u)
        << ini.substr(0, 80);
    plat::ForgetEndSignal();

    // The next start: the same device opens.
    ResetTermSettings();
    ASSERT_TRUE(g_App->InitInstance());
    g_App->MainFrame()->OnComOpenClose();
    EXPECT_EQ(ComOpened, 1);
    g_App->MainFrame()->OnComOpenClose();
    g_App->MainFrame()->close();
    g_App->ExitInstance();
    plat::SetSerialLockDir(oldLocks);
}

// Under a window manager: the box that says the keyboard waits for a run
// shows beside the main window without taking the keyboard from it, and F9
// typed on then ends the run at once.
TEST(LuTermPlacement, KeyboardWaitsBoxLeavesTheKeyboardWithTheMainWindow)
{
    if (!placement::OnX())
        GTEST_SKIP() << "the focus is the window manager's";
    placement::CaseDir dir;
    Pty pty;
    ASSERT_FALSE(pty.Slave().empty());
    std::ofstream(dir.Path("COMPORTS.INI")) << "COM1=" << pty.Slave() << "\r\n";
    std::ofstream(dir.Path("wait.txt")) << "AB\r\n<WAIT 30000>\r\nCD\r\n";
    ResetTermSettings();
    plat::SetSettingsDir(QDir::currentPath().toStdString());
    ASSERT_TRUE(g_App->InitInstance());
    CMainFrame* frame = g_App->MainFrame();
    placement::WaitPlaced(frame);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame; }, 5000));
    frame->OnComOpenClose();
    ASSERT_EQ(ComOpened, 1);

    // From inside the run: Enter, then, once the box has been on screen for
    // a while, F9 to whichever window has the keyboard.
    QWidget* active = nullptr;
    bool typed = false, pressed = false;
    QElapsedTimer shown;
    QTimer hook;
    hook.setInterval(20);
    QObject::connect(&hook, &QTimer::timeout, [&] {
        if (!SendRunning || pressed)
            return;
        if (!typed) {
            typed = true;
            QTest::keyClick(TheTxView, Qt::Key_Return);
            return;
        }
        QWidget* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == kKeyboardWaitsBox && w->isVisible() && w->windowHandle()
                && w->windowHandle()->isExposed())
                box = w;
        if (!box)
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 500)
            return;
        pressed = true;
        active = QApplication::activeWindow();
        QTest::keyClick(active ? active : frame, Qt::Key_F9);
    });
    hook.start();
    QElapsedTimer run;
    run.start();
    bool done = false;
    QTimer::singleShot(0, [&] {
        RunScript(dir.Path("wait.txt"));
        done = true;
    });
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] { StopSendRun(); });
    rescue.start(20000);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    hook.stop();
    EXPECT_TRUE(pressed) << "no box";
    EXPECT_EQ(active, frame) << "the box took the keyboard";
    EXPECT_EQ(ComOpened, 0);
    EXPECT_LT(run.elapsed(), 15000) << "F9 did not end the run";
    frame->close();
    g_App->ExitInstance();
}

}  // namespace

// Offscreen, or with --x11 on the X display of the test run, with the
// program's own application object.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = placement::SelectPlatform;
    m.app = [](int& argc, char** argv, const std::function<int()>& tests) {
        int qargc = 1;  // the program reads its own command line
        CLuTermApp app(qargc, argv);
        app.setQuitOnLastWindowClosed(false);
        g_App = &app;
        return tests();
    };
});
