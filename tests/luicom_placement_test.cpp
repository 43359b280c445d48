// LuICOM's main window comes back where it was closed: three starts and
// closes leave LuICOM.INI byte for byte as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "common/win_place.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/shell/main_frame.h"
#include "tests/placement_support.h"

namespace {

CLuICOMApp* g_App = nullptr;

struct StartCase {
    const char* name;
    QRect stored;     // rectangle in the settings file before the first start
    bool fileFirst;   // false: no settings file at the first start
    QRect expected;   // rectangle every start shows and every close stores
};

// One start and close of the program as a new process would do it.
std::string StartAndClose(QRect& shown)
{
    ResetIcomSettings();
    ResetRadioTable();
    g_App->InitInstance();
    QPointer<CMainFrame> frame = g_App->MainFrame();
    placement::WaitPlaced(frame);
    shown = OuterRect(frame);
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    return placement::ReadBytes("LuICOM.INI");
}

TEST(LuICOMPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const StartCase cases[] = {
        {"no settings file", {}, false, QRect(0, 0, 620, 520)},
        {"stored rectangle", QRect(100, 80, 700, 540), true, QRect(100, 80, 700, 540)},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        placement::CaseDir dir;
        std::string before;
        if (c.fileFirst) {
            ResetIcomSettings();
            ResetRadioTable();
            WinX = c.stored.x();
            WinY = c.stored.y();
            WinW = c.stored.width();
            WinH = c.stored.height();
            ASSERT_EQ(SaveIniFile("LuICOM.INI"), 1);
            before = placement::ReadBytes("LuICOM.INI");
        }
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            QRect shown;
            const std::string after = StartAndClose(shown);
            EXPECT_EQ(shown, c.expected);
            const std::string head = "[WINDOW]\r\nWinX=" + std::to_string(c.expected.x()) +
                                     "\r\nWinY=" + std::to_string(c.expected.y()) +
                                     "\r\nWinW=" + std::to_string(c.expected.width()) +
                                     "\r\nWinH=" + std::to_string(c.expected.height()) + "\r\n";
            EXPECT_EQ(after.rfind(head, 0), 0u) << after.substr(0, 80);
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
    CLuICOMApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    g_App = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
