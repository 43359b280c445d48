/*
 * Helpers shared by the window-placement tests: they choose the Qt platform before the application
 * exists, wait for windows to be exposed, framed and settled, and run three checks against a
 * Program's callbacks. SelectPlatform sets the file-level X flag. WaitPlaced, MoveOuter and the
 * box poll read that flag to decide how long a rectangle must hold still. Each check case runs
 * inside a CaseDir, so the relative settings file name lands in a fresh directory.
 */
#include "tests/placement_support.h"

#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/win_place.h"
#include "platform/end_signals.h"
#include "tests/support/quiet_size_hints.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace placement {

namespace {
// Set only by SelectPlatform, when --x11 was given and LU_X_DISPLAY is non-empty.
bool g_OnX = false;
}  // namespace

int SelectPlatform(int& argc, char** argv)
{
    int out = 1;
    bool x11 = false;
    // Compacts argv in place, dropping every "--x11" and keeping argv[0]; {prog, --x11, -v}
    // becomes {prog, -v} with argc 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x11") == 0)
            x11 = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    // The new argc never exceeds the old one, so this slot exists and keeps argv null-terminated
    // as main received it.
    argv[argc] = nullptr;
    lutest::DropSizeHintNotes();
    if (!x11) {
        // A platform already given in the environment is left alone.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return -1;
    }
    const char* display = std::getenv("LU_X_DISPLAY");
    if (!display || !*display) {
        std::printf("no X display with a window manager in this test run (LU_X_DISPLAY): skipped\n");
        return kSkipped;
    }
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    g_OnX = true;
    return -1;
}

bool OnX() { return g_OnX; }

void WaitPlaced(QWidget* w)
{
    (void)QTest::qWaitForWindowExposed(w, 5000);
    // Offscreen there is no window manager, so one pass of events after exposure is enough.
    if (!g_OnX) {
        QCoreApplication::processEvents();
        return;
    }
    // The window manager frames the window after it is mapped; the window
    // then moves once more. Wait for the frame, then for the rectangle to
    // stand still.
    QElapsedTimer t;
    t.start();
    // Up to 3 s for the frame to appear: a framed window's frame geometry differs from its client
    // geometry.
    while (t.elapsed() < 3000 && w->frameGeometry() == w->geometry())
        QTest::qWait(20);
    QRect last = w->frameGeometry();
    int still = 0;
    // Then 15 unchanged polls in a row (about 300 ms), all within 5 s of the start.
    while (t.elapsed() < 5000 && still < 15) {
        QTest::qWait(20);
        const QRect now = w->frameGeometry();
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

QRect MoveOuter(QWidget* w, QPoint topLeft)
{
    w->move(topLeft);  // a window's position is that of its frame
    QElapsedTimer t;
    t.start();
    QRect last = OuterRect(w);
    int still = 0;
    // A poll counts only when the rectangle is unchanged and already at topLeft; 15 under X, 2
    // offscreen.
    while (t.elapsed() < 5000 && still < (g_OnX ? 15 : 2)) {
        QTest::qWait(20);
        const QRect now = OuterRect(w);
        still = now == last && now.topLeft() == topLeft ? still + 1 : 0;
        last = now;
    }
    // The last rectangle is returned even after a timeout, so the caller sees where the window
    // actually stands.
    return last;
}

int EndBySignal(int sig)
{
    ::kill(::getpid(), sig);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    return QCoreApplication::exec();
}

CaseDir::CaseDir()
{
    char buf[4096];
    if (getcwd(buf, sizeof buf))
        m_Old = buf;
    // Every case relies on the relative settings file name, so running in any other directory
    // would touch the wrong file.
    if (chdir(m_Dir.c_str()) != 0)
        std::abort();
}

CaseDir::~CaseDir()
{
    if (!m_Old.empty() && chdir(m_Old.c_str()) != 0) {
        // stays in the removed directory; the next case enters its own
    }
}

std::string CaseDir::Path(const char* name) const { return m_Dir + "/" + name; }

void CheckThreeStarts(const Program& program, const std::vector<StartCase>& cases)
{
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        CaseDir dir;
        std::string before;
        // With fileFirst, the stored file's bytes become the reference the first close must
        // reproduce; without it, the first run checks only the head.
        if (c.fileFirst) {
            program.reset();
            ASSERT_TRUE(program.saveStored(c.stored));
            before = ReadBytes(program.iniName);
            ASSERT_FALSE(before.empty());
        }
        // For expected 100,80 640x480 this is the section line, then keys[0]=100, keys[1]=80,
        // keys[2]=640, keys[3]=480, each ending in CRLF.
        const std::string head = std::string(program.section) + "\r\n" + program.keys[0] + "="
            + std::to_string(c.expected.x()) + "\r\n" + program.keys[1] + "=" + std::to_string(c.expected.y()) + "\r\n"
            + program.keys[2] + "=" + std::to_string(c.expected.width()) + "\r\n" + program.keys[3] + "="
            + std::to_string(c.expected.height()) + "\r\n";
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            program.reset();
            QWidget* window = program.start();
            ASSERT_NE(window, nullptr);
            WaitPlaced(window);
            EXPECT_EQ(OuterRect(window), c.expected);
            program.close();
            const std::string after = ReadBytes(program.iniName);
            // rfind at position 0 tests that the file begins with head.
            EXPECT_EQ(after.rfind(head, 0), 0u) << after.substr(0, head.size() + 20);
            if (!before.empty()) {
                EXPECT_EQ(after, before);
            }
            before = after;
        }
    }
}

