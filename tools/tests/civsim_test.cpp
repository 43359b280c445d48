// The simulated CI-V bus on its own: frames written to its pseudo-terminal
// and the answers read back, and the program's ending on signals.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "civsim.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kAddr = 0x58;

// A controller on the bus: sends command bytes (after FE FE 58 E0) and
// returns the radio's answer without its FE FE E0 58 head and FD.
class Controller {
public:
    explicit Controller(const std::string& path)
    {
        m_Fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_Fd >= 0) {
            termios t {};
            ::tcgetattr(m_Fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_Fd, TCSANOW, &t);
        }
    }
    ~Controller()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    bool Ok() const { return m_Fd >= 0; }

    bool Send(const Bytes& cmd)
    {
        Bytes frame {0xFE, 0xFE, kAddr, 0xE0};
        frame.insert(frame.end(), cmd.begin(), cmd.end());
        frame.push_back(0xFD);
        return ::write(m_Fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    }
    Bytes Ask(const Bytes& cmd)
    {
        if (!Send(cmd))
            return {0xEE};
        return Answer();
    }
    // The next answer to the controller (its bytes after the addresses), or
    // nothing within a second.
    Bytes Answer()
    {
        Bytes got;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p {m_Fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            uint8_t b;
            while (::read(m_Fd, &b, 1) == 1) {
                got.push_back(b);
                if (b == 0xFD) {
                    if (got.size() >= 5 && got[0] == 0xFE && got[1] == 0xFE && got[2] == 0xE0 && got[3] == kAddr)
                        return Bytes(got.begin() + 4, got.end() - 1);
                    got.clear();  // not for the controller
                }
            }
        }
        return {};  // no answer
    }

private:
    int m_Fd = -1;
};

const Bytes kFB {0xFB};
const Bytes kFA {0xFA};

class CivsimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        civsim::Radio r;
        r.address = kAddr;
        ASSERT_TRUE(bus.AddRadio(r));
        ASSERT_TRUE(bus.Start());
        bus.SetEcho(false);
        ctl = std::make_unique<Controller>(bus.DevicePath());
        ASSERT_TRUE(ctl->Ok());
    }
    civsim::Radio State() const { return bus.Get(kAddr); }
    // Asks each command of the table in turn and compares the answers.
    void Run(const std::vector<std::pair<Bytes, Bytes>>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(ctl->Ask(steps[i].first), steps[i].second) << "step " << i;
    }

    civsim::Bus bus {38400};
    std::unique_ptr<Controller> ctl;
};

TEST_F(CivsimTest, VfosKeepTheirOwnFrequencyAndMode)
{
    Run({
        {{0x07, 0x00}, kFB},
        {{0x05, 0x00, 0x50, 0x03, 0x07, 0x00}, kFB},  // A: 7.035 MHz
        {{0x06, 0x03, 0x01}, kFB},                    // A: CW, filter 01
        {{0x07, 0x01}, kFB},
        {{0x03}, {0x03, 0x00, 0x00, 0x35, 0x14, 0x00}},  // B still has its own
        {{0x05, 0x00, 0x00, 0x50, 0x45, 0x01}, kFB},     // B: 145.5 MHz
        {{0x06, 0x05, 0x02}, kFB},                       // B: FM
        {{0x07, 0x00}, kFB},
        {{0x03}, {0x03, 0x00, 0x50, 0x03, 0x07, 0x00}},
        {{0x04}, {0x04, 0x03, 0x01}},
        {{0x07, 0x01}, kFB},
        {{0x03}, {0x03, 0x00, 0x00, 0x50, 0x45, 0x01}},
        {{0x04}, {0x04, 0x05, 0x02}},
    });
    civsim::Radio r = State();
    EXPECT_EQ(r.Vfo(0).freqHz, 7035000u);
    EXPECT_EQ(r.Vfo(0).modeByte, 0x03);
    EXPECT_EQ(r.Vfo(1).freqHz, 145500000u);
    EXPECT_EQ(r.Vfo(1).modeByte, 0x05);

    // Exchange (07 B0), then equal (07 A0): the selected VFO B is copied to A.
    Run({
        {{0x07, 0xB0}, kFB},
        {{0x03}, {0x03, 0x00, 0x50, 0x03, 0x07, 0x00}},
        {{0x07, 0xA0}, kFB},
        {{0x07, 0x00}, kFB},
        {{0x03}, {0x03, 0x00, 0x50, 0x03, 0x07, 0x00}},
        {{0x04}, {0x04, 0x03, 0x01}},
        {{0x07, 0x02}, kFA},
    });
    r = State();
    EXPECT_EQ(r.Vfo(1).freqHz, 7035000u);
    EXPECT_EQ(r.vfoEqualCount, 1);
}

