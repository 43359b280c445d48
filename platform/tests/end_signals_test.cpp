// The end signals: the first one is noted, said and handed to the event
// loop's pipe; a second SIGTERM or SIGINT ends the process at once, a SIGHUP
// never; one ignored from the start stays ignored; a broken pipe is no end.
// Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/end_signals.h"

namespace {

// Runs body in a child whose standard error is caught; returns the wait
// status and what the child wrote there.
int RunChild(const std::function<int()>& body, std::string& err)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::_exit(body());
    }
    ::close(pipeFds[1]);
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

const char* SignalName(int sig)
{
    return sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : sig == SIGINT ? "SIGINT" : "?";
}

// The signals come one after another; the first is handed to the pipe once.
// A second SIGTERM or SIGINT ends the process at once; SIGHUPs never do (a
// hang-up brings the shell's and the kernel's), and a SIGTERM after one is
// the first that counts.
TEST(EndSignals, ASecondTermOrIntEndsAtOnceAHangUpNever)
{
    const struct {
        std::vector<int> sigs;
        int diesBy;  // 0: still running after the last one
        const char* err;
    } cases[] = {
        {{SIGTERM, SIGTERM}, SIGTERM, "LuTest: ended by SIGTERM\nLuTest: SIGTERM again, ended at once\n"},
        {{SIGINT, SIGINT}, SIGINT, "LuTest: ended by SIGINT\nLuTest: SIGINT again, ended at once\n"},
        {{SIGTERM, SIGINT}, SIGINT, "LuTest: ended by SIGTERM\nLuTest: SIGINT again, ended at once\n"},
        {{SIGHUP, SIGHUP, SIGHUP}, 0, "LuTest: ended by SIGHUP\n"},
        {{SIGHUP, SIGTERM, SIGHUP}, 0, "LuTest: ended by SIGHUP\n"},
        {{SIGHUP, SIGTERM, SIGTERM}, SIGTERM, "LuTest: ended by SIGHUP\nLuTest: SIGTERM again, ended at once\n"},
        {{SIGINT, SIGHUP, SIGHUP}, 0, "LuTest: ended by SIGINT\n"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (int sig : c.sigs)
            trace += std::string(SignalName(sig)) + " ";
        SCOPED_TRACE(trace);
        std::string err;
        const int status = RunChild(
            [&] {
                const int fd = plat::CatchEndSignals("LuTest");
                if (fd < 0 || plat::EndSignal() != 0)
                    return 10;
                for (int sig : c.sigs)
                    ::kill(::getpid(), sig);
                pollfd p {fd, POLLIN, 0};
                char bytes[4] = {};
                if (plat::EndSignal() != c.sigs[0] || ::poll(&p, 1, 1000) != 1 || ::read(fd, bytes, sizeof bytes) != 1
                    || bytes[0] != static_cast<char>(c.sigs[0]))
                    return 11;
                return 0;
            },
            err);
        if (c.diesBy != 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), c.diesBy);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(err, c.err);
    }
}

// A write to a pipe whose reader has gone (a "| tee" closed with the
// terminal) fails instead of ending the process; a program started from it
// still ends by SIGPIPE as usual.
TEST(EndSignals, ABrokenPipeFailsTheWriteOnly)
{
    std::string err;
    const int status = RunChild(
        [] {
            plat::CatchEndSignals("LuTest");
            int fds[2];
            if (::pipe(fds) != 0)
                return 10;
            ::close(fds[0]);
            if (::write(fds[1], "x", 1) != -1 || errno != EPIPE)
                return 11;
            const pid_t sh = ::fork();
            if (sh == 0) {
                ::execl("/bin/sh", "sh", "-c", "kill -s PIPE $$", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int shStatus = 0;
            ::waitpid(sh, &shStatus, 0);
            return WIFSIGNALED(shStatus) && WTERMSIG(shStatus) == SIGPIPE ? 0 : 12;
        },
        err);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, "");
}

TEST(EndSignals, OneIgnoredFromTheStartStaysIgnored)
{
    // nohup: the terminal's hang-up is not for this program.
    std::string err;
    const int status = RunChild(
        [] {
            ::signal(SIGHUP, SIG_IGN);
            plat::CatchEndSignals("LuTest");
            ::kill(::getpid(), SIGHUP);
            if (plat::EndSignal() != 0)
                return 10;
            ::kill(::getpid(), SIGTERM);
            return plat::EndSignal() == SIGTERM ? 0 : 11;
        },
        err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(err, "LuTest: ended by SIGTERM\n");
}

}  // namespace
