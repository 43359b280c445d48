// LuICOM's main window comes back where it was closed: three starts and
// closes leave LuICOM.INI byte for byte as it was. The scan's display lies
// where it should beside the scan dialog and stays above the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <string>

#include "civsim.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/win_place.h"
#include "platform/end_signals.h"
#include "platform/serial_lock.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/scan_data.h"
#include "radio/scan/scan_dlg.h"
#include "radio/scan/scan_view.h"
#include "radio/shell/main_frame.h"
#include "tests/placement_support.h"
#include "tests/support/test_main.h"

namespace {

CLuICOMApp* g_App = nullptr;
civsim::Bus* g_Bus = nullptr;

placement::Program LuICOM()
{
    return {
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
        [] {
            // As after the program's event loop: the frame has gone with it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(g_App->MainFrame(), nullptr);
        },
    };
}

TEST(LuICOMPlacement, ThreeStartsLeaveTheSettingsFileAsItWas)
{
    const placement::Program program = LuICOM();
    placement::CheckThreeStarts(program,
                                {
                                    {"no settings file", false, {}, QRect(0, 0, 620, 520)},
                                    {"stored rectangle", true, QRect(100, 80, 700, 540), QRect(100, 80, 700, 540)},
                                });
}

TEST(LuICOMPlacement, StartBoxIsCentredOnTheMainWindow)
{
    placement::CheckStartBoxCentred(LuICOM(), "LuICOM by Brenk");
}

TEST(LuICOMPlacement, SettingsFileThatCannotBeWrittenAtExitIsTold)
{
    placement::CheckSettingsNotWritableAtExit(LuICOM(), "LuICOM by Brenk");
}

// Closed as a user closes it, on a full disk: the real box comes up after
// the window has gone, and once it is answered the program ends (its event
// loop returns 0), the settings file as it was.
TEST(LuICOMPlacement, ClosedOnAFullDiskTheProgramEndsAfterItsBox)
{
    placement::CaseDir dir;
    ResetIcomSettings();
    ResetRadioTable();
    ASSERT_EQ(SaveIniFile("LuICOM.INI"), 1);
    const std::string before = ReadBytes("LuICOM.INI");
    g_App->setQuitOnLastWindowClosed(true);
    g_App->InitInstance();
    QPointer<CMainFrame> main = g_App->MainFrame();
    placement::WaitPlaced(main);
    ScopedWriteFault full(0);
    QString text;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    answer.start();
    QTimer::singleShot(0, main, [&] { main->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    g_App->setQuitOnLastWindowClosed(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main, nullptr);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Write ERROR: "))) << text.toStdString();
    EXPECT_EQ(ReadBytes("LuICOM.INI"), before);
}

// The X window manager's stacking order, bottom to top (window ids).
std::vector<unsigned long> StackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    std::vector<unsigned long> ids;
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString& part : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(part.trimmed().toULong(nullptr, 16));
    return ids;
}

int StackIndex(const std::vector<unsigned long>& order, const QWidget* w)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == static_cast<unsigned long>(w->winId()))
            return static_cast<int>(i);
    return -1;
}

// A user's click at a screen point, through the X server and so through the
// window manager (which raises the clicked window).
void ClickOnScreen(QPoint p)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

