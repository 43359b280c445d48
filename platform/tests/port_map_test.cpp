// COM port names to device paths, defaults and COMPORTS.INI.
#include "platform/port_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using plat::ComDevicePath;

class PortMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/lu_portmap_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        plat::SetSettingsDir(dir_);
    }
    void TearDown() override
    {
        ::unlink((dir_ + "/COMPORTS.INI").c_str());
        ::rmdir(dir_.c_str());
        plat::SetSettingsDir("");
    }
    void WriteIni(const std::string& text)
    {
        std::ofstream out(dir_ + "/COMPORTS.INI", std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string dir_;
};

TEST_F(PortMap, DefaultsWithoutFile)
{
    EXPECT_EQ(plat::SettingsDir(), dir_);
    const struct {
        int n;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyS0"},    {4, "/dev/ttyS3"},    {5, "/dev/ttyUSB0"}, {12, "/dev/ttyUSB7"},
        {13, "/dev/ttyACM0"}, {20, "/dev/ttyACM7"}, {0, ""},             {21, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComDevicePath(c.n), c.path) << "COM" << c.n;
}

TEST_F(PortMap, FileOverridesAndIsReadAnew)
{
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

    WriteIni("COM1=/dev/pts/8\r\n");
    EXPECT_EQ(ComDevicePath(1), "/dev/pts/8");
    EXPECT_EQ(ComDevicePath(10), "/dev/ttyUSB5");
}

}  // namespace
