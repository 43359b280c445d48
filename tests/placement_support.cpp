#include "tests/placement_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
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

// The offscreen platform's note about size hints says nothing here.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (msg.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
    if (type == QtFatalMsg)
        std::abort();
}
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
    qInstallMessageHandler(QuietHandler);
    if (!x11)
        return -1;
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

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

CaseDir::CaseDir()
{
    char buf[4096];
    if (getcwd(buf, sizeof buf))
        m_Old = buf;
    std::string tmpl = (std::filesystem::temp_directory_path() / "lu-place-XXXXXX").string();
    if (mkdtemp(tmpl.data()))
        m_Dir = tmpl;
    if (m_Dir.empty() || chdir(m_Dir.c_str()) != 0)
        std::abort();
}

CaseDir::~CaseDir()
{
    if (!m_Old.empty() && chdir(m_Old.c_str()) != 0) {
        // stays in the removed directory; the next case enters its own
    }
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
}

std::string CaseDir::Path(const char* name) const { return m_Dir + "/" + name; }

}  // namespace placement
