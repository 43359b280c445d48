// What the window-placement tests of the three programs share: the platform
// they run on and the wait for a window to be placed.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

// Rectangles in test messages as x,y wxh.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace placement {

// Exit code that tells ctest the test was skipped.
constexpr int kSkipped = 77;

// With --x11 on the command line the test runs on the X display of the test
// run (LU_X_DISPLAY, an X server with a window manager); without one it is
// skipped. Otherwise it runs on the platform ctest gives it (offscreen).
// Returns -1 to go on, else the exit code. Call before the application
// object is made.
int SelectPlatform(int& argc, char** argv);
bool OnX();

// Waits until the window is on screen and, under a window manager, framed
// and settled.
void WaitPlaced(QWidget* w);

// Moves the window so that its outer rectangle starts at topLeft (as a user
// drags it) and waits until it stands still; returns where it stands.
QRect MoveOuter(QWidget* w, QPoint topLeft);

// Sends the signal to this process, then runs the event loop as the
// program's main does: returns what exec returned (the exit code of the
// program), -1 when it had not ended within 10 s. The program's end then
// goes on as after exec; plat::ForgetEndSignal() lets the next case have a
// first signal again.
int EndBySignal(int sig);

// One program as the placement check starts and closes it.
struct Program {
    const char* iniName;                           // the settings file in the start directory
    const char* section;                           // the section line in front of the rectangle
    const char* keys[4];                           // the keys of left, top, width and height
    std::function<void()> reset;                   // the defaults of a new process
    std::function<bool(const QRect&)> saveStored;  // writes a settings file with this rectangle
    std::function<QWidget*()> start;               // starts the program: its main window
    std::function<void()> close;                   // closes it: the settings file is written
    std::function<void()> finish;  // after its event loop ended (a signal): the settings file is written
};

struct StartCase {
    const char* name;
    bool fileFirst;  // false: no settings file at the first start
    QRect stored;    // with fileFirst: the rectangle in the file before the first start
    QRect expected;  // the rectangle every start shows and every close stores
};

// Three starts and closes per case, each in a fresh directory: the window
// shows the expected outer rectangle, the file begins with it, and every
// close leaves the file byte for byte as the one before.
void CheckThreeStarts(const Program& program, const std::vector<StartCase>& cases);

// The box a program shows at start about a settings file it cannot read
// (a folder in its place) comes up under caption, centred on the main window.
void CheckStartBoxCentred(const Program& program, const char* caption);

// A settings file that cannot be written at exit (the disk full after 20
// bytes): closed, the program says so in one box under caption; ended by
// SIGTERM, the same words go to standard error. The file stays as it was.
void CheckSettingsNotWritableAtExit(const Program& program, const char* caption);

// Enters a new temporary directory for one case and leaves it again.
class CaseDir {
public:
    CaseDir();
    ~CaseDir();
    std::string Path(const char* name) const;

private:
    lutest::TempDir m_Tmp {"lu-place"};
    std::string m_Dir = m_Tmp.Path();
    std::string m_Old;
};

}  // namespace placement
