// civsim: a simulated CI-V bus on a pseudo-terminal. Prints the device path
// and runs until interrupted; commands on standard input steer the radios:
//
//   dial ADDR HZ          the radio's dial turned (transceive frames to 00)
//   mode ADDR MODE [FIL]  the radio's mode changed (CI-V mode/filter bytes, hex)
//   off ADDR | on ADDR    radio silent / answering
//   late ADDR MS          answer MS milliseconds after a frame
//   jam ADDR              the next answer becomes a collision (FC)
//   smeter ADDR N | sql ADDR 0|1
//   channels ADDR N       memory channels 1..N (a select beyond is refused)
//   raw HH HH ...         any bytes on the bus
//   echo on|off
//   quit                  end; so do SIGINT, SIGTERM and SIGHUP (the end of
//                         input does not: the bus keeps running)
//
// Commands are read where the input is the program's own: a pipe, a file, or
// a terminal it holds in the foreground. Started in the background of a
// shell (&) it leaves the terminal to the shell, and does not stop for it
// (SIGTTIN): it runs on and reads commands once it is in the foreground (fg).
//
// Options: --baud N (19200), --no-echo, --radio ADDR[:dsp][:4] (hex address,
// repeatable; default 70:dsp, 56, 58), --link PATH (a symbolic link to the
// device, removed at the end), --help.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "civsim.h"

namespace {
const char kUsage[] = "usage: civsim [--baud N] [--no-echo] [--radio ADDR[:dsp][:4]]... [--link PATH]\n";
const char kHelp[] = "A simulated CI-V bus with radios on a pseudo-terminal, for trying LuICOM\n"
                     "without a radio. Prints the device path, then runs until Ctrl+C, SIGTERM,\n"
                     "SIGHUP or the command quit.\n"
                     "\n"
                     "Options:\n"
                     "  --baud N              the bus's baud rate (default 19200)\n"
                     "  --no-echo             no echo of the frames sent (default: echo on, as on\n"
                     "                        a shared CI-V bus)\n"
                     "  --radio ADDR[:dsp][:4]\n"
                     "                        a radio at the CI-V address ADDR (hexadecimal);\n"
                     "                        dsp: a DSP radio (filter bytes 01..03 only); 4: 4\n"
                     "                        frequency bytes in its frames (default 5).\n"
                     "                        Repeatable; default 70:dsp, 56 and 58\n"
                     "  --link PATH           make PATH a symbolic link to the device (an old\n"
                     "                        link there is replaced; removed again at the end),\n"
                     "                        so COMPORTS.INI can name PATH once for every start\n"
                     "  --help                this text\n"
                     "\n"
                     "Commands on standard input (ADDR hexadecimal):\n"
                     "  dial ADDR HZ          the radio's dial turned to HZ (sent to all, as\n"
                     "                        transceive frames)\n"
                     "  mode ADDR MODE [FIL]  the radio's mode (and filter) changed, CI-V bytes in hex\n"
                     "  smeter ADDR N         the S-meter reads N (0..255)\n"
                     "  sql ADDR 0|1          the squelch closed (0) or open (1)\n"
                     "  off ADDR | on ADDR    the radio switched off (silent) or on\n"
                     "  late ADDR MS          the radio answers MS milliseconds late\n"
                     "  jam ADDR              the radio's next answer is a collision (FC)\n"
                     "  channels ADDR N       the radio has memory channels 1..N only (a select\n"
                     "                        of a channel beyond is refused with FA)\n"
                     "  raw HH HH ...         these bytes on the bus\n"
                     "  echo on|off           the bus echo\n"
                     "  quit                  end (the end of input does not end the bus)\n";
// After the commands (kSteeringHelp, the last of the list).
const char kInputHelp[] = "\n"
                          "Commands come from a pipe, a file or the terminal while civsim runs in its\n"
                          "foreground. In the background of a shell (&) it reads none until it is\n"
                          "brought to the foreground (fg); to steer it from the same shell, give it a\n"
                          "FIFO: mkfifo /tmp/civsim-cmd; civsim <>/tmp/civsim-cmd &\n"
                          "then: echo 'dial 70 7100000' >/tmp/civsim-cmd\n";

volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) { g_Stop = 1; }