TEST_F(CivsimTest, BanksAndChannelsAreSelectedWrittenAndReadBack)
{
    // Selections: a one-byte and a two-byte channel, a bank; what no radio
    // of this kind has is refused.
    struct Sel {
        Bytes cmd;
        Bytes answer;
        int bank, channel;
    } sels[] = {
        {{0x08, 0x05}, kFB, 1, 5},        {{0x08, 0x01, 0x05}, kFB, 1, 105}, {{0x08, 0xA0, 0x03}, kFB, 3, 105},
        {{0x08, 0x99}, kFB, 3, 99},       {{0x08, 0xA0, 0x06}, kFA, 3, 99},  {{0x08, 0x00, 0x00}, kFA, 3, 99},
        {{0x08, 0x03, 0x00}, kFA, 3, 99}, {{0x08, 0x0A}, kFA, 3, 99},        {{0x08, 0xA0, 0x02}, kFB, 2, 99},
        {{0x08, 0x12}, kFB, 2, 12},
    };
    for (const Sel& s : sels) {
        EXPECT_EQ(ctl->Ask(s.cmd), s.answer) << int(s.cmd[1]);
        EXPECT_EQ(State().bank, s.bank);
        EXPECT_EQ(State().channel, s.channel);
    }
    EXPECT_EQ(State().memMode, 0);

    // 09 stores VFO A with duplex and step into bank 2 channel 12.
    Run({
        {{0x05, 0x00, 0x00, 0x60, 0x34, 0x04}, kFB},  // 434.6 MHz
        {{0x06, 0x05, 0x01}, kFB},
        {{0x0F, 0x12}, kFB},
        {{0x10, 0x08}, kFB},
        {{0x09}, kFB},
    });
    const Bytes block {0x00, 0x00, 0x60, 0x34, 0x04, 0x05, 0x01, 0x20, 0x00,
                       0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23};
    Bytes want {0x1A, 0x00, 0x02, 0x00, 0x12, 0x00};
    want.insert(want.end(), block.begin(), block.end());
    want.insert(want.end(), block.begin(), block.end());
    want.insert(want.end(), 9, ' ');
    EXPECT_EQ(ctl->Ask({0x1A, 0x00, 0x02, 0x00, 0x12}), want);
    const civsim::Radio written = State();
    const civsim::Memory* m = written.Channel(2, 12);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->freqHz, 434600000u);
    EXPECT_EQ(m->dupByte, 0x20);
    EXPECT_EQ(m->step, 8);

    // 1A 00 writes channel 13 of bank 2 directly; memory mode then shows
    // each channel, 0B clears one, VFO mode shows VFO A again.
    Bytes write {0x1A, 0x00, 0x02, 0x00, 0x13, 0x00};
    const Bytes block13 {0x00, 0x00, 0x50, 0x45, 0x01, 0x05, 0x02, 0x10, 0x00,
                         0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23};
    write.insert(write.end(), block13.begin(), block13.end());
    write.insert(write.end(), block13.begin(), block13.end());
    for (char c : std::string("RPT      "))
        write.push_back(static_cast<uint8_t>(c));
    Run({
        {write, kFB},
        {{0x08}, kFB},
        {{0x03}, {0x03, 0x00, 0x00, 0x60, 0x34, 0x04}},  // channel 12
        {{0x08, 0x13}, kFB},
        {{0x03}, {0x03, 0x00, 0x00, 0x50, 0x45, 0x01}},
        {{0x0B}, kFB},
        {{0x1A, 0x00, 0x02, 0x00, 0x13}, {0x1A, 0x00, 0x02, 0x00, 0x13, 0xFF}},
        {{0x1A, 0x00, 0x02, 0x00, 0x14}, {0x1A, 0x00, 0x02, 0x00, 0x14, 0xFF}},
        {{0x1A, 0x00, 0x07, 0x00, 0x14}, kFA},
        {{0x07}, kFB},
        {{0x03}, {0x03, 0x00, 0x00, 0x60, 0x34, 0x04}},
    });
    civsim::Radio r = State();
    EXPECT_EQ(r.Channel(2, 13), nullptr);
    EXPECT_NE(r.Channel(2, 12), nullptr);
    EXPECT_EQ(r.memMode, 0);
    EXPECT_EQ(r.vfoToMemCount, 1);
}

