// What the window-placement tests of the three programs share: the platform
// they run on and the wait for a window to be placed.
#pragma once

#include <QRect>
#include <QWidget>
#include <ostream>
#include <string>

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

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& data);

// Enters a new temporary directory for one case and leaves it again.
class CaseDir {
public:
    CaseDir();
    ~CaseDir();
    std::string Path(const char* name) const;

private:
    std::string m_Dir;
    std::string m_Old;
};

}  // namespace placement
