// The desktop's text editor for plain text, started detached without a
// shell: the desktop's default application for text/plain (xdg-mime) by way
// of gtk-launch, else the first well-known editor found on PATH.
#include "platform/text_editor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"

extern char** environ;

namespace plat {
namespace {

std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}

EditorHook& Hook()
{
    static EditorHook hook;
    return hook;
}

// Full path of an executable found on PATH, or empty.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string full = dir + "/" + name;
            struct stat st { };
            if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
                return full;
        }
        start = end + 1;
    }
    return {};
}

int64_t NowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs a program and returns what it printed (up to a few KB), bounded in time.
std::string CaptureOutput(const std::string& program, const std::vector<std::string>& args, int timeoutMs)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (rc != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    const int64_t deadline = NowMs() + timeoutMs;
    char buf[512];
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd p {pipeFds[0], POLLIN, 0};
        int pr = ::poll(&p, 1, int(left));
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            break;
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (out.size() < 4096)
            out.append(buf, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return {};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return out;
}

// How long an editor that ends with an error counts as one that did not
// start (no display, a broken desktop entry): it ended before it showed
// anything.
constexpr int kEarlyEndMs = 3000;
constexpr char kEndedEarly = 'E';

// In the watcher, between fork and exit: only async-signal-safe calls.
// Writes kEndedEarly to the pipe when the editor ends with an error within
// kEarlyEndMs; ends without a word when it is still running then or ended
// well.
[[noreturn]] void WatchEditor(pid_t editor, int result)
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);  // nobody reads the result: no matter
    const int64_t deadline = NowMs() + kEarlyEndMs;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(editor, &status, WNOHANG);
        if (r == editor) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                (void)!::write(result, &kEndedEarly, 1);
            _exit(0);
        }
        if (r < 0 && errno != EINTR)
            _exit(0);
        if (NowMs() >= deadline)
            _exit(0);  // still running: it started; it goes on by itself
        const timespec slice {0, 20 * 1000 * 1000};
        ::nanosleep(&slice, nullptr);
    }
}

// Starts the program detached (own session, no shell): a first child
// leaves at once, its child watches the first seconds of the program, which
// it runs as its own child. True once the program has been executed; *watch
// (if given) is then the watcher's end of the result pipe (see
// EditorFailedEarly), else -1.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args, int* watch)
{
    if (watch)
        *watch = -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];  // the program's exec error, or EOF on success
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    int result[2];  // the watcher's word
    if (::pipe2(result, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {report[0], report[1], result[0], result[1]})
            ::close(fd);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::close(result[0]);
        ::setsid();
        pid_t watcher = ::fork();
        if (watcher < 0) {
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            _exit(1);
        }
        if (watcher > 0)
            _exit(0);  // the watcher and the program are no children of ours
        pid_t editor = ::fork();
        if (editor < 0) {
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            _exit(1);
        }
        if (editor == 0) {
            ::close(result[1]);
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                if (devnull != STDIN_FILENO)
                    ::close(devnull);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(program.c_str(), argv.data(), environ);
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            _exit(127);
        }
        ::close(report[1]);
        WatchEditor(editor, result[1]);
    }
    ::close(report[1]);
    ::close(result[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n != 0 || !watch) {
        ::close(result[0]);
        return n == 0;
    }
    *watch = result[0];
    return true;
}

// The file's absolute name: the editor may run in another directory, and a
// name starting with '-' must not read as an option.
std::string AbsoluteName(const std::string& path)
{
    const std::string name = AbsolutePath(path);
    return !name.empty() && name[0] == '/' ? name : "./" + name;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool LaunchEditor(const std::string& path, int* watch)
{
    const std::string file = AbsoluteName(path);

    std::string xdgMime = FindOnPath("xdg-mime");
    std::string gtkLaunch = FindOnPath("gtk-launch");
    if (!xdgMime.empty() && !gtkLaunch.empty()) {
        std::string desktop = Trim(CaptureOutput(xdgMime, {"query", "default", "text/plain"}, 3000));
        // One desktop id: "name.desktop", no paths, no list.
        const std::string ext = ".desktop";
        if (desktop.size() > ext.size() && desktop.compare(desktop.size() - ext.size(), ext.size(), ext) == 0
            && desktop.find_first_of("/;\n ") == std::string::npos) {
            if (SpawnDetached(gtkLaunch, {desktop, file}, watch))
                return true;
        }
    }
    static const char* const kEditors[]
        = {"gnome-text-editor", "gedit", "kate", "mousepad", "pluma", "xed", "leafpad", "featherpad"};
    for (const char* name : kEditors) {
        std::string program = FindOnPath(name);
        if (!program.empty() && SpawnDetached(program, {file}, watch))
            return true;
    }
    return false;
}

}  // namespace

bool OpenInTextEditor(const std::string& path, int* watch)
{
    if (watch)
        *watch = -1;
    EditorHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (hook)
        return hook(path);
    if (path.empty())
        return false;
    return LaunchEditor(path, watch);
}

bool EditorFailedEarly(int watch)
{
    if (watch < 0)
        return false;
    char word = 0;
    ssize_t n;
    do {
        n = ::read(watch, &word, 1);
    } while (n < 0 && errno == EINTR);
    ::close(watch);
    return n == 1 && word == kEndedEarly;
}

void SetEditorHook(EditorHook hook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace plat