// The steering commands of the program: refused and silent selections, an
// answer held back for one chosen frame, what the radio holds and what the
// controller sent.
TEST_F(CivsimTest, SteeringCommandsRefuseSilenceAndHoldBackAnswers)
{
    std::string said;
    auto run = [&](const char* line) {
        EXPECT_TRUE(civsim::RunSteeringCommand(bus, line, said)) << line;
        return said;
    };
    EXPECT_FALSE(civsim::RunSteeringCommand(bus, "dial 58 7000000", said));
    EXPECT_EQ(run("refuse 56 bank 2"), "civsim: no radio at 56\n");
    EXPECT_EQ(run("refuse 58 shelf 2"), "civsim: refuse ADDR bank|channel N\n");
    EXPECT_EQ(run("hold 58 0 300"), "civsim: hold ADDR N MS\n");
    EXPECT_EQ(run("memories 58"), "no channels\n");

    run("refuse 58 bank 2");
    run("silent 58 bank 3");
    run("refuse 58 channel 7");
    run("silent 58 channel 8");
    Run({
        {{0x08, 0xA0, 0x02}, kFA},
        {{0x08, 0xA0, 0x03}, {}},
        {{0x08, 0xA0, 0x04}, kFB},
        {{0x08, 0x07}, kFA},
        {{0x08, 0x08}, {}},
        {{0x08, 0x09}, kFB},
    });
    EXPECT_EQ(State().bank, 4);
    EXPECT_EQ(State().channel, 9);

    // The answer to the second frame from now comes 300 ms late; the one
    // after is on time again.
    run("hold 58 2 300");
    auto timed = [&](const Bytes& cmd) {
        const auto t0 = std::chrono::steady_clock::now();
        const Bytes answer = ctl->Ask(cmd);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_EQ(answer, kFB);
        return ms.count();
    };
    EXPECT_LT(timed({0x10, 0x01}), 150);
    EXPECT_GE(timed({0x10, 0x02}), 290);
    EXPECT_LT(timed({0x10, 0x03}), 150);
    // The radio answers in order: a frame sent behind a held one is answered
    // after it, however fast its own answer would be.
    run("hold 58 1 300");
    ASSERT_TRUE(ctl->Send({0x04}));
    ASSERT_TRUE(ctl->Send({0x03}));
    EXPECT_EQ(ctl->Answer().at(0), 0x04);
    EXPECT_EQ(ctl->Answer().at(0), 0x03);

    // A frequency outside its bands is refused, by 05 as by a 1A 00 write.
    EXPECT_EQ(run("refuse 58 freq 1"), "civsim: refuse ADDR freq LO HI\n");
    run("refuse 58 freq 1240000000 1300000000");
    Run({
        {{0x05, 0x00, 0x00, 0x00, 0x96, 0x12}, kFA},  // 1296.000 MHz
        {{0x05, 0x00, 0x00, 0x50, 0x45, 0x01}, kFB},  // 145.500 MHz
    });
    EXPECT_EQ(State().freqHz, 145500000u);
    Bytes write {0x1A, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x96, 0x12};
    write.resize(4 + 1 + 43 + 1, 0x20);
    EXPECT_EQ(ctl->Ask(write), kFA);

    // Every frame of one command refused (a function the radio lacks).
    EXPECT_EQ(run("refuse 58 cmd 1x"), "civsim: refuse ADDR cmd CC\n");
    run("refuse 58 cmd 16");
    Run({{{0x16, 0x22, 0x01}, kFA}, {{0x16, 0x02, 0x01}, kFA}, {{0x11, 0x10}, kFB}});
    EXPECT_EQ(State().nb, 0);

    run("obey 58");
    Run({{{0x08, 0xA0, 0x02}, kFB}, {{0x08, 0x07}, kFB}, {{0x09}, kFB}, {{0x16, 0x22, 0x01}, kFB}});
    EXPECT_EQ(run("memories 58"), "bank 2 channel 7: 14350000 Hz mode 01 filter 02 dup 00 \"         \"\n");
    bus.ClearFrames();
    ctl->Ask({0x03});
    EXPECT_EQ(run("frames"), "FE FE 58 E0 03 FD\n");
    EXPECT_EQ(run("frames"), "");
}

