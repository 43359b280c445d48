// Message pump, waits, message boxes and the timed message window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/ini_list.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text_editor.h"
#include "tests/support/test_main.h"

namespace {

// Counts the posted events it receives.
class Receiver : public QObject {
public:
    int received = 0;
    // Runs inside the event handler after the count has gone up, so a handler can post more events
    // or start a nested wait, as NestedWaits does.
    std::function<void()> onEvent;
    bool event(QEvent* e) override
    {
        // Other event types go to QObject so its own handling, such as timers and deferred
        // deletes, still works.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++received;
        if (onEvent)
            onEvent();
        return true;
    }
    // postEvent only queues the event, and Qt takes ownership of it. It reaches event() only when
    // something processes posted events, and that delivery is exactly what the pump tests measure.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

// Counts paint events of timed message windows.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Installed application-wide in ZeroTimeCreatesAndDestroysWithoutPumping; returning false lets
    // every event go on to its target, so counting never changes what gets painted.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<CLuMsgWin*>(o))
            ++paints;
        return false;
    }
};

// Scans every existing widget, so a message window that is hidden but not yet deleted still
// counts; the tests use this to prove that windows are really gone.
int MsgWinCount()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<CLuMsgWin*>(w))
            ++n;
    return n;
}

}  // namespace

// DelayMs(0) returns without handling the queued event, while a 50 ms wait delivers it and lasts
// at least 50 ms. DelayMsBusy behaves the same way. PumpMessages takes no time and delivers both
// queued events at once, so the count goes from 2 to 4.
TEST(Pump, ZeroDelayDispatchesNothingAndFiftyDispatches)
{
    Receiver r;
    r.post();
    DelayMs(0);
    EXPECT_EQ(r.received, 0);
    QElapsedTimer t;
    t.start();
    DelayMs(50);
    EXPECT_EQ(r.received, 1);
    EXPECT_GE(t.elapsed(), 50);

    r.post();
    DelayMsBusy(0);
    EXPECT_EQ(r.received, 1);
    DelayMsBusy(20);
    EXPECT_EQ(r.received, 2);

    r.post();
    r.post();
    PumpMessages();
    EXPECT_EQ(r.received, 4);
}

// The first call zeroes the offset, so that TickCount gives the unshifted count. The offset then
// computed aims the count at 20 below UINT32_MAX, so the 32-bit count wraps early in the 60 ms
// wait.
TEST(Pump, WaitAcrossTickWrap)
{
    plat::SetTickOffset(0);
    plat::SetTickOffset(UINT32_MAX - 20 - plat::TickCount());
    QElapsedTimer t;
    t.start();
    DelayMs(60);
    const qint64 waited = t.elapsed();
    // The offset is reset right after the measurement, before any check, so nothing later runs on
    // the shifted clock.
    plat::SetTickOffset(0);
    EXPECT_GE(waited, 60);
    // The upper bound catches a wait that reads the wrapped count as a huge time still to go.
    EXPECT_LT(waited, 10000);
}

TEST(Pump, TimersRunDuringTheWait)
{
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    // A 5 ms timer over a 200 ms wait could fire around 40 times; requiring only 3 keeps the check
    // loose while still proving that timers are dispatched inside DelayMs.
    timer.start(5);
    DelayMs(200);
    timer.stop();
    EXPECT_GE(fired, 3);
}

TEST(Pump, NestedWaits)
{
    // The inner wait outlasts the outer one: the outer wait ends as soon as
    // the inner handler returns, and events keep flowing inside both.
    Receiver inner;
    Receiver late;
    QElapsedTimer t;
    qint64 innerDoneAt = -1;
    // Runs during the outer 60 ms wait. It posts to late and then waits 150 ms itself, so late's
    // event has to be delivered by the inner, nested wait.
    inner.onEvent = [&] {
        late.post();
        DelayMs(150);
        innerDoneAt = t.elapsed();
    };
    t.start();
    inner.post();
    DelayMs(60);
    const qint64 outer = t.elapsed();
    EXPECT_EQ(inner.received, 1);
    EXPECT_EQ(late.received, 1);
    EXPECT_GE(innerDoneAt, 150);
    // outer is read only after the inner handler has returned, so it is at least innerDoneAt (150
    // ms or more), even though the outer wait asked for just 60 ms.
    EXPECT_GE(outer, innerDoneAt);
    EXPECT_LT(outer, 10000);
}

