/*
 * Ends the program after a caught end signal by repeatedly closing one popup or modal window at a
 * time, then stopping what runs and asking the main window to close. EndOnSignal keeps the window
 * and the stop callback in one static Ending and watches the descriptor that plat::CatchEndSignals
 * returns. Each readable byte leads to OnSignalByte, which starts the repeating Step timer once.
 * Finish stops that timer and leaves the event loop with 0.
 */
#include "common/end_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include "platform/end_signals.h"

namespace {

constexpr int kStepMs = 20;

struct Ending {
    QPointer<QWidget> window;
    std::function<void()> stopRuns;
    QPointer<QSocketNotifier> notifier;
    QPointer<QTimer> step;
};

Ending& State()
{
    static Ending e;
    return e;
}

void Finish()
{
    Ending& e = State();
    if (e.step)
        e.step->stop();
    QCoreApplication::exit(0);
}

void Step()
{
    Ending& e = State();
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // Its caller goes on once this step has returned; the next step
        // looks again.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    if (e.stopRuns)
        e.stopRuns();
    // A main window already destroyed (the QPointer is null) counts as closed. A refused close
    // leaves the timer running, so the next step tries again.
    if (!e.window || e.window->close())
        Finish();
}

void OnSignalByte(int fd)
{
    char buf[16];
    // Every pending byte is read, so that the notifier does not fire again for the same signals.
    while (::read(fd, buf, sizeof buf) > 0) { }
    Ending& e = State();
    // An active timer means the ending is already under way, so a further byte starts nothing new.
    if (plat::EndSignal() == 0 || (e.step && e.step->isActive()))
        return;
    if (!e.step) {
        e.step = new QTimer(QCoreApplication::instance());
        e.step->setInterval(kStepMs);
        QObject::connect(e.step, &QTimer::timeout, e.step, [] { Step(); });
    }
    e.step->start();
    Step();
}

}  // namespace

void EndOnSignal(const char* program, QWidget* mainWindow, std::function<void()> stopRuns)
{
    Ending& e = State();
    e.window = mainWindow;
    e.stopRuns = std::move(stopRuns);
    const int fd = plat::CatchEndSignals(program);
    if (fd < 0 || e.notifier || !QCoreApplication::instance())
        return;
    e.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(e.notifier, &QSocketNotifier::activated, e.notifier, [fd] { OnSignalByte(fd); });
}