TEST_F(CivsimTest, AnswersWhatAControllerSendsOnOpening)
{
    Run({
        {{0x1A, 0x03}, {0x1A, 0x03, 0x31}},
        {{0x1A, 0x03, 0x12}, kFB},
        {{0x1A, 0x03}, {0x1A, 0x03, 0x12}},
        {{0x1A, 0x03, 0x50}, kFA},
        {{0x11}, {0x11, 0x00}},
        {{0x11, 0x20}, kFB},
        {{0x11}, {0x11, 0x20}},
        {{0x1C, 0x00}, {0x1C, 0x00, 0x00}},
        {{0x1C, 0x01}, kFA},
        {{0x0F}, {0x0F, 0x10}},
        {{0x0F, 0x01}, kFB},
        {{0x0F}, {0x0F, 0x01}},
        {{0x0F, 0x00}, kFB},
        {{0x0F}, {0x0F, 0x10}},
        {{0x10}, {0x10, 0x02}},
        {{0x15, 0x12}, {0x15, 0x12, 0x00, 0x00}},
        {{0x07, 0xB0}, kFB},
        {{0xAB}, kFA},
        {{0x19, 0x00}, kFA},
    });
    EXPECT_EQ(State().filterWidth, 0x12);
    EXPECT_EQ(State().split, 0);
}

// ---- the program ------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
    int in = -1;   // its standard input (kept open), or -1 for /dev/null
};

