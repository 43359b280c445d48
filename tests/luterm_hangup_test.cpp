// LuTerm in the foreground of an interactive shell whose terminal is closed
// in the middle of a script: the shell passes its SIGHUP on and goes, the
// kernel sends the job one more (here more come, so that two are never taken
// as one), standard error is a hung-up terminal. The program ends as closing
// its window does: exit code 0, the settings file written, the port
// released, so that the next start opens it.
//
// The program is this test program started again with --as-luterm: LuTerm's
// own application object and main, with the port opened (F9) and a script
// started, as a user does before closing the terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/port_map.h"
#include "platform/serial_device.h"
#include "platform/serial_lock.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/script_transfer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

namespace {

constexpr const char* kAsLuTerm = "--as-luterm";
// The script: a mark the test waits for, then a long wait, the run's middle.
constexpr const char* kScript = "GO\r\n<WAIT 60000>\r\nLATE\r\n";

// LuTerm's main in the current directory, its lock files in ./locks, with
// COM1 opened and the script started once the loop runs.
int RunAsLuTerm(char* argv0)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;  // no command line: no document, no script of its own
    char* qargv[] = {argv0, nullptr};
    CLuTermApp app(qargc, qargv);
    const std::string dir = QFile::encodeName(QDir::currentPath()).toStdString();
    plat::SetSettingsDir(dir);
    plat::SetSerialLockDir(dir + "/locks");
    if (!app.InitInstance())
        return 20;
    app.MainFrame()->OnComOpenClose();
    if (!ComOpened)
        return 21;
    std::ofstream("luterm.pid") << ::getpid() << "\n";
    QTimer::singleShot(0, &app, [] {
        if (ReadyToSend())
            RunScript("run.txt");
    });
    const int r = app.exec();
    app.ExitInstance();
    return r;
}

// Reads fd into out while it has bytes, for up to ms; true once out holds want.
bool ReadUntil(int fd, std::string& out, const std::string& want, int ms, int drainFd)
{
    for (int waited = 0; waited < ms && out.find(want) == std::string::npos; waited += 50) {
        pollfd p[2] = {{fd, POLLIN, 0}, {drainFd, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        char buf[256];
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                out.append(buf, static_cast<size_t>(n));
        }
        if (p[1].revents & POLLIN)
            (void)!::read(drainFd, buf, sizeof buf);  // the shell's screen
    }
    return out.find(want) != std::string::npos;
}

// Sends pid a SIGHUP every 5 ms until it has ended: the hang-up's SIGHUPs
// one by one (the shell's and the kernel's, close together, may arrive as
// one). pid has been handed to this process (a subreaper) when its shell
// went. Its exit status; -1 when it had not ended within ms.
int HangUpUntilEnded(pid_t pid, int ms)
{
    for (int waited = 0; waited < ms; waited += 5) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        ::kill(pid, SIGHUP);
        ::usleep(5 * 1000);
    }
    return -1;
}

TEST(LuTermHangUp, AClosedTerminalEndsItAsClosingItsWindow)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    lutest::TempDir dir {"lu-hangup"};
    const std::string locks = dir.Path() + "/locks";
    ASSERT_TRUE(std::filesystem::create_directory(locks));

    // COM1: a pseudo-terminal whose far end the test holds.
    const int serial = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(serial, 0);
    ASSERT_EQ(::grantpt(serial), 0);
    ASSERT_EQ(::unlockpt(serial), 0);
    const std::string slave = ::ptsname(serial);
    std::ofstream(dir.Path() + "/COMPORTS.INI") << "COM1=" << slave << "\r\n";
    std::ofstream(dir.Path() + "/run.txt") << kScript;

    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);

    // The terminal: an interactive shell with job control on a new pty.
    int term = -1;
    const pid_t shell = ::forkpty(&term, nullptr, nullptr, nullptr);
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        ::execl("/bin/bash", "bash", "--norc", "--noprofile", "+o", "history", "-i", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string command = "cd '" + dir.Path() + "' && '" + self + "' " + kAsLuTerm + "\n";
    ASSERT_EQ(::write(term, command.data(), command.size()), static_cast<ssize_t>(command.size()));

    std::string sent;
    const bool running = ReadUntil(serial, sent, "GO", 30000, term);
    pid_t program = 0;
    std::ifstream(dir.Path() + "/luterm.pid") >> program;
    ::close(term);  // the terminal closes
    int shellStatus = 0;
    ::waitpid(shell, &shellStatus, 0);
    ASSERT_GT(program, 0) << "LuTerm did not start";
    const int status = HangUpUntilEnded(program, 20000);
    if (status == -1) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    }
    EXPECT_TRUE(running) << "the script did not start";
    ASSERT_NE(status, -1) << "still running 20 s after the hang-up";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(dir.Path() + "/LUTERM.INI").rfind("[WINDOW POSITION]\r\n", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(locks)) << "a lock file stayed";
    // The next start: the device opens (no lock, no exclusive mode left).
    plat::SetSerialLockDir(locks);
    auto device = plat::CreateSerialDevice();
    EXPECT_TRUE(device->open(slave)) << device->failureText();
    device->close();
    ::close(serial);
}

}  // namespace

const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = [](int& argc, char** argv) {
        if (argc > 1 && std::strcmp(argv[1], kAsLuTerm) == 0)
            return RunAsLuTerm(argv[0]);
        return lutest::kGoOn;
    };
});
