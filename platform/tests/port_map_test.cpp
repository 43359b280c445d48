// COM port names to device paths, defaults and COMPORTS.INI.
#include "platform/port_map.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using plat::ComDevicePath;

// Each test gets its own temporary settings directory, so COMPORTS.INI is looked up there;
// TearDown sets the directory back to the empty string.
class PortMap : public ::testing::Test {
protected:
    void SetUp() override { plat::SetSettingsDir(dir_); }
    void TearDown() override { plat::SetSettingsDir(""); }
    void WriteIni(const std::string& text)
    {
        // The file is truncated on every write, so each call replaces the whole map, and binary
        // mode keeps the "\r\n" line ends exactly as given.
        std::ofstream out(dir_ + "/COMPORTS.INI", std::ios::binary | std::ios::trunc);
        out << text;
    }
    lutest::TempDir tmp_ {"lu_portmap"};
    // Members are initialised in declaration order, so tmp_ must stay declared before dir_, which
    // is built from its path.
    std::string dir_ = tmp_.Path();
};

TEST_F(PortMap, DefaultsWithoutFile)
{
    EXPECT_EQ(plat::SettingsDir(), dir_);
    const struct {
        int n;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyS0"},
        {4, "/dev/ttyS3"},
        {5, "/dev/ttyUSB0"},
        {12, "/dev/ttyUSB7"},
        {13, "/dev/ttyACM0"},
        {20, "/dev/ttyACM7"},
        {0, ""},
        {21, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComDevicePath(c.n), c.path) << "COM" << c.n;
}

TEST_F(PortMap, FileOverridesAndIsReadAnew)
{
    // Keys match case-insensitively, spaces around the value are trimmed, a bare "\n" ends a line
    // too, and the last line counts without a line end.
    WriteIni("; serial ports of this machine\r\n"
             "[PORTS]\r\n"
             "com1=/dev/pts/7\r\n"
             "COM10 = /dev/ttyUSB9   \n"
             "COM2=\r\n"
             "COM3\r\n"
             ";COM4=/dev/commented\r\n"
             "COM11=/dev/first\r\n"
             "COM11=/dev/second\r\n"
             "COM21=/dev/out-of-range\r\n"
             "COM20=/dev/last-line-without-end");
    EXPECT_EQ(ComDevicePath(1), "/dev/pts/7");
    EXPECT_EQ(ComDevicePath(10), "/dev/ttyUSB9");
    EXPECT_EQ(ComDevicePath(2), "/dev/ttyS1");   // empty value: default
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");   // no '='
    EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");   // comment
    EXPECT_EQ(ComDevicePath(11), "/dev/first");  // first line wins
    EXPECT_EQ(ComDevicePath(20), "/dev/last-line-without-end");
    EXPECT_EQ(ComDevicePath(21), "");

    // Only the rewrite changes these results, which shows the file is read again on each lookup;
    // COM10 falls back to its default, ttyUSB(10-5)=ttyUSB5.
    WriteIni("COM1=/dev/pts/8\r\n");
    EXPECT_EQ(ComDevicePath(1), "/dev/pts/8");
    EXPECT_EQ(ComDevicePath(10), "/dev/ttyUSB5");
}

}  // namespace

TEST_F(PortMap, SpellingsOfTheKeyAndTrailingComments)
{
    const struct {
        const char* line;
        int port;  // the port the line maps; 0: none
    } cases[] = {
        {"COM2=/dev/ttyUSB1", 2},
        {"COM 2=/dev/ttyUSB1", 2},  // as the programs show the name
        {"com 2 = /dev/ttyUSB1", 2},
        {"COM02=/dev/ttyUSB1", 2},
        {"COM 002=/dev/ttyUSB1", 2},
        {"COM\t12=/dev/ttyUSB1", 12},
        {"COM2=/dev/ttyUSB1 ; the radio", 2},
        {"COM2=/dev/ttyUSB1;the radio", 2},
        {"COM2 = /dev/ttyUSB1\t; the radio", 2},
        {"COM0=/dev/ttyUSB1", 0},
        {"COM 21=/dev/ttyUSB1", 0},
        {"COM2X=/dev/ttyUSB1", 0},
        {"CON2=/dev/ttyUSB1", 0},
        {"COM=/dev/ttyUSB1", 0},
        {"COM2= ; nothing but a comment", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteIni(std::string(c.line) + "\r\n");
        // Both ports are checked, so a line that maps the wrong port also fails; a port of 0 means
        // neither port may map to ttyUSB1.
        for (int n : {2, 12})
            EXPECT_EQ(ComDevicePath(n) == "/dev/ttyUSB1", n == c.port) << "COM" << n;
    }
}

TEST_F(PortMap, LinesThatCannotBeUsedAreNamedOnceWithTheirNumbers)
{
    WriteIni("; ports\r\n"
             "[PORTS]\r\n"
             "COM1=/dev/pts/7\r\n"
             "COM3\r\n"
             "COM21=/dev/out-of-range\r\n"
             "\r\n"
             "COM1=/dev/second\r\n"
             "COMX=/dev/what\r\n"
             "COM4=\r\n"
             "COM2=/dev/ttyUSB1 ; fine\r\n");
    const std::string file = dir_ + "/COMPORTS.INI";
    const std::string prog = program_invocation_short_name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ComDevicePath(1), "/dev/pts/7");
    EXPECT_EQ(ComDevicePath(2), "/dev/ttyUSB1");
    EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");
    const std::string said = testing::internal::GetCapturedStderr();
    // Three lookups read the file, yet each message appears only once, in file order, and each is
    // prefixed with the program's short name and the file path.
    EXPECT_EQ(said,
              prog + ": " + file + " line 4 ignored (no '='): COM3\n" + prog + ": " + file
                  + " line 5 ignored (ports are COM1 to COM20): COM21=/dev/out-of-range\n" + prog + ": " + file
                  + " line 7 ignored (COM1 is mapped in line 3): COM1=/dev/second\n" + prog + ": " + file
                  + " line 8 ignored (not a port: keys are COM1 to COM20): COMX=/dev/what\n" + prog + ": " + file
                  + " line 9 ignored (no device path): COM4=\n");
}
