// LuCW's main window comes back where it was closed: three starts and
// closes leave CW.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

#include "cwtrainer/cw_settings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/main_frame.h"
#include "platform/end_signals.h"
#include "platform/speaker.h"
#include "tests/placement_support.h"
#include "tests/support/test_main.h"

namespace {

std::unique_ptr<CLuCWApp> g_App;

placement::Program LuCW()
{
    return {
        "CW.INI",
        "[WINDOW POSITION]",
        {"WIN_X", "WIN_Y", "WIN_W", "WIN_H"},
        [] { ResetCwSettings(); },
        [](const QRect& r) {
            WIN_X = r.x();
            WIN_Y = r.y();
            WIN_W = r.width();
            WIN_H = r.height();
            return SaveCwSettings() == 1;
        },
        [] {
            g_App = std::make_unique<CLuCWApp>();
            EXPECT_TRUE(g_App->InitInstance());
            return static_cast<QWidget*>(g_App->MainFrame());
        },
        [] {
            g_App->MainFrame()->close();
            g_App.reset();  // the frame goes with the application and writes the settings
        },
        [] { g_App.reset(); },  // as the program's main goes on after its event loop
    };
}

TEST(LuCWPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const placement::Program program = LuCW();
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 600, 450)},
                                    {"stored rectangle", true, QRect(90, 70, 660, 500), QRect(90, 70, 660, 500)},
                                });
}

TEST(LuCWPlacement, StartBoxIsCentredOnTheMainWindow) { placement::CheckStartBoxCentred(LuCW(), "LuCW"); }

TEST(LuCWPlacement, SettingsFileThatCannotBeWrittenAtExitIsTold)
{
    placement::CheckSettingsNotWritableAtExit(LuCW(), "LuCW");
}

// A desktop's logout or kill during a random run ends LuCW as Stop and then
// closing the window do: the run stops, CW.INI keeps where the window was
// moved to (and the idle mode), and the program's exit code is 0.
TEST(LuCWPlacement, SigtermDuringARunStopsItSavesTheSettingsAndEndsWithZero)
{
    placement::CaseDir dir;
    ResetCwSettings();
    g_App = std::make_unique<CLuCWApp>();
    ASSERT_TRUE(g_App->InitInstance());
    CMainFrame* frame = g_App->MainFrame();
    placement::WaitPlaced(frame);
    const QRect moved = placement::MoveOuter(frame, QPoint(140, 100));

    int tones = 0;
    plat::SetSpeakerHook([&](uint32_t, uint32_t) {
        if (++tones == 1)
            ::kill(::getpid(), SIGTERM);  // the run is under way
    });
    QTimer::singleShot(0, frame->View(), &CCwView::OnStartRandom);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    plat::SetSpeakerHook({});
    EXPECT_GE(tones, 1);
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    g_App.reset();  // as the program's main goes on after its event loop

    const std::string ini = ReadBytes("CW.INI");
    EXPECT_EQ(ini.rfind("[WINDOW POSITION]\r\nWIN_X=" + std::to_string(moved.x())
                            + "\r\nWIN_Y=" + std::to_string(moved.y()) + "\r\n",
                        0),
              0u)
        << ini.substr(0, 80);
    EXPECT_NE(ini.find("\r\nCW_Mode=0\r\n"), std::string::npos);
    plat::ForgetEndSignal();
}

}  // namespace

// Offscreen, or with --x11 on the X display of the test run.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = placement::SelectPlatform;
    m.around = [](const std::function<int()>& runAll) {
        qApp->setQuitOnLastWindowClosed(false);
        return runAll();
    };
});
