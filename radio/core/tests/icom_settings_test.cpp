// LuICOM.INI and the S-meter conversion file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "civ_frames.h"
#include "common/ini_list.h"
#include "common/strings.h"
#include "file_access.h"
#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"
#include "smeter_table.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ResetIcomSettings();
        ResetRadioTable();
        ResetSMeterTable();
        plat::SetSettingsDir(dir.path().toStdString());
    }
    void TearDown() override { plat::SetSettingsDir(""); }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    void Write(const char* name, const std::string& text) const { std::ofstream(Path(name), std::ios::binary) << text; }
    std::string Read(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    QTemporaryDir dir;
};

bool SameRecord(const RadioRecord& a, const RadioRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A file the program cannot read, or one made read-only, is still the same
// file after a start and an exit; only the unreadable one is told of.
TEST_F(IniTest, UnreadableOrReadOnlyFileSurvivesStartAndExit)
{
    const std::string user = "[WINDOW]\r\nCmdDel=100\r\n";
    const std::string path = Path("LuICOM.INI");
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "read-only" : "unreadable");
        ResetIcomSettings();
        Write("LuICOM.INI", user);
        {
            WithoutFileOverride plainUser;
            if (readable)
                ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            else if (!MakeUnreadable(path))
                GTEST_SKIP() << "this process reads a file of mode 000 all the same";
            EXPECT_EQ(LoadIniFile(), readable ? 1 : 0);
            EXPECT_EQ(CmdDel, readable ? 100 : 20);
            EXPECT_EQ(TakeSettingsNotice().empty(), readable);
            EXPECT_EQ(SaveIniFile(), 0);
        }
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(Read("LuICOM.INI"), user);
    }
}

TEST_F(IniTest, MissingFileKeepsDefaults)
{
    EXPECT_EQ(LoadIniFile(), 0);
    EXPECT_EQ(WinX, 0);
    EXPECT_EQ(WinW, 620);
    EXPECT_EQ(WinH, 520);
    EXPECT_EQ(RadioSelection, 0);
    EXPECT_EQ(COM_PORT, 1);
    EXPECT_EQ(COM_BAUD, 8);
    EXPECT_EQ(COM_DATA, 4);
    EXPECT_EQ(COM_PARI, 4);
    EXPECT_EQ(COM_STOP, 0);
    EXPECT_EQ(COM_PROT, 3);
    EXPECT_EQ(COM_Poll_Mode, 1);
    EXPECT_EQ(COM_Poll_Interval, 10);
    EXPECT_EQ(CmdDel, 20);
}

