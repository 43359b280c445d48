// The end signals: an async-signal-safe handler that notes the first signal
// and wakes the event loop through a pipe; SIGPIPE caught and dropped.
#include "platform/end_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_Signal {0};
// A SIGTERM or SIGINT has come: the next one ends at once.
std::atomic<bool> g_Asked {false};
int g_Pipe[2] = {-1, -1};
pid_t g_Owner = 0;

// The messages, made before any signal can come: the handler only writes.
char g_Ended[3][96];
char g_AtOnce[3][96];

int SignalIndex(int sig)
{
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == sig)
            return i;
    return -1;
}

void WriteAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;  // a closed terminal: nothing to be done
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Ends the process as the signal does by default.
void DieBy(int sig)
{
    struct sigaction dfl { };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Blocked while this handler runs: it takes effect as the handler returns.
    ::raise(sig);
}

void OnEndSignal(int sig)
{
    const int savedErrno = errno;
    const int i = SignalIndex(sig);
    if (::getpid() != g_Owner || i < 0) {
        // A child between fork and exec: not ours to end gracefully.
        DieBy(sig);
        errno = savedErrno;
        return;
    }
    int none = 0;
    const bool first = g_Signal.compare_exchange_strong(none, sig);
    // A hang-up comes more than once (the shell passes its own on, the
    // kernel sends one to the terminal's foreground job when the shell has
    // gone), and nobody is left to ask for the end twice: it never ends at
    // once. A SIGTERM or SIGINT after it is the first of those two.
    const bool again = sig != SIGHUP && g_Asked.exchange(true);
    if (again) {
        WriteAll(STDERR_FILENO, g_AtOnce[i]);
        DieBy(sig);
    } else if (first) {
        WriteAll(STDERR_FILENO, g_Ended[i]);
        const char byte = static_cast<char>(sig);
        (void)!::write(g_Pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

// A write to a pipe that nobody reads any more (a "| tee" that ended with
// the terminal) fails with EPIPE instead of ending the process. A handler,
// not SIG_IGN: a program started from here gets SIGPIPE's usual effect back.
void OnBrokenPipe(int) { }

void SetMessages(const char* program)
{
    static const char* const names[] = {"SIGTERM", "SIGHUP", "SIGINT"};
    const char* p = program && *program ? program : "program";
    for (int i = 0; i < 3; ++i) {
        // snprintf is not async-signal-safe, but this runs outside the handler.
        std::snprintf(g_Ended[i], sizeof g_Ended[i], "%.40s: ended by %s\n", p, names[i]);
        std::snprintf(g_AtOnce[i], sizeof g_AtOnce[i], "%.40s: %s again, ended at once\n", p, names[i]);
    }
}

}  // namespace

int CatchEndSignals(const char* program)
{
    // The signals wait while the messages change.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kSignals)
        sigaddset(&block, sig);
    ::sigprocmask(SIG_BLOCK, &block, &old);
    SetMessages(program);
    if (g_Pipe[0] < 0 && ::pipe2(g_Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_Pipe[0] = g_Pipe[1] = -1;
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        return -1;
    }
    g_Owner = ::getpid();
    struct sigaction sa { };
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        // A signal ignored from the start (nohup, a background job of a
        // shell without job control) stays ignored.
        struct sigaction now { };
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &sa, nullptr);
    }
    struct sigaction pipeNow { };
    if (::sigaction(SIGPIPE, nullptr, &pipeNow) == 0 && pipeNow.sa_handler == SIG_DFL) {
        struct sigaction drop { };
        drop.sa_handler = OnBrokenPipe;
        sigemptyset(&drop.sa_mask);
        drop.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, &drop, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    return g_Pipe[0];
}

int EndSignal() { return g_Signal.load(); }

void ForgetEndSignal()
{
    char buf[16];
    if (g_Pipe[0] >= 0)
        while (::read(g_Pipe[0], buf, sizeof buf) > 0) { }
    g_Signal.store(0);
    g_Asked.store(false);
}

}  // namespace plat