// True while standard input is a terminal whose foreground is another
// process group (the shell, with this program started in the background):
// reading it would stop this program (SIGTTIN) and take the shell's input.
bool TerminalOfOthers()
{
    if (!::isatty(STDIN_FILENO))
        return false;
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    // -1: not the controlling terminal, which can be read without a stop.
    return foreground >= 0 && foreground != ::getpgrp();
}

// Command lines from standard input, waited for with the stop signals
// unblocked. After the end of input the bus keeps running until a signal.
class LineReader {
public:
    // 1 a line, 0 nothing yet, -1 a stop signal came.
    int Next(std::string& line, const sigset_t& waitMask)
    {
        for (;;) {
            size_t nl = m_Buf.find('\n');
            if (nl != std::string::npos) {
                line = m_Buf.substr(0, nl);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_Buf.erase(0, nl + 1);
                return 1;
            }
            if (m_Eof) {
                if (!m_Buf.empty()) {  // a last line without its line end
                    line.swap(m_Buf);
                    m_Buf.clear();
                    return 1;
                }
                // Nothing more to read: wait for a signal only.
                ::ppoll(nullptr, 0, nullptr, &waitMask);
                return g_Stop ? -1 : 0;
            }
            if (TerminalOfOthers()) {
                // Looked at again a few times a second: after fg it reads.
                const timespec again {0, 250 * 1000 * 1000};
                ::ppoll(nullptr, 0, &again, &waitMask);
                if (g_Stop)
                    return -1;
                continue;
            }
            pollfd fd {STDIN_FILENO, POLLIN, 0};
            int rc = ::ppoll(&fd, 1, nullptr, &waitMask);
            if (g_Stop)
                return -1;
            if (rc <= 0)
                continue;
            char buf[512];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0)
                m_Buf.append(buf, static_cast<size_t>(n));
            else if (n < 0 && (errno == EINTR || (errno == EIO && TerminalOfOthers())))
                continue;  // sent to the background meanwhile (SIGTTIN is ignored)
            else
                m_Eof = true;
        }
    }

private:
    std::string m_Buf;
    bool m_Eof = false;
};

bool ParseRadio(const std::string& spec, civsim::Radio& r)
{
    std::stringstream ss(spec);
    std::string part;
    if (!std::getline(ss, part, ':'))
        return false;
    r.address = static_cast<uint8_t>(std::strtoul(part.c_str(), nullptr, 16));
    while (std::getline(ss, part, ':')) {
        if (part == "dsp")
            r.dsp = true;
        else if (part == "4")
            r.dataLen = 4;
        else if (part == "5")
            r.dataLen = 5;
        else
            return false;
    }
    return r.address != 0;
}

struct Options {
    uint32_t baud = 19200;
    bool echo = true;
    std::vector<civsim::Radio> radios;
    std::string link;
};

// -1 to go on, else the exit code (0 after --help, 2 for a bad option).
int ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s%s%s", kUsage, kHelp, civsim::kSteeringHelp, kInputHelp);
            return 0;
        } else if (a == "--link" && i + 1 < argc) {
            o.link = argv[++i];
        } else if (a == "--baud" && i + 1 < argc) {
            o.baud = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--no-echo") {
            o.echo = false;
        } else if (a == "--radio" && i + 1 < argc) {
            civsim::Radio r;
            if (!ParseRadio(argv[++i], r)) {
                std::fprintf(stderr, "civsim: bad radio %s\n", argv[i]);
                return 2;
            }
            o.radios.push_back(r);
        } else {
            std::fprintf(stderr, "%s(civsim --help tells more)\n", kUsage);
            return 2;
        }
    }
    if (o.radios.empty()) {
        civsim::Radio a;
        a.address = 0x70;
        a.dsp = true;
        civsim::Radio b;
        b.address = 0x56;
        civsim::Radio c;
        c.address = 0x58;
        o.radios = {a, b, c};
    }
    return -1;
}