TEST_F(IniTest, SaveAndLoadRoundTrip)
{
    WinX = 12;
    WinY = -3;
    WinW = 800;
    WinH = 600;
    RadioSelection = 2;
    COM_PORT = 19;
    COM_BAUD = 11;
    COM_DATA = 3;
    COM_PARI = 1;
    COM_STOP = 2;
    COM_PROT = 0;
    COM_Poll_Mode = 0;
    COM_Poll_Interval = 1000;
    Radio_TUNE_PWR = 53;
    SQLSM_Cont = 1;
    CmdDel = 0;
    StrCopy(RadioTable[3].Radio, "IC-R75 \xC4");
    StrCopy(RadioTable[3].IB_Adr, "5A");
    RadioTable[3].IB_Data = 4;
    StrCopy(RadioTable[3].Fi[13], "0A");
    RadioTable[1].RE_M = 9;
    RadioTable[1].SC_StepDel = 99999;
    StrCopy(RadioTable[0].RE_F, "7.05");
    RadioRecord saved[4];
    std::memcpy(saved, RadioTable, sizeof saved);
    ASSERT_EQ(SaveIniFile(), 1);

    ResetIcomSettings();
    ResetRadioTable();
    ASSERT_EQ(LoadIniFile(Path("LuICOM.INI").c_str()), 1);
    EXPECT_EQ(WinX, 12);
    EXPECT_EQ(WinY, -3);
    EXPECT_EQ(WinW, 800);
    EXPECT_EQ(RadioSelection, 2);
    EXPECT_EQ(COM_PORT, 19);
    EXPECT_EQ(COM_BAUD, 11);
    EXPECT_EQ(COM_DATA, 3);
    EXPECT_EQ(COM_PARI, 1);
    EXPECT_EQ(COM_STOP, 2);
    EXPECT_EQ(COM_PROT, 0);
    EXPECT_EQ(COM_Poll_Mode, 0);
    EXPECT_EQ(COM_Poll_Interval, 1000);
    EXPECT_EQ(Radio_TUNE_PWR, 53);
    EXPECT_EQ(SQLSM_Cont, 1);
    EXPECT_EQ(CmdDel, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameRecord(RadioTable[i], saved[i])) << "record " << i;

    // Layout: sections, order, empty codes as "-", CR LF throughout.
    std::string text = Read("LuICOM.INI");
    EXPECT_EQ(text.rfind("[WINDOW]\r\nWinX=12\r\nWinY=-3\r\n", 0), 0u);
    EXPECT_NE(text.find("CmdDel=0\r\n[Radios: ICOM CI-V - Bus]\r\n[RADIO_0]\r\n0_Radio=IC-7000 HF-UHF\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Radio_TUNE-PWR=53\r\n"), std::string::npos);
    EXPECT_NE(text.find("0_Fi_CW_N=-\r\n"), std::string::npos);
    EXPECT_NE(text.find("2_Fi_CW_N=3\r\n"), std::string::npos);
    EXPECT_NE(text.find("3_Radio=IC-R75 \xC4\r\n"), std::string::npos);
    EXPECT_NE(text.find("1_SC_LoF=\r\n"), std::string::npos);
    EXPECT_NE(text.find("0_SC_LtSpec=1\r\n0_IB_Adr=70\r\n0_IB_Data=5\r\n0_IB_DSP_Fi=1\r\n0_Fi_SSB=-\r\n"),
              std::string::npos);
    const std::string end = "3_Fi_RTTY_W=-\r\n[Radios: ICOM RS232]\r\n[Radios: ICOM USB]\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(IniTest, HandEditedFileWithBadValues)
{
    Write("LuICOM.INI",
          "CmdDel=5000\r\n"
          "RadioSelection=7\r\n"
          "COM_PORT=25\r\n"
          "COM_BAUD=-1\r\n"
          "COM_DATA=5\r\n"
          "COM_Poll_Interval=0\r\n"
          "Radio_TUNE-PWR=300\r\n"
          "WinW=700\r\n"
          "1_IB_Data=3\r\n"
          "1_RE_M=12\r\n"
          "1_RE_FI=-1\r\n"
          "1_SC_M=10\r\n"
          "1_SC_StepDel=-20\r\n"
          "2_IB_Data=4\r\n"
          "2_RE_M=9\r\n"
          "0_Fi_CW_N=-\r\n"
          "2_Fi_CW_N=\r\n"
          "0_Fmax=123456789012345678901234567890\r\n"
          "3_IB_Adr=ABCDEF\r\n");
    ASSERT_EQ(LoadIniFile(), 1);
    EXPECT_EQ(CmdDel, 20);
    EXPECT_EQ(RadioSelection, 0);
    EXPECT_EQ(COM_PORT, 1);
    EXPECT_EQ(COM_BAUD, 8);
    EXPECT_EQ(COM_DATA, 4);
    EXPECT_EQ(COM_Poll_Interval, 10);
    EXPECT_EQ(Radio_TUNE_PWR, 27);
    EXPECT_EQ(WinW, 700);
    EXPECT_EQ(RadioTable[1].IB_Data, 5);
    EXPECT_EQ(RadioTable[1].RE_M, 2);
    EXPECT_EQ(RadioTable[1].RE_FI, 0);
    EXPECT_EQ(RadioTable[1].SC_M, 4);
    EXPECT_EQ(RadioTable[1].SC_StepDel, 50);
    EXPECT_EQ(RadioTable[2].IB_Data, 4);
    EXPECT_EQ(RadioTable[2].RE_M, 9);
    EXPECT_STREQ(RadioTable[0].Fi[13], "");
    EXPECT_STREQ(RadioTable[2].Fi[13], "3");           // empty value: built-in code
    EXPECT_STREQ(RadioTable[0].Fmax, "123456789012");  // cut to the field
    EXPECT_STREQ(RadioTable[3].IB_Adr, "");            // ABC is more than one byte: the default stays

    ResetIcomSettings();
    Write("LuICOM.INI", "CmdDel=100\r\n");
    ASSERT_EQ(LoadIniFile(), 1);
    EXPECT_EQ(CmdDel, 100);
    EXPECT_EQ(COM_PORT, 1);

    Write("LuICOM.INI", "RadioSelection=-1\r\n");  // "no radio selected" is a valid setting
    ASSERT_EQ(LoadIniFile(), 1);
    EXPECT_EQ(RadioSelection, -1);
}

// Hand-edited text values: what a line gives the record, the CI-V address
// the radio is then called by, and that a save loads back the same.
TEST_F(IniTest, HandEditedTextValuesLoadOnceAndSaveTheSame)
{
    const std::string name49(49, 'N');
    struct Case {
        std::string line;
        int record;
        const char* field;  // "adr", "code" (Fi_FM_N) or "name"
        std::string expected;
        int address;  // CivAddress after ActivateRadio; -1: not looked at
    };
    const Case cases[] = {
        {"0_IB_Adr=0070", 0, "adr", "70", 0x70},  // a leading zero changes nothing
        {"0_IB_Adr=0000070", 0, "adr", "70", 0x70},
        {"0_IB_Adr= 5e ", 0, "adr", "5e", 0x5E},
        {"0_IB_Adr=7", 0, "adr", "7", 0x07},
        {"0_IB_Adr=100", 0, "adr", "70", 0x70},  // more than a byte: the built-in one
        {"0_IB_Adr=0100", 0, "adr", "70", 0x70},
        {"1_Fi_FM_N=  1", 1, "code", "1", -1},  // blanks around a code are no part of it
        {"1_Fi_FM_N=001", 1, "code", "01", -1},
        {"1_Fi_FM_N=   ", 1, "code", "2", -1},  // nothing but blanks: the built-in code
        {"0_Radio=" + name49, 0, "name", name49, -1},
        {"0_Radio=" + name49 + "XYZ", 0, "name", name49, -1},  // cut to the field once
        {"0_Radio=" + std::string(48, 'N') + "  tail", 0, "name", std::string(48, 'N'), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "hand-edited file" : "the file saved from it");
            ResetRadioTable();
            if (pass == 0)
                Write("LuICOM.INI", c.line + "\r\n");
            ASSERT_EQ(LoadIniFile(), 1);
            const RadioRecord& r = RadioTable[c.record];
            const std::string field = std::strcmp(c.field, "adr") == 0 ? r.IB_Adr
                : std::strcmp(c.field, "code") == 0                    ? r.Fi[4]
                                                                       : r.Radio;
            EXPECT_EQ(field, c.expected);
            if (c.address >= 0) {
                RadioSelection = c.record;
                ActivateRadio();
                EXPECT_EQ(CivAddress, c.address);
            }
            ASSERT_EQ(SaveIniFile(), 1);
        }
    }
}