TEST(Pump, QuitDuringAWaitEndsTheMainLoop)
{
    // Asked outright, or by closing the last window: either way the wait
    // runs to its end and the main loop ends when control gets back to it.
    struct Case {
        const char* name;
        std::function<void(QWidget*)> ask;
    } cases[] = {
        {"quit", [](QWidget*) { QCoreApplication::quit(); }},
        {"last window closed", [](QWidget* w) { w->close(); }},
    };
    for (const Case& c : cases) {
        // A shown window is needed so that closing it counts as closing the last window, which
        // under Qt's default quitOnLastWindowClosed ends the loop.
        QWidget window;
        window.show();
        bool waited = false;
        // A zero-time single shot fires only once exec() below is running, so DelayMs runs inside
        // the main loop. The nested 10 ms shot asks to quit partway through that wait.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(10, [&] { c.ask(&window); });
            QElapsedTimer t;
            t.start();
            DelayMs(100);
            // Stays false if the quit request cut the 100 ms wait short.
            waited = t.elapsed() >= 100;
        });
        // Nothing but the quit asked during the wait ends the loop.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        watchdog.start(10000);
        EXPECT_EQ(QApplication::exec(), 0) << c.name;
        EXPECT_TRUE(waited) << c.name;
    }
}

TEST(MsgBoxTest, HookGetsTheCall)
{
    std::vector<std::string> seen;
    // Records each call as caption|text|kind, so one vector comparison checks all three arguments
    // and that the hook was called exactly once.
    SetMsgBoxHook([&](const std::string& c, const std::string& t, int kind) {
        seen.push_back(c + "|" + t + "|" + std::to_string(kind));
        return IDYES;
    });
    EXPECT_EQ(MsgBox("LuTerm", "Question?", 5), IDYES);
    // The hook is cleared again so later tests get real message boxes.
    SetMsgBoxHook({});
    EXPECT_EQ(seen, std::vector<std::string> {"LuTerm|Question?|5"});
}

