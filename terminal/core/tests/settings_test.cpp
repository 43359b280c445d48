#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/com_ports.h"
#include "common/ini_list.h"
#include "common/msg.h"
#include "file_access.h"
#include "temp_dir.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_settings.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTermSettings(); }
    void TearDown() override { ResetTermSettings(); }
    TempSettingsDir dir;
};

const char* const DefaultFile
    = "[WINDOW POSITION]\r\nWIN_X=0\r\nWIN_Y=0\r\nWIN_W=600\r\nWIN_H=450\r\nWIN_SPLITY=300\r\n"
      "[COM]\r\nCOM_X=0\r\nCOM_BAUD=8\r\nCOM_DATA=4\r\nCOM_PARI=0\r\nCOM_STOP=4\r\nCOM_FLOW=3\r\n"
      "COM_RX_BUF=1000\r\nCOM_TX_BUF=100\r\nCOM_XON=17\r\nCOM_XOFF=19\r\nCOM_TX_EOL=1\r\nCOM_MSG=1\r\n"
      "COM_TO_RX_Mul=10\r\nCOM_TO_RX_Con=100\r\nCOM_TO_TX_Mul=50\r\nCOM_TO_TX_Con=500\r\n"
      "COM_POLL_MODE=0\r\nCOM_POLL_IV=10\r\n"
      "[DIV]\r\nRX-File=RX.TXT\r\nTX-File=\r\nTX_SC-File=\r\nRX_DispMode=0\r\nRX_Font=12\r\n"
      "RX_MaxStr=199\r\nMSR_ChL=48\r\nMSR_ChH=49\r\n";

TEST_F(SettingsTest, NoFileKeepsDefaultsAndSaveWritesTheWholeFileInOrder)
{
    EXPECT_EQ(LoadTermSettings(), 0);
    EXPECT_EQ(COM_BAUD, 8);
    EXPECT_EQ(WIN_W, 600);
    EXPECT_EQ(RX_File, "RX.TXT");
    EXPECT_EQ(SaveTermSettings(), 1);
    EXPECT_EQ(dir.Read("LUTERM.INI"), DefaultFile);
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, "COM 1: CLOSED [Baud:19200 / Data:8 / Stopb.:1 / Par.:NO / Handsh.:NO]");
}

TEST_F(SettingsTest, RoundTripOfEveryValue)
{
    int32_t* ints[]
        = {&WIN_X,         &WIN_Y,         &WIN_W,       &WIN_H,   &WIN_SPLITY,    &COM_RX_BUF,    &COM_TX_BUF,
           &COM_XON,       &COM_XOFF,      &COM_TX_EOL,  &COM_MSG, &COM_TO_RX_Mul, &COM_TO_RX_Con, &COM_TO_TX_Mul,
           &COM_TO_TX_Con, &COM_POLL_MODE, &COM_POLL_IV, &RX_Font, &RX_MaxStr,     &MSR_ChL,       &MSR_ChH};
    int v = -7;
    for (int32_t* p : ints)
        *p = v++;
    COM_X = 19;
    COM_BAUD = 11;
    COM_DATA = 0;
    COM_PARI = 2;
    COM_STOP = 3;
    COM_FLOW = 1;
    RX_DispMode = 5;
    // Paths longer than 255 characters are kept whole.
    RX_File = "/tmp/" + std::string(1000, 'r') + ".txt";
    TX_File = "C:\\DATA\\SEND ME.TXT";
    TX_SC_File = "";
    SaveTermSettings();

    ResetTermSettings();
    TX_SC_File = "kept";  // an empty value in the file leaves the setting as it is
    ASSERT_EQ(LoadTermSettings(), 1);
    v = -7;
    for (int32_t* p : ints)
        EXPECT_EQ(*p, v++);
    EXPECT_EQ(COM_X, 19);
    EXPECT_EQ(COM_BAUD, 11);
    EXPECT_EQ(COM_DATA, 0);
    EXPECT_EQ(COM_PARI, 2);
    EXPECT_EQ(COM_STOP, 3);
    EXPECT_EQ(COM_FLOW, 1);
    EXPECT_EQ(RX_DispMode, 5);
    EXPECT_EQ(RX_File, "/tmp/" + std::string(1000, 'r') + ".txt");
    EXPECT_EQ(TX_File, "C:\\DATA\\SEND ME.TXT");
    EXPECT_EQ(TX_SC_File, "kept");
    EXPECT_NE(dir.Read("LUTERM.INI").find("\r\nTX_SC-File=\r\n"), std::string::npos);
}