// An address or a filter code is judged whole, as the byte it stands for:
// one that would put FD or FE inside a frame, or that is larger than a
// byte, keeps the built-in value; any other text that is no byte keeps the
// built-in address and is no filter code ("-"), as an unknown filter name
// is. Each line against the frame the radio is then sent, from the file and
// from the file saved.
TEST_F(IniTest, AddressesAndFilterCodesAgainstTheFramesTheyGive)
{
    using Bytes = std::vector<uint8_t>;
    const struct Case {
        const char* line;
        int record;
        int mode;  // -1: a frequency read (03), else a mode frame (06) with filter "-"
        Bytes frame;
    } cases[] = {
        {"0_IB_Adr=FD", 0, -1, {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD}},
        {"0_IB_Adr=fe", 0, -1, {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD}},
        {"0_IB_Adr=00FE", 0, -1, {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD}},
        {"0_IB_Adr=5C", 0, -1, {0xFE, 0xFE, 0x5C, 0xE0, 0x03, 0xFD}},
        {"0_IB_Adr=8FD00000z", 0, -1, {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD}},  // not cut to 8FD, nor to FD
        {"0_IB_Adr=7x", 0, -1, {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD}},
        {"1_Fi_FM=fd", 1, MODE_FM, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x05, 0x01, 0xFD}},
        {"1_Fi_FM=FE", 1, MODE_FM, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x05, 0x01, 0xFD}},
        {"1_Fi_FM=0c", 1, MODE_FM, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x05, 0x0C, 0xFD}},
        {"1_Fi_FM=1FE", 1, MODE_FM, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x05, 0x01, 0xFD}},
        {"1_Fi_SSB=FD0;", 1, MODE_USB, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x01, 0xFD}},  // not cut to FD
        {"1_Fi_SSB=FE1;", 1, MODE_USB, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x01, 0xFD}},
        {"1_Fi_SSB=Narrow", 1, MODE_USB, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x01, 0xFD}},
        {"1_Fi_SSB=-", 1, MODE_USB, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x01, 0xFD}},
        {"1_Fi_SSB=2", 1, MODE_USB, {0xFE, 0xFE, 0x56, 0xE0, 0x06, 0x01, 0x02, 0xFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "hand-edited file" : "the file saved from it");
            ResetRadioTable();
            if (pass == 0)
                Write("LuICOM.INI", std::string(c.line) + "\r\n");
            ASSERT_EQ(LoadIniFile(), 1);
            RadioSelection = c.record;
            ActivateRadio();
            CivFrame f;
            if (c.mode < 0)
                CivBuild(f, ActiveCivRadio(), {CIV_CMD_READ_FREQ});
            else
                CivBuildSetMode(f, ActiveCivRadio(), c.mode, FILTER_NORMAL);
            EXPECT_EQ(Bytes(f.bytes, f.bytes + f.len), c.frame);
            ASSERT_EQ(SaveIniFile(), 1);
        }
    }
    RadioSelection = 0;
}

TEST_F(IniTest, SMeterConversionFile)
{
    Write("SMC_TEST.SMC", "S9=190\r\n");
    EXPECT_EQ(LoadSMeterTable(Path("SMC_TEST.SMC").c_str()), 1);
    const int32_t expected[15] = {20, 40, 60, 80, 100, 120, 140, 160, 190, 200, 210, 220, 230, 240, 250};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(SMeterTable[i], expected[i]) << i;

    Write("SMC_ALL.SMC",
          "S1=1\r\nS2=2\r\nS3=3\r\nS4=4\r\nS5=5\r\nS6=6\r\nS7=7\r\nS8=8\r\nS9=9\r\n"
          "S9_10=10\r\nS9_20=11\r\nS9_30=12\r\nS9_40=13\r\nS9_50=14\r\nS9_60=300\r\n");
    EXPECT_EQ(LoadSMeterTable(Path("SMC_ALL.SMC").c_str()), 1);
    EXPECT_EQ(SMeterTable[0], 1);
    EXPECT_EQ(SMeterTable[14], 300);  // values pass unchecked

    EXPECT_EQ(LoadSMeterTable(Path("MISSING.SMC").c_str()), 0);
    EXPECT_EQ(SMeterTable[14], 300);
}

}  // namespace
