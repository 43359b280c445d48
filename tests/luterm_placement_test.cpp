// LuTerm's main window comes back where it was closed: three starts and
// closes leave LUTERM.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/port_map.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/main_frame.h"
#include "tests/placement_support.h"
#include "tests/support/test_main.h"

namespace {

CLuTermApp* g_App = nullptr;

TEST(LuTermPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    placement::Program program {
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
    };
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 600, 450)},
                                    {"stored rectangle", true, QRect(120, 60, 640, 480), QRect(120, 60, 640, 480)},
                                });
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