TEST_F(SettingsTest, HandEditedFileWithBadValues)
{
    dir.Write("LUTERM.INI",
              "com_baud=7\n"  // lower-case keys are found
              "COM_X=20\r\n"  // every index beyond its table keeps its default
              "COM_DATA=-1\r\n"
              "COM_PARI=3\r\n"
              "COM_STOP=99\r\n"
              "COM_FLOW=4\r\n"
              "RX_DispMode=6\r\n"  // display modes are 0..5
              "WIN_W=\r\n"         // empty value: default
              "WIN_H=12abc\r\n"    // leading digits
              "RX_Font=17\r\n"     // not an index: taken as it stands
              "COM_RX_BUF=-5\r\n"
              "COM_BAUD=11\r\n"  // the first non-empty line of a key wins
              "no equals sign\r\n"
              "=5\r\n"
              // Paths follow the same line rules as every other key.
              "  RX-File=  spaced.txt  \r\n"    // blanks before the key and after the value go
              "TX-File=   \r\n"                 // nothing but blanks: no value
              "TX_SC-File=scr.txt\rjunk\r\n");  // a lone CR cuts the line
    ASSERT_EQ(LoadTermSettings(), 1);
    EXPECT_EQ(COM_BAUD, 7);
    EXPECT_EQ(COM_X, 0);
    EXPECT_EQ(COM_DATA, 4);
    EXPECT_EQ(COM_PARI, 0);
    EXPECT_EQ(COM_STOP, 4);
    EXPECT_EQ(COM_FLOW, 3);
    EXPECT_EQ(RX_DispMode, 0);
    EXPECT_EQ(WIN_W, 600);
    EXPECT_EQ(WIN_H, 12);
    EXPECT_EQ(RX_Font, 17);
    EXPECT_EQ(COM_RX_BUF, -5);
    EXPECT_EQ(RX_File, "  spaced.txt");
    EXPECT_EQ(TX_File, "");
    EXPECT_EQ(TX_SC_File, "scr.txt");
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, "COM 1: CLOSED [Baud:9600 / Data:8 / Stopb.:1 / Par.:NO / Handsh.:NO]");
}

TEST_F(SettingsTest, LongPathsAndNulBytesNeverMakeAnotherSetting)
{
    // Bytes as a hand-edited or damaged file may hold them: the rest of a
    // long path line never counts as a setting, and a NUL byte ends the
    // text of its line, never the line itself.
    const std::string longPath = "/" + std::string(391, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::string rx, tx;
        int dispMode;
    };
    const Case cases[] = {
        {"saved long path, then the key twice", "RX-File=" + longPath + "RX_DispMode=5\r\nRX_DispMode=0\r\n",
         longPath + "RX_DispMode=5", "", 0},
        {"long path holding a key far out", "TX-File=" + std::string(900, 't') + "RX_DispMode=4\r\n", "RX.TXT",
         std::string(900, 't') + "RX_DispMode=4", 0},
        {"NUL byte at a line's end", std::string("RX-File=a\0\nTX-File=z\n", 21), "a", "z", 0},
        {"NUL byte inside a number line", std::string("RX_DispMode=3\0RX-File=b\nRX-File=c\n", 34), "c", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTermSettings();
        dir.Write("LUTERM.INI", c.bytes);
        ASSERT_EQ(LoadTermSettings(), 1);
        EXPECT_EQ(RX_File, c.rx);
        EXPECT_EQ(TX_File, c.tx);
        EXPECT_EQ(RX_DispMode, c.dispMode);
    }
}

TEST_F(SettingsTest, CrossedStopAndParityKeys)
{
    dir.Write("LUTERM.INI", "COM_PARI=2\r\nCOM_STOP=1\r\n");
    ASSERT_EQ(LoadTermSettings(), 1);
    EXPECT_EQ(COM_PARI, 2);  // two stop bits
    EXPECT_EQ(COM_STOP, 1);  // even parity
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, "COM 1: CLOSED [Baud:19200 / Data:8 / Stopb.:2 / Par.:EVEN / Handsh.:NO]");
}