// One command line from standard input; false for quit.
bool RunCommand(civsim::Bus& bus, const std::string& line)
{
    std::stringstream ss(line);
    std::string cmd, addrText;
    ss >> cmd;
    if (cmd == "raw") {
        std::vector<uint8_t> bytes;
        std::string h;
        while (ss >> h)
            bytes.push_back(static_cast<uint8_t>(std::strtoul(h.c_str(), nullptr, 16)));
        bus.SendRaw(bytes);
        return true;
    }
    if (cmd == "echo") {
        std::string v;
        ss >> v;
        bus.SetEcho(v != "off");
        return true;
    }
    if (cmd == "quit")
        return false;
    ss >> addrText;
    uint8_t addr = static_cast<uint8_t>(std::strtoul(addrText.c_str(), nullptr, 16));
    long long v1 = -1, v2 = -1;
    std::string t1, t2;
    ss >> t1 >> t2;
    bool hex = cmd == "mode";
    if (!t1.empty())
        v1 = std::strtoll(t1.c_str(), nullptr, hex ? 16 : 10);
    if (!t2.empty())
        v2 = std::strtoll(t2.c_str(), nullptr, hex ? 16 : 10);
    if (cmd == "dial" && v1 >= 0)
        bus.TurnDial(addr, static_cast<uint64_t>(v1));
    else if (cmd == "mode" && v1 >= 0)
        bus.TurnMode(addr, static_cast<int>(v1), static_cast<int>(v2));
    else if (cmd == "off")
        bus.SetPower(addr, false);
    else if (cmd == "on")
        bus.SetPower(addr, true);
    else if (cmd == "late" && v1 >= 0)
        bus.SetReplyDelay(addr, static_cast<int>(v1));
    else if (cmd == "jam")
        bus.JamNextReply(addr);
    else if (cmd == "smeter" && v1 >= 0)
        bus.Update(addr, [v1](civsim::Radio& r) { r.smeter = static_cast<int>(v1); });
    else if (cmd == "sql" && v1 >= 0)
        bus.Update(addr, [v1](civsim::Radio& r) { r.sqlOpen = v1 != 0; });
    else if (cmd == "channels" && v1 >= 0)
        bus.Update(addr, [v1](civsim::Radio& r) { r.maxChannel = static_cast<int>(v1); });
    else if (std::string said; civsim::RunSteeringCommand(bus, line, said)) {
        std::fputs(said.c_str(), stdout);
        std::fflush(stdout);
    } else
        std::fprintf(stderr, "civsim: unknown command: %s\n", line.c_str());
    return true;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) are blocked except
// inside the wait for input, so a signal always ends the wait and then the
// program; called before the bus starts its thread, which so keeps them
// blocked too. A read or write of a terminal from the background does not
// stop the program (SIGTTIN, SIGTTOU). Returns the mask to wait with.
sigset_t BlockStopSignals()
{
    static const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction sa { };
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    for (int sig : kStopSignals) {
        ::sigaction(sig, &sa, nullptr);
        sigaddset(&stopSignals, sig);
    }
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTIN, &ignore, nullptr);
    ::sigaction(SIGTTOU, &ignore, nullptr);
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (int sig : kStopSignals)
        sigdelset(&waitMask, sig);
    return waitMask;
}

// The link: a symbolic link already there is replaced, anything else is
// left alone (and the start fails).
bool MakeLink(const std::string& link, const std::string& device)
{
    struct stat st { };
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(link.c_str());
    if (::symlink(device.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "civsim: cannot make the link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The link goes, unless another bus has taken it over meanwhile.
void RemoveLink(const std::string& link, const std::string& device)
{
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == device)
        ::unlink(link.c_str());
}
}  // namespace

int main(int argc, char** argv)
{
    Options o;
    const int done = ParseOptions(argc, argv, o);
    if (done >= 0)
        return done;

    const sigset_t waitMask = BlockStopSignals();
    civsim::Bus bus(o.baud);
    bus.SetEcho(o.echo);
    for (const auto& r : o.radios)
        bus.AddRadio(r);
    if (!bus.Start()) {
        std::perror("civsim: pty");
        return 1;
    }
    if (!o.link.empty() && !MakeLink(o.link, bus.DevicePath())) {
        bus.Stop();
        return 1;
    }

    std::printf("%s\n", bus.DevicePath().c_str());
    std::fflush(stdout);
    if (TerminalOfOthers())
        std::fprintf(stderr,
                     "civsim: in the background: commands are read once it is in the foreground (fg); "
                     "civsim --help tells how to give them through a FIFO\n");

    LineReader input;
    std::string line;
    while (!g_Stop) {
        const int got = input.Next(line, waitMask);
        if (got < 0)
            break;  // a signal
        if (got > 0 && !RunCommand(bus, line))
            break;
    }
    bus.Stop();
    if (!o.link.empty())
        RemoveLink(o.link, bus.DevicePath());
    return 0;
}
