// The COM-port probe over pseudo-terminals mapped through COMPORTS.INI.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/com_ports.h"
#include "common/msg.h"
#include "platform/port_map.h"
#include "platform/serial_device.h"
#include "platform/serial_lock.h"

namespace {

// Opens a pseudo-terminal. slave holds the device path only when grantpt and unlockpt both
// succeed, so an empty slave marks a failure. The master stays open for the object's life, which
// keeps the slave openable.
struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

// Each test gets its own settings folder whose COMPORTS.INI maps the ports. TearDown clears the
// settings folder and the message box hook so that no later test inherits them.
class ComProbe : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Pty free1, held3;

    void SetUp() override
    {
        ASSERT_FALSE(free1.slave.empty());
        ASSERT_FALSE(held3.slave.empty());
        // COM1 and COM3 are pseudo-terminals; every other port a missing path,
        // so that the machine's own devices play no part.
        std::ofstream ini(dir.filePath("COMPORTS.INI").toStdString(), std::ios::binary);
        // Twenty lines with CR LF ends, one for each port the probe knows.
        for (int n = 1; n <= 20; ++n) {
            const std::string path = n == 1 ? free1.slave
                : n == 3                    ? held3.slave
                                            : dir.filePath("missing").toStdString();
            ini << "COM" << n << "=" << path << "\r\n";
        }
        ini.close();
        // This must come before any probe, so that the probes read this COMPORTS.INI.
        plat::SetSettingsDir(dir.path().toStdString());
        // ComPortAvailable is global, so earlier tests' results are cleared first.
        std::memset(ComPortAvailable, 0, sizeof ComPortAvailable);
    }
    void TearDown() override
    {
        plat::SetSettingsDir("");
        SetMsgBoxHook({});
    }
};

// Builds the list text expected from the probe: 20 lines "COM n\t: ..." joined by LF with no LF at
// the end. Only availablePort reads "Available"; with 0, the first line is "COM 1\t: Available".
std::string ExpectedText(int availablePort)
{
    std::string text;
    for (int i = 0; i < 20; ++i) {
        if (i > 0)
            text += '\n';
        text += "COM " + std::to_string(i + 1) + "\t: " + (i == availablePort ? "Available" : "NOT available");
    }
    return text;
}

}  // namespace

TEST_F(ComProbe, CheckComPortsListsEveryPort)
{
    // COM3 is held open elsewhere.
    std::unique_ptr<plat::SerialDevice> holder = plat::CreateSerialDevice();
    // Holding COM3 through the serial device makes the probe find this process's lock file.
    ASSERT_TRUE(holder->open(held3.slave));

    std::vector<std::string> captions, texts;
    std::vector<int> kinds;
    // Records each box and answers IDOK, so no box waits for a user.
    SetMsgBoxHook([&](const std::string& c, const std::string& t, int k) {
        captions.push_back(c);
        texts.push_back(t);
        kinds.push_back(k);
        return IDOK;
    });
    CheckComPorts(1);
    // The probe's list, then one box with the reason for each port not
    // available, as standard error has it; a hint is given once.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(captions, (std::vector<std::string> {"COM-Ports", "COM-Ports"}));
    EXPECT_EQ(kinds, (std::vector<int> {BOX_INFO, BOX_INFO}));
    EXPECT_EQ(texts[0], ExpectedText(0));
    const std::string missing = dir.filePath("missing").toStdString();
    std::string reasons = "Ports NOT available:\n";
    // Only COM2, the first missing port, carries the hint. COM3 names this process and its lock
    // file.
    for (int n = 2; n <= 20; ++n) {
        reasons += "\nCOM" + std::to_string(n) + " (";
        if (n == 3)
            reasons += held3.slave + "): held by process " + std::to_string(::getpid()) + " (lock file "
                + plat::SerialLockDir() + "/LCK.." + plat::LockDeviceName(held3.slave) + ")";
        else if (n == 2)
            reasons += missing
                + "): No such file or directory (nothing plugged in there? COMPORTS.INI maps the port to another "
                  "device)";
        else
            reasons += missing + "): No such file or directory";
    }
    EXPECT_EQ(texts[1], reasons);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ComPortAvailable[i], i == 0 ? 1 : 0) << i;

    // The probe let go of COM1: it opens again; with COM3 freed both show.
    std::unique_ptr<plat::SerialDevice> again = plat::CreateSerialDevice();
    EXPECT_TRUE(again->open(free1.slave));
    again->close();
    holder->close();
    // A show value of 0 probes without a box, so the count of texts stays at 2.
    CheckComPorts(0);
    EXPECT_EQ(texts.size(), 2u);  // show 0: no box
    EXPECT_EQ(ComPortAvailable[0], 1);
    EXPECT_EQ(ComPortAvailable[2], 1);
}

// Probing one port sets only its own entry, to the new result, even when that entry was 1 before.
TEST_F(ComProbe, TestComPortOnePortOnly)
{
    ComPortAvailable[4] = 1;  // an earlier probe found COM5
    TestComPort(4);
    EXPECT_EQ(ComPortAvailable[4], 0);

    TestComPort(0);
    EXPECT_EQ(ComPortAvailable[0], 1);
    EXPECT_EQ(ComPortAvailable[2], 0);  // not probed

    // Indices outside 0..19 are ignored.
    int before[20];
    // The snapshot shows that the indices out of range touch no entry.
    std::memcpy(before, ComPortAvailable, sizeof before);
    for (int bad : {-1, 20, 21, 1000, -1000})
        TestComPort(bad);
    EXPECT_EQ(std::memcmp(before, ComPortAvailable, sizeof before), 0);
}