TEST_F(SettingsTest, PortStatusTextLongestAndOutOfRange)
{
    COM_X = 19;
    COM_BAUD = 11;
    COM_DATA = 4;
    COM_PARI = 1;
    COM_STOP = 3;
    COM_FLOW = 2;
    ComOpened = 1;
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, "COM 20: OPEN [Baud:115200 / Data:8 / Stopb.:1.5 / Par.:SPACE / Handsh.:Xon/Xoff]");
    ComOpened = 0;
    FormatPortStatus();
    EXPECT_EQ(std::string(PortStatusText).size(), 82u);
    // Values set outside their tables never read past them.
    COM_X = 20;
    COM_BAUD = -1;
    COM_DATA = 5;
    COM_PARI = 3;
    COM_STOP = 5;
    COM_FLOW = 1000;
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, ": CLOSED [Baud: / Data: / Stopb.:1 / Par.:NO / Handsh.:NO]");
}

}  // namespace

// A file the program cannot read, or one made read-only, is still the same
// file after a start and an exit; only the unreadable one is told of.
TEST_F(SettingsTest, UnreadableOrReadOnlyFileSurvivesStartAndExit)
{
    const std::string user = "COM_BAUD=11\r\nRX-File=/home/op/log.txt\r\n";
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "read-only" : "unreadable");
        ResetTermSettings();
        dir.Write("LUTERM.INI", user);
        const std::string path = dir.File("LUTERM.INI");
        {
            WithoutFileOverride plainUser;
            if (readable)
                ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            else if (!MakeUnreadable(path))
                GTEST_SKIP() << "this process reads a file of mode 000 all the same";
            EXPECT_EQ(LoadTermSettings(), readable ? 1 : 0);
            EXPECT_EQ(COM_BAUD, readable ? 11 : 8);
            const std::string notice = TakeSettingsNotice();
            if (readable)
                EXPECT_EQ(notice, "");
            else
                EXPECT_EQ(notice.substr(0, path.size() + 15), path + " cannot be read");
            COM_BAUD = 5;
            SaveTermSettings();
        }
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(dir.Read("LUTERM.INI"), user);
    }
}

// A file name with a line feed in it cannot stand in the file: the path is
// not saved (and the user is told), the other keys are.
TEST_F(SettingsTest, PathWithALineFeedIsNotSaved)
{
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string& caption, const std::string& text, int) {
        boxes.push_back(caption + "|" + text);
        return IDOK;
    });
    TX_File = dir.Path() + "/odd\nCOM_BAUD=0.txt";
    COM_BAUD = 11;
    EXPECT_EQ(SaveTermSettings(), 1);
    SetMsgBoxHook({});
    const std::string file = dir.Read("LUTERM.INI");
    EXPECT_EQ(file.find("odd"), std::string::npos);
    EXPECT_EQ(file.find("\n\n"), std::string::npos);
    EXPECT_EQ(boxes,
              std::vector<std::string> {"LuTerm|Not saved in " + dir.File("LUTERM.INI")
                                        + ", the value holds a line break:\nTX-File"});
    ResetTermSettings();
    ASSERT_EQ(LoadTermSettings(), 1);
    EXPECT_EQ(TX_File, "");
    EXPECT_EQ(COM_BAUD, 11);
}