TEST(LuICOMPlacement, ScanDisplayIsWholeBesideTheScanDialogAndAboveTheMainWindow)
{
    if (!g_Bus)
        GTEST_SKIP() << "no simulated bus";
    placement::CaseDir dir;
    ResetIcomSettings();
    ResetRadioTable();
    ResetScanData();
    RadioSelection = 2;  // the simulated radio at 58
    CmdDel = 0;
    WinX = 40;
    WinY = 30;
    SetMsgBoxHook([](const std::string&, const std::string&, int) { return static_cast<int>(IDOK); });
    ASSERT_EQ(SaveIniFile("LuICOM.INI"), 1);
    ASSERT_TRUE(civsim::WriteComPortsIni(dir.Path("."), 2, g_Bus->DevicePath()));
    g_App->InitInstance();
    CMainFrame* main = g_App->MainFrame();
    ASSERT_NE(main, nullptr);
    placement::WaitPlaced(main);
    main->OnScan();
    ASSERT_NE(TheScanDlg, nullptr);
    ASSERT_NE(TheScanDisp, nullptr);
    placement::WaitPlaced(TheScanDisp);
    placement::WaitPlaced(TheScanDlg);

    // The outer rectangle is 602 x 200 at the main window's client corner
    // + 2, and the scan dialog covers none of it.
    const QRect disp = OuterRect(TheScanDisp);
    EXPECT_EQ(disp, QRect(MainClientLeft + 2, MainClientTop + 2, 602, 200));
    EXPECT_FALSE(disp.intersects(OuterRect(TheScanDlg)))
        << "display " << disp.y() << ".." << disp.bottom() << ", dialog from " << OuterRect(TheScanDlg).y();
    EXPECT_EQ(TheScanView->size(), TheScanDisp->size());

    if (placement::OnX() && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        // A click in the main window, where neither scan window lies: the
        // main window comes up, the display stays above it.
        const QRect outer = OuterRect(main);
        QPoint spot(outer.right() - 10, outer.bottom() - 10);
        ASSERT_FALSE(disp.contains(spot));
        ASSERT_FALSE(OuterRect(TheScanDlg).contains(spot));
        ClickOnScreen(spot);
        QTest::qWait(300);
        const std::vector<unsigned long> order = StackingOrder();
        const int mainAt = StackIndex(order, main);
        const int dispAt = StackIndex(order, TheScanDisp);
        ASSERT_GE(mainAt, 0);
        ASSERT_GE(dispAt, 0);
        EXPECT_GT(dispAt, mainAt) << "the display went behind the main window";
    }

    TheScanDlg->OnOK();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMsgBoxHook({});
    EXPECT_EQ(TheScanDisp, nullptr);
}

// A desktop's logout or kill while the Remote dialog holds the port ends
// LuICOM as E&XIT and then closing the main window do: the dialog closes
// (the port with it, its lock file gone), LuICOM.INI keeps where the window
// was moved to, and the program's exit code is 0.
TEST(LuICOMPlacement, SigtermWithTheRemoteOpenClosesItSavesTheSettingsAndEndsWithZero)
{
    if (!g_Bus)
        GTEST_SKIP() << "no simulated bus";
    placement::CaseDir dir;
    const std::string locks = dir.Path("locks");
    ASSERT_TRUE(std::filesystem::create_directory(locks));
    const std::string oldLocks = plat::SerialLockDir();
    plat::SetSerialLockDir(locks);
    ResetIcomSettings();
    ResetRadioTable();
    RadioSelection = 2;  // the simulated radio at 58
    CmdDel = 0;
    ASSERT_TRUE(civsim::WriteComPortsIni(dir.Path("."), 2, g_Bus->DevicePath()));
    g_App->InitInstance();
    QPointer<CMainFrame> main = g_App->MainFrame();
    ASSERT_NE(main, nullptr);
    placement::WaitPlaced(main);
    const QRect moved = placement::MoveOuter(main, QPoint(130, 70));
    main->OnRemote();
    ASSERT_EQ(RemoteOpen, 1);
    EXPECT_TRUE(IcomPort.IsOpen());
    EXPECT_FALSE(std::filesystem::is_empty(locks));

    EXPECT_EQ(placement::EndBySignal(SIGTERM), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main, nullptr);
    EXPECT_EQ(RemoteOpen, 0);
    EXPECT_FALSE(IcomPort.IsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(locks));
    const std::string ini = ReadBytes("LuICOM.INI");
    EXPECT_EQ(
        ini.rfind("[WINDOW]\r\nWinX=" + std::to_string(moved.x()) + "\r\nWinY=" + std::to_string(moved.y()) + "\r\n",
                  0),
        0u)
        << ini.substr(0, 80);
    plat::ForgetEndSignal();
    plat::SetSerialLockDir(oldLocks);
}

}  // namespace

// Offscreen, or with --x11 on the X display of the test run, with the
// program's own application object.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = placement::SelectPlatform;
    m.app = [](int& argc, char** argv, const std::function<int()>& tests) {
        CLuICOMApp app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        g_App = &app;
        return tests();
    };
    // The scan display's case opens the scan on a simulated radio at COM2.
    m.around = [](const std::function<int()>& runAll) {
        civsim::Bus bus(19200);
        civsim::Radio radio;
        radio.address = 0x58;
        bus.AddRadio(radio);
        if (bus.Start())
            g_Bus = &bus;
        const int result = runAll();
        g_Bus = nullptr;
        bus.Stop();
        return result;
    };
});