// What TestComPort(port) writes to standard error when run by an ordinary
// user (a child process; root gives up its rights there).
std::string ProbeAsUserSays(int port)
{
    int p[2];
    if (::pipe(p) != 0)
        return "(no pipe)";
    // The child sends standard error into the pipe. As root it drops to uid and gid 65534, setting
    // the group first, while it still may. It exits with the port's entry, so an exit of 0 means
    // the port was found not available. The parent reads until every write end is closed, then
    // waits.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(p[1], 2);
        ::close(p[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        TestComPort(port);
        _exit(ComPortAvailable[port]);
    }
    ::close(p[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
        said.append(buf, size_t(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return said;
}

TEST_F(ComProbe, AFailedProbeSaysWhyOnStandardError)
{
    // Each reason line starts with the program's short name and ": ".
    const std::string prog = std::string(program_invocation_short_name) + ": ";
    const std::string missing = dir.filePath("missing").toStdString();

    testing::internal::CaptureStderr();
    TestComPort(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              prog + "COM5 (" + missing
                  + "): No such file or directory (nothing plugged in there? "
                    "COMPORTS.INI maps the port to another device)\n");

    // Held by this program: the lock file names it.
    std::unique_ptr<plat::SerialDevice> holder = plat::CreateSerialDevice();
    ASSERT_TRUE(holder->open(held3.slave));
    testing::internal::CaptureStderr();
    TestComPort(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              prog + "COM3 (" + held3.slave + "): held by process " + std::to_string(::getpid()) + " (lock file "
                  + plat::SerialLockDir() + "/LCK.." + plat::LockDeviceName(held3.slave) + ")\n");
    EXPECT_EQ(ComPortAvailable[2], 0);
    holder->close();

    // A device file the user may not open. The settings are readable by all
    // for the child.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(dir.filePath("COMPORTS.INI").toLocal8Bit().constData(), 0644), 0);
    const group* dialout = ::getgrnam("dialout");
    // As root with a dialout group, the device gets root:dialout and mode 0660, which the dropped
    // user cannot use, so the hint names the group. Otherwise mode 0 denies the user itself, which
    // gives the other hint.
    const bool asRoot = ::geteuid() == 0 && dialout;
    if (asRoot) {
        ASSERT_EQ(::chown(free1.slave.c_str(), 0, dialout->gr_gid), 0);
    }
    ASSERT_EQ(::chmod(free1.slave.c_str(), asRoot ? 0660 : 0), 0);
    EXPECT_EQ(
        ProbeAsUserSays(0),
        prog + "COM1 (" + free1.slave + "): Permission denied ("
            + (asRoot ? "add the user to the dialout group)" : "the device gives this user no read and write access)")
            + "\n");
}

TEST(ComTables, TextsAndValues)
{
    EXPECT_STREQ(ComPortNames[0], "COM 1");
    EXPECT_STREQ(ComPortNames[9], "COM 10");
    EXPECT_STREQ(ComPortNames[19], "COM 20");
    // Each text must parse as its value, for example index 7 is "9600".
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(std::atoi(BaudTexts[i]), BaudValues[i]) << i;
    EXPECT_EQ(BaudValues[7], 9600);
    EXPECT_STREQ(BaudTexts[11], "115200");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::atoi(DataBitTexts[i]), DataBitValues[i]) << i;
    EXPECT_STREQ(StopBitTexts[1], "1.5");
    EXPECT_STREQ(ParityTexts[0], "ODD");
    EXPECT_STREQ(ParityTexts[4], "NO");
    EXPECT_STREQ(HandshakeTexts[2], "Xon/Xoff");
}

TEST(ComTables, BuildTextStaysInItsBuffer)
{
    for (int i = 0; i < 20; ++i)
        ComPortAvailable[i] = i % 2;
    char big[1024];
    // Odd indices are available. The first two lines are 22 + 18 = 40 characters.
    BuildComPortsText(big, sizeof big);
    EXPECT_EQ(std::string(big).substr(0, 40), "COM 1\t: NOT available\nCOM 2\t: Available\n");
    char small[16 + 4];
    std::memset(small, '#', sizeof small);
    // With a size of 16 the text holds 15 characters and a terminator. The four '#' bytes behind
    // show that nothing was written past the size.
    BuildComPortsText(small, 16);
    EXPECT_STREQ(small, "COM 1\t: NOT ava");
    EXPECT_EQ(std::string(small + 16, 4), "####");
    // Clears the global table for the tests that follow.
    std::memset(ComPortAvailable, 0, sizeof ComPortAvailable);
}

TEST_F(ComProbe, PortBoxTextAddsTheLastReasonOnce)
{
    // A failed probe's reason goes below the box's own text, once.
    TestComPort(4);
    const std::string missing = dir.filePath("missing").toStdString();
    // The reason goes after a blank line, and only once: the next call shows none.
    EXPECT_EQ(PortBoxText("Selected COM-Port is NOT available"),
              "Selected COM-Port is NOT available\n\nCOM5 (" + missing
                  + "): No such file or directory (nothing plugged in there? COMPORTS.INI maps the port to another "
                    "device)");
    EXPECT_EQ(PortBoxText("OPEN(1)"), "OPEN(1)");
    // A reason from before a probe that found the port is not shown.
    TestComPort(4);
    // A probe that finds its port clears the reason kept from the earlier failure.
    TestComPort(0);
    EXPECT_EQ(ComPortAvailable[0], 1);
    EXPECT_EQ(PortBoxText("Read"), "Read");
    EXPECT_EQ(PortBoxText(nullptr), "");
}
