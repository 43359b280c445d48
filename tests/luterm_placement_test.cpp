// LuTerm's main window comes back where it was closed: three starts and
// closes leave LUTERM.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "common/win_place.h"
#include "platform/port_map.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/main_frame.h"
#include "tests/placement_support.h"

namespace {

CLuTermApp* g_App = nullptr;

struct StartCase {
    const char* name;
    QRect stored;
    bool fileFirst;
    QRect expected;
};

std::string StartAndClose(QRect& shown)
{
    ResetTermSettings();
    plat::SetSettingsDir(QDir::currentPath().toStdString());
    EXPECT_TRUE(g_App->InitInstance());
    CMainFrame* frame = g_App->MainFrame();
    placement::WaitPlaced(frame);
    shown = OuterRect(frame);
    frame->close();
    g_App->ExitInstance();  // the frame goes and writes the settings
    return placement::ReadBytes("LUTERM.INI");
}

TEST(LuTermPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const StartCase cases[] = {
        {"no settings file", {}, false, QRect(0, 0, 600, 450)},
        {"stored rectangle", QRect(120, 60, 640, 480), true, QRect(120, 60, 640, 480)},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        placement::CaseDir dir;
        plat::SetSettingsDir(QDir::currentPath().toStdString());
        std::string before;
        if (c.fileFirst) {
            ResetTermSettings();
            WIN_X = c.stored.x();
            WIN_Y = c.stored.y();
            WIN_W = c.stored.width();
            WIN_H = c.stored.height();
            ASSERT_EQ(SaveTermSettings(), 1);
            before = placement::ReadBytes("LUTERM.INI");
            ASSERT_FALSE(before.empty());
        }
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            QRect shown;
            const std::string after = StartAndClose(shown);
            EXPECT_EQ(shown, c.expected);
            const std::string head = "[WINDOW POSITION]\r\nWIN_X=" + std::to_string(c.expected.x()) +
                                     "\r\nWIN_Y=" + std::to_string(c.expected.y()) +
                                     "\r\nWIN_W=" + std::to_string(c.expected.width()) +
                                     "\r\nWIN_H=" + std::to_string(c.expected.height()) + "\r\n";
            EXPECT_EQ(after.rfind(head, 0), 0u) << after.substr(0, 90);
            if (!before.empty()) {
                EXPECT_EQ(after, before);
            }
            before = after;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rc = placement::SelectPlatform(argc, argv);
    if (rc >= 0)
        return rc;
    int qargc = 1;  // the program reads its own command line
    CLuTermApp app(qargc, argv);
    app.setQuitOnLastWindowClosed(false);
    g_App = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
