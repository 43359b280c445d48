// Message box, message pump, delays and small utilities.
#include "common/msg.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/ansi.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/port_map.h"
#include "platform/text_editor.h"

namespace {

MsgBoxHook& Hook()
{
    static MsgBoxHook hook;
    return hook;
}

MsgBoxHook& Impl()
{
    static MsgBoxHook impl;
    return impl;
}

// True when events can be processed here (an application object on this thread).
bool CanPump()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

}  // namespace

void SetMsgBoxHook(MsgBoxHook hook) { Hook() = std::move(hook); }

void SetMsgBoxImpl(MsgBoxHook impl) { Impl() = std::move(impl); }

namespace {

// A box through the test hook, the real box (which gets implFlags as well)
// or standard error.
int ShowBox(const char* caption, const char* text, int kind, int implFlags)
{
    const std::string cap = caption ? caption : "";
    const std::string msg = text ? text : "";
    if (Hook())
        return Hook()(cap, msg, kind);
    // While the program ends on a signal nobody may be there to answer.
    if (Impl() && plat::EndSignal() == 0)
        return Impl()(cap, msg, kind | implFlags);
    // No user interface linked, or the program ends on a signal: the text
    // goes to standard error and the answer is the one a box closed without
    // a choice gives.
    std::fprintf(stderr, "%s: %s\n", BoxTextToLocal(cap).c_str(), BoxTextToLocal(msg).c_str());
    return kind == BOX_INFO_OKCANCEL ? IDCANCEL : kind == BOX_QUESTION_YESNO ? IDNO : IDOK;
}

}  // namespace

int MsgBox(const char* caption, const char* text, int kind) { return ShowBox(caption, text, kind, 0); }

int MsgBoxUnbidden(const char* caption, const char* text, int kind)
{
    return ShowBox(caption, text, kind, BOX_UNBIDDEN);
}

void PumpMessages()
{
    if (CanPump())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// The end of a wait: ms on the tick (whose unsigned difference survives its
// wrap) and ms of real time, so that a wait never ends up to a tick early.
class Deadline {
public:
    explicit Deadline(uint32_t ms) : m_Ms(ms), m_StartTick(plat::TickCount()), m_Start(std::chrono::steady_clock::now())
    { }
    // Milliseconds still to wait, rounded up; 0 when the wait is over.
    uint32_t Remaining() const
    {
        const uint32_t ticks = plat::TickCount() - m_StartTick;
        const uint32_t byTick = ticks < m_Ms ? m_Ms - ticks : 0;
        const auto left = std::chrono::milliseconds(m_Ms) - (std::chrono::steady_clock::now() - m_Start);
        const uint32_t byClock
            = left.count() > 0 ? static_cast<uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count()) : 0;
        return std::max(byTick, byClock);
    }

private:
    uint32_t m_Ms;
    uint32_t m_StartTick;
    std::chrono::steady_clock::time_point m_Start;
};

}  // namespace

void DelayMs(uint32_t ms)
{
    if (ms == 0)
        return;
    const Deadline deadline(ms);

    if (!CanPump()) {
        for (uint32_t left = deadline.Remaining(); left > 0; left = deadline.Remaining())
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
        return;
    }

    // The timer only wakes the event loop at the deadline; its own event
    // does nothing. It is armed again whenever it has already fired (early,
    // or while a nested wait was processing events).
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const uint32_t left = deadline.Remaining();
        if (left == 0)
            break;
        if (!wake.isActive())
            wake.start(static_cast<int>(std::min<uint32_t>(left, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (deadline.Remaining() == 0)
            break;
    }
}

void DelayMsBusy(uint32_t ms)
{
    if (ms == 0)
        return;
    const Deadline deadline(ms);
    while (deadline.Remaining() > 0)
        PumpMessages();
}

namespace {

TextViewerImpl& Viewer()
{
    static TextViewerImpl viewer;
    return viewer;
}

}  // namespace

void SetTextViewerImpl(TextViewerImpl impl) { Viewer() = std::move(impl); }

namespace {

// An editor that ends with an error in its first seconds (it cannot open a
// display) showed nothing: the program then shows the text itself. Watched
// from the event loop, so the window goes on meanwhile.
void ShowTextIfEditorFails(int watch, const std::string& file)
{
    if (watch < 0)
        return;
    if (!CanPump()) {
        ::close(watch);
        return;
    }
    auto* notifier = new QSocketNotifier(watch, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, watch, file] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        if (!plat::EditorFailedEarly(watch))
            return;
        std::fprintf(stderr, "The text editor ended with an error; %s is shown in the program's own window\n",
                     file.c_str());
        if (!Viewer() || !Viewer()(file))
            std::fprintf(stderr, "%s cannot be shown\n", file.c_str());
    });
}

}  // namespace

int RunNotepad(const char* file)
{
    int watch = -1;
    if (plat::OpenInTextEditor(file ? file : "", &watch)) {
        ShowTextIfEditorFails(watch, file ? file : "");
        return 1;
    }
    // No editor: the program shows the text itself.
    if (file && *file && Viewer() && Viewer()(file))
        return 1;
    // No box (the command stays silent), but the user learns why nothing
    // opened.
    if (file && *file)
        std::fprintf(stderr, "No text editor found to show %s\n", file);
    return 0;
}

std::string HelpFilePath(const char* name)
{
    const std::string file = name ? name : "";
    std::string dir = plat::SettingsDir();
    if (dir.empty()) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            dir = cwd;
    }
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    if (FileCanOpen((dir + file).c_str()))
        return dir + file;
    std::string own;
    if (QCoreApplication::instance()) {
        own = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    } else {
        char exe[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            own.assign(exe, static_cast<size_t>(n));
            own.erase(own.find_last_of('/') == std::string::npos ? 0 : own.find_last_of('/'));
        }
    }
    if (own.empty())
        return dir + file;
    return own + "/" + file;
}

int FileCanOpen(const char* path)
{
    if (!path || !*path)
        return 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok ? 1 : 0;
}

int CStringToInt(const char* text)
{
    // atoi: leading white space, an optional sign, digits up to the first
    // other character. Overflow wraps (no check) without undefined behaviour.
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

int CStringToInt(const QString& text) { return CStringToInt(QStringToAnsi(text).c_str()); }
