#include "tests/placement_support.h"

#include "common/win_place.h"
#include "tests/support/quiet_size_hints.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace placement {

namespace {
bool g_OnX = false;
}  // namespace

int SelectPlatform(int& argc, char** argv)
{
    int out = 1;
    bool x11 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x11") == 0)
            x11 = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    lutest::DropSizeHintNotes();
    if (!x11) {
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
    if (!g_OnX) {
        QCoreApplication::processEvents();
        return;
    }
    // The window manager frames the window after it is mapped; the window
    // then moves once more. Wait for the frame, then for the rectangle to
    // stand still.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && w->frameGeometry() == w->geometry())
        QTest::qWait(20);
    QRect last = w->frameGeometry();
    int still = 0;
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
    while (t.elapsed() < 5000 && still < (g_OnX ? 15 : 2)) {
        QTest::qWait(20);
        const QRect now = OuterRect(w);
        still = now == last && now.topLeft() == topLeft ? still + 1 : 0;
        last = now;
    }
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
        if (c.fileFirst) {
            program.reset();
            ASSERT_TRUE(program.saveStored(c.stored));
            before = ReadBytes(program.iniName);
            ASSERT_FALSE(before.empty());
        }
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
            EXPECT_EQ(after.rfind(head, 0), 0u) << after.substr(0, head.size() + 20);
            if (!before.empty()) {
                EXPECT_EQ(after, before);
            }
            before = after;
        }
    }
}

}  // namespace placement
