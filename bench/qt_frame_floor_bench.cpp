// What a frame costs Qt itself on this machine: a plain window whose timer
// repaints a part of it, nothing else. Any Qt Widgets program that shows a
// steady stream pays at least this per frame before it reads or draws a
// byte; termui_receive_bench's paced figures are to be read against it.
//
// Prints, for frames every 40 ms and every 80 ms and for a 10 x 10 square
// and an area the size of LuTerm's receive pane, the frames painted and the
// UI thread's processor time (share of a core, microseconds a frame).
// Runs on whatever platform plugin Qt picks (QT_QPA_PLATFORM=offscreen or xcb).
#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

double ThreadCpu()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class FrameWidget : public QWidget {
public:
    int frames = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), (++frames & 1) ? Qt::white : Qt::lightGray);
    }
};

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Run(FrameWidget& w, int periodMs, const QRect& area, const char* what)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(periodMs);
    QObject::connect(&timer, &QTimer::timeout, &w, [&w, area] { w.update(area); });
    Wait(200);
    w.frames = 0;
    timer.start();
    const double cpu0 = ThreadCpu();
    constexpr int kRunMs = 5000;
    Wait(kRunMs);
    const double cpu = ThreadCpu() - cpu0;
    timer.stop();
    std::printf("frames every %2d ms, %-16s: %3d painted, UI thread %.2f%% of a core, %4.0f us a frame\n", periodMs,
                what, w.frames, 100 * cpu / (kRunMs / 1000.0), w.frames ? 1e6 * cpu / w.frames : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FrameWidget w;
    w.setAttribute(Qt::WA_OpaquePaintEvent);
    w.resize(600, 450);  // LuTerm's window when no place is stored
    w.show();
    Wait(300);
    // A second of frames first: the window manager and the server settle
    // their handling of a new window.
    {
        QTimer warm;
        QObject::connect(&warm, &QTimer::timeout, &w, [&w] { w.update(); });
        warm.start(40);
        Wait(1000);
    }
    for (int period : {40, 80}) {
        Run(w, period, QRect(0, 0, 10, 10), "10 x 10 square");
        Run(w, period, QRect(0, 0, 586, 285), "receive pane");
    }
    return 0;
}
