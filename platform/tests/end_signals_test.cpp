// The end signals: the first one is noted, said and handed to the event
// loop's pipe; a second one ends the process at once; one ignored from the
// start stays ignored. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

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

TEST(EndSignals, TheFirstAsksTheSecondEndsAtOnce)
{
    const struct {
        int sig;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        const int status = RunChild(
            [&] {
                const int fd = plat::CatchEndSignals("LuTest");
                if (fd < 0 || plat::EndSignal() != 0)
                    return 10;
                ::kill(::getpid(), c.sig);
                pollfd p {fd, POLLIN, 0};
                char byte = 0;
                if (plat::EndSignal() != c.sig || ::poll(&p, 1, 1000) != 1 || ::read(fd, &byte, 1) != 1
                    || byte != static_cast<char>(c.sig))
                    return 11;
                ::kill(::getpid(), c.sig);
                return 12;  // still here: the second one did not end it
            },
            err);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_EQ(err, std::string("LuTest: ended by ") + c.name + "\nLuTest: " + c.name + " again, ended at once\n");
    }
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