void CheckStartBoxCentred(const Program& program, const char* caption)
{
    CaseDir dir;
    // A folder under the settings file's name makes the file unreadable at start.
    ASSERT_EQ(::mkdir(program.iniName, 0700), 0);
    program.reset();
    QWidget* main = nullptr;
    QRect box, under, last;
    QString title;
    int still = 0;
    // The box runs its own loop: it is looked at from a timer once it has
    // stood still on screen, then closed.
    QTimer poll;
    poll.setInterval(20);
    // The lambda does nothing until main is set and the box is exposed; it accepts the box only
    // after the same settle count as MoveOuter.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!b || !main || !b->windowHandle() || !b->windowHandle()->isExposed())
            return;
        const QRect now = b->frameGeometry();
        still = now == last ? still + 1 : 0;
        last = now;
        if (still < (g_OnX ? 15 : 2))
            return;
        box = now;
        under = OuterRect(main);
        title = b->windowTitle();
        b->accept();
    });
    poll.start();
    main = program.start();
    ASSERT_NE(main, nullptr);
    WaitPlaced(main);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isNull(); }, 10000)) << "no box";
    poll.stop();
    EXPECT_EQ(title, QString::fromLatin1(caption));
    // Over the main window, about its middle (the window manager may keep
    // it off the window's title bar).
    const QPoint off = box.center() - under.center();
    // With a 640x480 main window, the box centre may be at most 160 across and 120 down from the
    // window's centre.
    EXPECT_TRUE(under.contains(box) && std::abs(off.x()) <= under.width() / 4
                && std::abs(off.y()) <= under.height() / 4)
        << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << ", main window "
        << under.x() << "," << under.y() << " " << under.width() << "x" << under.height();
    program.close();
}

void CheckSettingsNotWritableAtExit(const Program& program, const char* caption)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "ended by SIGTERM" : "closed");
        CaseDir dir;
        program.reset();
        // The stored file is the reference: the failed write at exit must leave exactly these
        // bytes.
        ASSERT_TRUE(program.saveStored(QRect(100, 80, 640, 480)));
        const std::string before = ReadBytes(program.iniName);
        program.reset();
        QWidget* main = program.start();
        ASSERT_NE(main, nullptr);
        WaitPlaced(main);
        // Moving the window makes the session differ from the file, so exit has something to
        // write.
        MoveOuter(main, QPoint(160, 120));  // changed in the session
        std::vector<std::string> boxes;
        std::string err;
        {
            ScopedWriteFault full(20);
            if (bySignal) {
                testing::internal::CaptureStderr();
                EXPECT_EQ(EndBySignal(SIGTERM), 0);
                program.finish();
                err = testing::internal::GetCapturedStderr();
                // Lets the next iteration's SIGTERM count as a first signal again.
                plat::ForgetEndSignal();
            } else {
                // Records each box as caption|text|kind and answers IDOK; the hook is cleared
                // right after close.
                SetMsgBoxHook([&](const std::string& cap, const std::string& text, int kind) {
                    boxes.push_back(cap + "|" + text + "|" + std::to_string(kind));
                    return IDOK;
                });
                program.close();
                SetMsgBoxHook({});
            }
        }
        EXPECT_EQ(ReadBytes(program.iniName), before);
        const std::string text = "Write ERROR: " + dir.Path(program.iniName)
            + "\nNo space left on device\nThe settings of this session are not saved; the file is as it was.";
        if (bySignal) {
            EXPECT_NE(err.find(std::string(caption) + ": " + text + "\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(boxes, std::vector<std::string> {std::string(caption) + "|" + text + "|3"});
        }
        // Only the settings file may remain, so any temporary file from the failed write must have
        // been removed.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1)
            << "a temporary file was left";
    }
}

}  // namespace placement
