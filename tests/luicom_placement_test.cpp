// LuICOM's main window comes back where it was closed: three starts and
// closes leave LuICOM.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/shell/main_frame.h"
#include "tests/placement_support.h"

namespace {

CLuICOMApp* g_App = nullptr;

TEST(LuICOMPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    placement::Program program {
        "LuICOM.INI",
        "[WINDOW]",
        {"WinX", "WinY", "WinW", "WinH"},
        [] {
            ResetIcomSettings();
            ResetRadioTable();
        },
        [](const QRect& r) {
            WinX = r.x();
            WinY = r.y();
            WinW = r.width();
            WinH = r.height();
            return SaveIniFile("LuICOM.INI") == 1;
        },
        [] {
            g_App->InitInstance();
            return static_cast<QWidget*>(g_App->MainFrame());
        },
        [] {
            g_App->MainFrame()->close();  // the frame goes and writes the settings
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(g_App->MainFrame(), nullptr);
        },
    };
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 620, 520)},
                                    {"stored rectangle", true, QRect(100, 80, 700, 540), QRect(100, 80, 700, 540)},
                                });
}

}  // namespace

int main(int argc, char** argv)
{
    const int rc = placement::SelectPlatform(argc, argv);
    if (rc >= 0)
        return rc;
    CLuICOMApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    g_App = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
