// A CI-V address is one byte: an address text above FF in LuICOM.INI keeps
// the record's default, so frames and the replies they are compared with
// always name the same radio. A byte spelt with more digits is kept as two,
// all that the Configuration dialog shows.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"

namespace {

TEST(CivAddress, AddressAboveFFKeepsTheDefaultOnLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    plat::SetSettingsDir(dir.path().toStdString());
    struct Case {
        const char* text;  // 0_IB_Adr in the file
        const char* kept;  // the record's address text afterwards
        int address;       // CivAddress once the radio is activated
    };
    // Record 0 comes preset with the address 70.
    const Case cases[] = {
        {"170", "70", 0x70}, {"1FF", "70", 0x70}, {"100", "70", 0x70}, {"FF", "FF", 0xFF},  {"ff", "ff", 0xFF},
        {"5c", "5c", 0x5C},  {"7", "7", 0x07},    {"00", "00", 0x00},  {"070", "70", 0x70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetIcomSettings();
        ResetRadioTable();
        std::ofstream(dir.filePath("LuICOM.INI").toStdString(), std::ios::binary)
            << "[RADIO_0]\r\n0_IB_Adr=" << c.text << "\r\n";
        ASSERT_EQ(LoadIniFile(), 1);
        EXPECT_STREQ(RadioTable[0].IB_Adr, c.kept);
        RadioSelection = 0;
        ActivateRadio();
        EXPECT_EQ(CivAddress, c.address);
    }
    plat::SetSettingsDir("");
}

}  // namespace
