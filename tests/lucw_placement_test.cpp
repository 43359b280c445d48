// LuCW's main window comes back where it was closed: three starts and
// closes leave CW.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "cwtrainer/cw_settings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/main_frame.h"
#include "tests/placement_support.h"
#include "tests/support/test_main.h"

namespace {

std::unique_ptr<CLuCWApp> g_App;

TEST(LuCWPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    placement::Program program {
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
    };
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 600, 450)},
                                    {"stored rectangle", true, QRect(90, 70, 660, 500), QRect(90, 70, 660, 500)},
                                });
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