TEST(MsgBoxTest, KindsGiveIconsAndButtons)
{
    struct Case {
        int kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        int result;
    } cases[] = {
        {1, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {0, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {6, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {-1, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {2, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {3, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {4, QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, IDOK},
        {4, QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
        {5, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, IDYES},
        {5, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
    };
    QWidget mainWindow;
    mainWindow.show();
    SetMainWindow(&mainWindow);
    for (const Case& c : cases) {
        bool checked = false;
        // MsgBox blocks in the box's modal loop, so this zero-time shot fires while the box is
        // open. It inspects the box, then clicks c.press, which ends the box and yields the
        // result.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            // The caption argument carries the single byte 0xE4 and the title shows U+00E4, so
            // MsgBox converts its bytes character by character rather than as UTF-8.
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Caption \u00e4"));
            EXPECT_EQ(box->text(), QString::fromUtf8("<b>\u00fc</b>"));
            // Plain text format makes the <b> markup show literally instead of turning bold.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->parentWidget(), &mainWindow);
            if (c.kind == 5 && c.press == QMessageBox::Yes)
                box->grab().save(QDir(LU_TEST_SCREENSHOT_DIR).filePath("common_msgbox_question.png"));
            checked = true;
            box->button(c.press)->click();
        });
        // Kinds 0, 1, 6 and -1 all fall back to a plain OK box with no icon. Kinds 4 and 5 appear
        // twice, so both of their buttons are pressed once.
        EXPECT_EQ(MsgBox("Caption \xE4", "<b>\xFC</b>", c.kind), c.result) << c.kind;
        EXPECT_TRUE(checked) << c.kind;
    }
    // Unregisters the window before it is destroyed at the end of the test.
    SetMainWindow(nullptr);
}

// Short texts under longer captions: the box is wide enough for the whole
// caption (bold, as frames draw it) and the frame's buttons.
TEST(MsgBoxTest, BoxIsWideEnoughForItsCaption)
{
    const struct {
        const char* caption;
        const char* text;
    } cases[] = {
        {"LuTerm", "COM closed"}, {"COM-ERROR", "WRITE\nCHAR"}, {"COM-ERROR", "OPEN\nSet new DCB"},
        {"COM-ERROR", "Read"},    {"LuICOM by Brenk", "."},
    };
    // The caption is measured in the bold variant of the application font.
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const auto& c : cases) {
        int width = 0, captionWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            // Measured while the box is open, then OK ends it; kind 3 gives a Critical box with a
            // single OK button, per the table above.
            captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        MsgBox(c.caption, c.text, 3);
        // The 150 px margin leaves room beside the caption for the frame's buttons.
        EXPECT_GE(width, captionWidth + 150) << c.caption << " / " << c.text;
    }
}

// The box about an unreadable settings file in a start folder with umlauts:
// the folder's name (UTF-8 bytes among the box's Windows-1252 text) is
// shown as the system names it.
TEST(MsgBoxTest, SettingsNoticeNamesAStartFolderWithUmlauts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QString::fromUtf8("Kan\u00e4le \u00fc"));
    // A directory in the file's place cannot be read, also by root.
    ASSERT_TRUE(QDir().mkpath(folder + "/LUTERM.INI"));
    // The current directory is saved so it can be restored; the chdir makes LoadSettingsFile look
    // for LUTERM.INI in the folder with umlauts.
    const std::string before = plat::WorkingDir();
    ASSERT_EQ(::chdir(QFile::encodeName(folder).constData()), 0);
    CIniList ini;
    EXPECT_EQ(LoadSettingsFile(ini, "LUTERM.INI"), 0);
    // QFile::decodeName turns the raw directory bytes into text using the local file name
    // encoding.
    const QString start = QFile::decodeName(QByteArray::fromStdString(plat::WorkingDir()));
    // The directory is restored before the next ASSERT, which could return early and leave the
    // process in the temporary folder.
    ASSERT_EQ(::chdir(before.c_str()), 0);
    ASSERT_TRUE(start.endsWith(QString::fromUtf8("/Kan\u00e4le \u00fc")));

    QWidget mainWindow;
    mainWindow.show();
    SetMainWindow(&mainWindow);
    QString title, text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The notice from the failed load becomes the box text, shown with kind BOX_ERROR.
    MsgBox("LuTerm", TakeSettingsNotice().c_str(), BOX_ERROR);
    SetMainWindow(nullptr);
    EXPECT_EQ(title, "LuTerm");
    // The expected text is the decoded start folder, then the file name, then the system's error
    // text for reading a directory.
    EXPECT_EQ(text,
              start
                  + "/LUTERM.INI cannot be read:\nIs a directory\nThe program runs on its default settings and "
                    "will not save them over this file.");
}

TEST(Utilities, FileCanOpenAndRunNotepad)
{
    // Returns 1 for a readable regular file; a missing path, a directory and an empty path all
    // give 0.
    EXPECT_EQ(FileCanOpen(LU_SOURCE_DIR "/common/msg.h"), 1);
    EXPECT_EQ(FileCanOpen(LU_SOURCE_DIR "/common/no such file"), 0);
    EXPECT_EQ(FileCanOpen(LU_SOURCE_DIR "/common"), 0);
    EXPECT_EQ(FileCanOpen(""), 0);

    std::vector<std::string> opened;
    // With the hook set, RunNotepad hands the path to the hook instead of starting an editor.
    plat::SetEditorHook([&](const std::string& path) {
        opened.push_back(path);
        return false;
    });
    // A name with blanks and more than 150 characters checks that the path arrives as one
    // unchanged string.
    const std::string longName = "/tmp/a name with blanks " + std::string(150, 'x') + ".TXT";
    RunNotepad(longName.c_str());
    plat::SetEditorHook({});
    EXPECT_EQ(opened, std::vector<std::string> {longName});
}

// With no text editor on PATH the program shows the file itself: a
// read-only window owned by the main window, Windows-1252 decoded, its file
// name in the title; the same file again reuses the window.
TEST(Utilities, RunNotepadWithoutAnEditorShowsTheTextItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is set to a folder that does not exist, so no editor can be found.
    qputenv("PATH", QFile::encodeName(dir.filePath("no-programs-here")));
    const std::string file = dir.filePath("LUTERM.HLP").toStdString();
    {
        std::ofstream out(file, std::ios::binary);
        out << "F1\tHelp\r\nPitch 800 Hz \xB1 5\xB0, \x80 \xE4\r\n\x1a";
    }
    QWidget mainWindow;
    mainWindow.show();
    SetMainWindow(&mainWindow);

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunNotepad(file.c_str()), 1);
    // The viewer took over, so the no-editor message must not appear.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("No text editor"), std::string::npos);
    // findChild searches recursively, so it also finds the edit inside the separate window that
    // the main window owns.
    auto* view = mainWindow.findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    // view->window() is the top-level window around the edit: it is a window of its own, yet its
    // parent is the main window.
    QWidget* window = view->window();
    EXPECT_EQ(window->parentWidget(), &mainWindow);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "LUTERM.HLP");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->toPlainText(), QString::fromUtf8("F1\tHelp\nPitch 800 Hz \u00b1 5\u00b0, \u20ac \u00e4\n"));
    window->grab().save(QDir(LU_TEST_SCREENSHOT_DIR).filePath("common_text_window.png"));

    // Shown again: the same window, the text read anew.
    {
        std::ofstream out(file, std::ios::binary);
        out << "new\r\n";
    }
    EXPECT_EQ(RunNotepad(file.c_str()), 1);
    EXPECT_EQ(mainWindow.findChildren<QPlainTextEdit*>().size(), 1);
    EXPECT_EQ(view->toPlainText(), "new\n");

    // A file that cannot be read opens nothing and says why on stderr.
    const std::string missing = dir.filePath("CW.HLP").toStdString();
    testing::internal::CaptureStderr();
    // For an unreadable file the result is 0, stderr names the file, and no second viewer appears.
    EXPECT_EQ(RunNotepad(missing.c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No text editor found to show " + missing + "\n"),
              std::string::npos);
    EXPECT_EQ(mainWindow.findChildren<QPlainTextEdit*>().size(), 1);

    SetMainWindow(nullptr);
    qputenv("PATH", oldPath);
}

// An editor that ends with an error at once (no display to open, a broken
// desktop entry) showed nothing: the program shows the text itself, while
// its window goes on. One that runs on past its first seconds, or hands the
// file on and ends well, is left to show it.
TEST(Utilities, RunNotepadShowsTheTextItselfWhenTheEditorFailsAtOnce)
{
    const struct {
        const char* name;
        const char* script;  // the body of the stand-in editor
        int waitMs;          // how long the test watches for the window
        bool viewer;
    } cases[] = {
        {"cannot open display", "echo 'cannot open display' >&2; exit 1", 5000, true},
        {"killed at once", "kill -9 $$", 5000, true},
        {"ends well at once", "exit 0", 600, false},
        {"runs on, fails later", "/bin/sleep 6; exit 1", 3800, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    // With PATH holding only the temporary folder, the shell script written there is the only
    // program RunNotepad can start.
    qputenv("PATH", QFile::encodeName(dir.path()));  // no xdg-mime, only the stand-in
    const std::string file = dir.filePath("CW.HLP").toStdString();
    std::ofstream(file, std::ios::binary) << "F9\t: Start/Stop\r\n";
    const std::string editor = dir.filePath("gedit").toStdString();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget mainWindow;
        mainWindow.show();
        SetMainWindow(&mainWindow);
        // The script is rewritten for each case, and chmod 0755 makes it executable.
        std::ofstream(editor) << "#!/bin/sh\n" << c.script << "\n";
        ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);

        testing::internal::CaptureStderr();
        QElapsedTimer clock;
        clock.start();
        // RunNotepad returns 1 at once; the editor's outcome is judged later while the event loop
        // runs.
        EXPECT_EQ(RunNotepad(file.c_str()), 1);
        EXPECT_LT(clock.elapsed(), 1000);  // the window is not held up meanwhile
        QPlainTextEdit* view = nullptr;
        // Polls in 20 ms waits so that events are processed and a viewer created later can appear;
        // the loop stops at the case's waitMs.
        while (!view && clock.elapsed() < c.waitMs) {
            DelayMs(20);
            view = mainWindow.findChild<QPlainTextEdit*>();
        }
        // stderr is read only after polling, so messages written during the wait are included.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(view != nullptr, c.viewer);
        if (view) {
            EXPECT_TRUE(view->window()->isVisible());
            EXPECT_EQ(view->window()->windowTitle(), "CW.HLP");
            EXPECT_EQ(view->toPlainText(), "F9\t: Start/Stop\n");
            EXPECT_NE(err.find(file + " is shown in the program's own window"), std::string::npos) << err;
        }
        SetMainWindow(nullptr);
    }
    qputenv("PATH", oldPath);
}

class MsgWinTest : public ::testing::Test {
protected:
    // After every message window test, ActiveMsgWin must be null again, leaving no notice
    // registered for the next test.
    void TearDown() override { EXPECT_EQ(ActiveMsgWin, nullptr); }
};

TEST_F(MsgWinTest, ShownAtTheRectangleThenGone)
{
    QWidget owner;
    CLuMsgWin* seen = nullptr;
    QPointer<CLuMsgWin> watch;
    // Fires 50 ms into ShowMsgWin's 300 ms wait, while the window is up.
    QTimer::singleShot(50, [&] {
        seen = ActiveMsgWin;
        ASSERT_NE(seen, nullptr);
        watch = seen;
        EXPECT_TRUE(seen->isVisible());
        EXPECT_TRUE(seen->isWindow());
        EXPECT_EQ(seen->parentWidget(), &owner);
        EXPECT_EQ(seen->windowTitle(), "ICOM-Message");
        EXPECT_EQ(seen->Text(), "Data OK");
        EXPECT_FALSE(seen->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(seen->windowFlags() & Qt::WindowTitleHint);
        // The arguments 30, 40, 230, 190 give a frame from (30,40) to (229,189) inclusive: 230 -
        // 30 = 200 px wide and 190 - 40 = 150 px high.
        EXPECT_EQ(seen->frameGeometry(), QRect(QPoint(30, 40), QPoint(229, 189)));

        // The line is centred on the inset client area, base line at half height.
        const QImage img = seen->grab().toImage();
        img.save(QDir(LU_TEST_SCREENSHOT_DIR).filePath("common_msgwin.png"));
        // The top-left pixel is taken as the background, so the bounding box of all other pixels
        // is the painted text.
        const QRgb background = img.pixel(0, 0);
        int minX = INT_MAX, maxX = -1, maxY = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != background) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << "nothing painted";
        const int w = seen->width(), h = seen->height();
        // The horizontal centre of the painted pixels must be within 3 px of (w - 2) / 2; for
        // example, w = 180 puts it near 89.
        EXPECT_NEAR((minX + maxX) / 2.0, (w - 2) / 2, 3.0);
        // With the base line at half height and no descenders, the lowest painted row lies within
        // 2 px of h / 2 - 1.
        EXPECT_NEAR(maxY, h / 2 - 1, 2.0);  // "Data OK" has no descenders
    });
    QElapsedTimer t;
    t.start();
    // The arguments are owner, title, text, time in ms, then left, top, right and bottom of the
    // frame.
    ShowMsgWin(&owner, "ICOM-Message", "Data OK", 300, 30, 40, 230, 190);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_NE(seen, nullptr);
    // By the time ShowMsgWin returns, the window is deleted, not just hidden.
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(MsgWinCount(), 0);
}

TEST_F(MsgWinTest, SecondNoticeWhileOneIsUpIsDropped)
{
    CLuMsgWin* first = nullptr;
    bool secondReturned = false;
    int windowsDuringSecond = 0;
    QTimer::singleShot(30, [&] {
        first = ActiveMsgWin;
        ASSERT_NE(first, nullptr);
        // With a null owner the message window has no parent.
        EXPECT_EQ(first->parentWidget(), nullptr);  // no owner
        QElapsedTimer t;
        t.start();
        ShowMsgWin(nullptr, "Frequency", "7.050,000", 1000, 0, 0, 200, 100);
        // The second call asks for 1000 ms but returns in under 900, so it was dropped rather than
        // shown.
        secondReturned = t.elapsed() < 900;
        windowsDuringSecond = MsgWinCount();
        EXPECT_EQ(ActiveMsgWin, first);
        EXPECT_EQ(ActiveMsgWin->Text(), "File-Transfer RUNNING");
    });
    QElapsedTimer t;
    t.start();
    ShowMsgWin(nullptr, "LuTerm", "File-Transfer RUNNING", 200, 0, 0, 300, 100);
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(windowsDuringSecond, 1);
}

TEST_F(MsgWinTest, DestroyedByAnotherHandlerDuringItsWait)
{
    // Deleted outright, taken down with its owner, or deleted later: in each
    // case ShowMsgWin ends without touching a dead window.
    const std::vector<std::function<void(QWidget*&)>> destroyers = {
        [](QWidget*&) { delete ActiveMsgWin; },
        [](QWidget*& owner) {
            delete owner;
            owner = nullptr;
        },
        [](QWidget*&) { ActiveMsgWin->deleteLater(); },
    };
    for (size_t i = 0; i < destroyers.size(); ++i) {
        QWidget* owner = new QWidget;
        bool wasUp = false;
        bool clearedAtOnce = false;
        QTimer::singleShot(30, [&] {
            wasUp = ActiveMsgWin != nullptr;
            destroyers[i](owner);
            clearedAtOnce = ActiveMsgWin == nullptr || i == 2;
        });
        ShowMsgWin(owner, "ICOM-Message", "Collision on ICOM-Bus", 150, 0, 0, 200, 150);
        EXPECT_TRUE(wasUp) << i;
        EXPECT_TRUE(clearedAtOnce) << i;
        EXPECT_EQ(ActiveMsgWin, nullptr) << i;
        // Pumping lets a deferred delete that is still queued run before the windows are counted.
        PumpMessages();
        EXPECT_EQ(MsgWinCount(), 0) << i;
        delete owner;

        // The next notice comes up again.
        bool nextUp = false;
        // Shows that ActiveMsgWin was reset, so the next notice is not dropped as a second one.
        QTimer::singleShot(10, [&] { nextUp = ActiveMsgWin != nullptr; });
        ShowMsgWin(nullptr, "ICOM-Message", "Data OK", 60, 0, 0, 200, 150);
        EXPECT_TRUE(nextUp) << i;
    }
}

TEST_F(MsgWinTest, ZeroTimeCreatesAndDestroysWithoutPumping)
{
    PaintCounter counter;
    // Installed on the application, so the filter sees every paint event of every message window.
    qApp->installEventFilter(&counter);
    Receiver r;
    r.post();
    // With time 0 the window is created and destroyed without processing events, so neither the
    // posted event nor any paint gets through.
    ShowMsgWin(nullptr, "ICOM-Message", "Data OK", 0, 0, 0, 200, 150);
    EXPECT_EQ(r.received, 0);
    EXPECT_EQ(ActiveMsgWin, nullptr);
    // The posted event arrives only now, and the window, already gone, is never painted.
    PumpMessages();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(r.received, 1);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(MsgWinCount(), 0);
}

// The screenshots go into a folder that is there.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    // Runs before the tests; mkpath creates any missing parent folders and does nothing if the
    // folder already exists, and kGoOn lets the run continue.
    m.before = [](int&, char**) {
        QDir().mkpath(LU_TEST_SCREENSHOT_DIR);
        return lutest::kGoOn;
    };
});
