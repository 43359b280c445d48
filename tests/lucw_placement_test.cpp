// LuCW's main window comes back where it was closed: three starts and
// closes leave CW.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QApplication>

#include "common/win_place.h"
#include "cwtrainer/cw_settings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/main_frame.h"
#include "tests/placement_support.h"

namespace {

struct StartCase {
    const char* name;
    QRect stored;
    bool fileFirst;
    QRect expected;
};

std::string StartAndClose(QRect& shown)
{
    ResetCwSettings();
    {
        CLuCWApp app;
        EXPECT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        placement::WaitPlaced(frame);
        shown = OuterRect(frame);
        frame->close();
    }  // the frame goes with the application and writes the settings
    return placement::ReadBytes("CW.INI");
}

TEST(LuCWPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const StartCase cases[] = {
        {"no settings file", {}, false, QRect(0, 0, 600, 450)},
        {"stored rectangle", QRect(90, 70, 660, 500), true, QRect(90, 70, 660, 500)},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        placement::CaseDir dir;
        std::string before;
        if (c.fileFirst) {
            ResetCwSettings();
            WIN_X = c.stored.x();
            WIN_Y = c.stored.y();
            WIN_W = c.stored.width();
            WIN_H = c.stored.height();
            ASSERT_EQ(SaveCwSettings(), 1);
            before = placement::ReadBytes("CW.INI");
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
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