Child StartProgram(bool keepInputOpen, const std::vector<std::string>& args = {"--radio", "58"})
{
    int outPipe[2], inPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(inPipe) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        if (keepInputOpen) {
            ::dup2(inPipe[0], STDIN_FILENO);
        } else {
            int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
        }
        ::close(outPipe[0]);
        ::close(inPipe[1]);
        std::vector<char*> argv {const_cast<char*>(CIVSIM_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(CIVSIM_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(inPipe[0]);
    Child c {pid, outPipe[0], inPipe[1]};
    if (!keepInputOpen) {
        ::close(c.in);
        c.in = -1;
    }
    return c;
}

// The first line the program printed (its device path).
std::string FirstLine(int fd, int timeoutMs)
{
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char c;
        if (::read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return line;
}

// Exit status, or -1 when it is still running after timeoutMs.
int WaitExit(pid_t pid, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(CivsimProgram, EndsOnInterruptAndTerminate)
{
    struct Case {
        int sig;
        bool inputOpen;
    } cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGINT, false}, {SIGTERM, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.inputOpen ? ", waiting for input" : ", input ended"));
        Child child = StartProgram(c.inputOpen);
        ASSERT_GT(child.pid, 0);
        const std::string dev = FirstLine(child.out, 3000);
        EXPECT_EQ(dev.rfind("/dev/pts/", 0), 0u) << dev;
        {
            // The bus answers while the program runs.
            Controller ctl(dev);
            ASSERT_TRUE(ctl.Ok());
            EXPECT_EQ(ctl.Ask({0x10}), (Bytes {0x10, 0x02}));
        }
        ::kill(child.pid, c.sig);
        int status = WaitExit(child.pid, 3000);
        if (status == -1) {
            ::kill(child.pid, SIGKILL);
            WaitExit(child.pid, 3000);
        }
        EXPECT_EQ(status, 0);
        ::close(child.out);
        if (child.in >= 0)
            ::close(child.in);
    }
}

TEST(CivsimProgram, EveryEndSignalRemovesTheLink)
{
    // A closed terminal (SIGHUP) leaves no link behind either.
    const lutest::TempDir tmp("civsim-end");
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string link = tmp.Path() + "/radio";
        Child child = StartProgram(true, {"--radio", "58", "--link", link});
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(FirstLine(child.out, 3000).rfind("/dev/pts/", 0), 0u);
        struct stat st { };
        EXPECT_EQ(::lstat(link.c_str(), &st), 0);
        ::kill(child.pid, sig);
        const int status = WaitExit(child.pid, 3000);
        if (status == -1) {
            ::kill(child.pid, SIGKILL);
            WaitExit(child.pid, 3000);
        }
        EXPECT_EQ(status, 0);
        EXPECT_NE(::lstat(link.c_str(), &st), 0);
        ::close(child.out);
        ::close(child.in);
    }
}

// The process state letter of /proc/PID/stat ('T': stopped).
char ProcessState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// civsim started with '&' from an interactive shell: its input and output
// are the shell's terminal, whose foreground is the shell. It leaves what the
// user types to the shell, does not stop for reading it (SIGTTIN), answers
// on the bus, and reads commands once the shell gives it the foreground (fg).
TEST(CivsimProgram, InTheBackgroundOfATerminalItKeepsAnsweringAndReadsAfterFg)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    int toShell[2], fromShell[2];
    ASSERT_EQ(::pipe(toShell), 0);
    ASSERT_EQ(::pipe(fromShell), 0);

    // The "shell": leader of the terminal's session, in its foreground; it
    // starts civsim in a process group of its own and hands it the
    // foreground when told to.
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::close(master);
        ::close(toShell[1]);
        ::close(fromShell[0]);
        ::setsid();
        const int tty = ::open(slave.c_str(), O_RDWR);  // its controlling terminal
        if (tty < 0)
            ::_exit(1);
        const pid_t sim = ::fork();
        if (sim == 0) {
            ::setpgid(0, 0);
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(tty, fd);
            for (int fd : {tty, toShell[0], fromShell[1]})
                ::close(fd);
            ::execl(CIVSIM_PROGRAM, CIVSIM_PROGRAM, "--radio", "58", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(sim, sim);
        (void)!::write(fromShell[1], &sim, sizeof sim);
        char word;
        if (::read(toShell[0], &word, 1) == 1)
            ::tcsetpgrp(tty, sim);            // fg
        (void)!::read(toShell[0], &word, 1);  // until the test ends
        ::_exit(0);
    }
    ASSERT_GT(shell, 0);
    ::close(toShell[0]);
    ::close(fromShell[1]);
    pid_t sim = -1;
    const bool started = ::read(fromShell[0], &sim, sizeof sim) == static_cast<ssize_t>(sizeof sim);
    struct Cleanup {
        pid_t& sim;
        pid_t shell;
        int fds[3];
        ~Cleanup()
        {
            if (sim > 0)
                ::kill(sim, SIGKILL);  // should it still run
            ::kill(shell, SIGKILL);
            ::waitpid(shell, nullptr, 0);
            for (int fd : fds)
                ::close(fd);
        }
    } cleanup {sim, shell, {toShell[1], fromShell[0], master}};
    ASSERT_TRUE(started);

    std::string dev = FirstLine(master, 3000);
    if (!dev.empty() && dev.back() == '\r')  // the terminal's line end
        dev.pop_back();
    ASSERT_EQ(dev.rfind("/dev/pts/", 0), 0u) << dev;
    Controller ctl(dev);
    ASSERT_TRUE(ctl.Ok());
    const Bytes before = ctl.Ask({0x03});
    ASSERT_EQ(before.size(), 6u);

    // The user types at the shell's prompt.
    const std::string typed = "dial 58 7100000\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_NE(ProcessState(sim), 'T');
    EXPECT_EQ(ctl.Ask({0x03}), before);  // still answering; the line was not taken

    // fg: the line waiting on the terminal is civsim's now.
    ASSERT_EQ(::write(toShell[1], "f", 1), 1);
    Bytes now;
    for (int i = 0; i < 50 && (now = ctl.Ask({0x03})) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(now, (Bytes {0x03, 0x00, 0x00, 0x10, 0x07, 0x00}));

    ::kill(sim, SIGTERM);
    for (int i = 0; i < 100 && ::kill(sim, 0) == 0 && ProcessState(sim) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ProcessState(sim), 'Z');  // ended, its parent not yet told
}

// Everything the program printed until it ended.
std::string AllOutput(int fd)
{
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

TEST(CivsimProgram, HelpNamesTheOptionsAndCommandsAndBadOptionsFail)
{
    Child help = StartProgram(false, {"--help"});
    ASSERT_GT(help.pid, 0);
    const std::string text = AllOutput(help.out);
    ::close(help.out);
    EXPECT_EQ(WaitExit(help.pid, 3000), 0);
    for (const char* word : {"--baud",     "--no-echo", "--radio", "--link", "dial ", "mode ",     "smeter ",
                             "sql ",       "off ",      "on ADDR", "late ",  "jam ",  "quit",      "refuse ",
                             "freq LO HI", "cmd CC",    "silent ", "hold ",  "obey ", "memories ", "frames"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    // One list of commands, before the paragraph on how they are given.
    const size_t list = text.find("Commands on standard input"), after = text.find("Commands come from");
    ASSERT_NE(after, std::string::npos) << text;
    for (const char* command : {"  dial ", "  quit ", "  refuse ", "  hold ", "  frames "}) {
        const size_t at = text.find(command);
        EXPECT_TRUE(at > list && at < after) << command << " in:\n" << text;
    }

    for (const std::vector<std::string>& bad : {std::vector<std::string> {"--bogus"}, {"--radio", "zz"}, {"--link"}}) {
        Child child = StartProgram(false, bad);
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(AllOutput(child.out), "") << bad[0];
        ::close(child.out);
        EXPECT_EQ(WaitExit(child.pid, 3000), 2) << bad[0];
    }
}

TEST(CivsimProgram, LinkNamesTheDeviceWhileTheBusRuns)
{
    const lutest::TempDir tmp("civsim-link");
    const std::string dir = tmp.Path();
    const std::string link = dir + "/radio";
    // A link left behind by an earlier run is replaced.
    ASSERT_EQ(::symlink("/dev/pts/no-such-pty", link.c_str()), 0);
    Child child = StartProgram(true, {"--radio", "58", "--link", link});
    ASSERT_GT(child.pid, 0);
    const std::string dev = FirstLine(child.out, 3000);
    EXPECT_EQ(dev.rfind("/dev/pts/", 0), 0u) << dev;
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), dev);
    {
        Controller ctl(link);  // opened by the link's name
        ASSERT_TRUE(ctl.Ok());
        EXPECT_EQ(ctl.Ask({0x10}), (Bytes {0x10, 0x02}));
    }
    ASSERT_EQ(::write(child.in, "quit\n", 5), 5);
    EXPECT_EQ(WaitExit(child.pid, 3000), 0);
    struct stat st { };
    EXPECT_NE(::lstat(link.c_str(), &st), 0);  // gone with the bus
    ::close(child.out);
    ::close(child.in);

    // Something that is no link is left alone, and the bus does not start.
    {
        std::ofstream file(link);
        file << "keep";
    }
    Child refused = StartProgram(false, {"--link", link});
    EXPECT_EQ(FirstLine(refused.out, 3000), "");
    EXPECT_EQ(WaitExit(refused.pid, 3000), 1);
    ::close(refused.out);
    std::ifstream kept(link);
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "keep");
    ::unlink(link.c_str());
}

}  // namespace
