// LuICOM.INI as written with nothing changed: every line of the file in its
// order, checked against the file layout and the built-in radio records as
// the program documents them, written out here by hand.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "icom_settings.h"
#include "platform/port_map.h"
#include "radio_records.h"

namespace {

// The per-radio keys in written order; codes follow them.
const char* const kKeys[]
    = {"Radio",    "Fdef",     "Fmin",      "Fmax",      "SQL-SH",   "SMConv",  "RE_F",     "RE_M",       "RE_FI",
       "RE_Fstep", "RE_Foffs", "SC_LoF",    "SC_HiF",    "SC_Fstep", "SC_M",    "SC_FI",    "SC_StepDel", "SC_StopMode",
       "SC_M2Del", "SC_M3Lev", "SC_WrSpec", "SC_LtSpec", "IB_Adr",   "IB_Data", "IB_DSP_Fi"};
// There are 18 filter-code keys: six modes, each plain, _N and _W. For each record they are
// written after the 25 keys of kKeys.
const char* const kCodeKeys[]
    = {"Fi_SSB", "Fi_SSB_N", "Fi_SSB_W", "Fi_FM", "Fi_FM_N", "Fi_FM_W", "Fi_FMW",  "Fi_FMW_N",  "Fi_FMW_W",
       "Fi_AM",  "Fi_AM_N",  "Fi_AM_W",  "Fi_CW", "Fi_CW_N", "Fi_CW_W", "Fi_RTTY", "Fi_RTTY_N", "Fi_RTTY_W"};

// These are the values one record is expected to write, in key order; the codes are kept apart
// because they follow all of kKeys.
struct Record {
    std::vector<std::string> values;  // one per key of kKeys
    std::vector<std::string> codes;   // 18 codes, "-" for none
};

// Records with no filter codes write each of their 18 codes as "-".
const std::vector<std::string> kNoCodes(18, "-");

// The four built-in records in file order. Record 3 is an empty slot that holds only its numeric
// defaults. Frequencies are written without the leading blanks of the display text.
const Record kRecords[4] = {
    {{"IC-7000 HF-UHF",
      "145.350,000",
      ".030,000",
      "440.000,000",
      "0",
      "SMC_IC7000.SMC",
      "145.350,000",
      "2",
      "0",
      ".025,000",
      ".600,000",
      "145.000,000",
      "145.975,000",
      ".025,000",
      "2",
      "0",
      "50",
      "2",
      "1000",
      "100",
      "1",
      "1",
      "70",
      "5",
      "1"},
     kNoCodes},
    {{"IC-746 HF-VHF",
      "145.350,000",
      ".030,000",
      "174.000,000",
      "1",
      "SMC_IC746.SMC",
      "145.350,000",
      "2",
      "0",
      ".025,000",
      ".600,000",
      "",
      "",
      ".001,000",
      "4",
      "0",
      "50",
      "2",
      "1000",
      "100",
      "1",
      "1",
      "56",
      "5",
      "0"},
     {"1", "2", "-", "1", "2", "-", "-", "-", "-", "1", "2", "-", "1", "2", "-", "1", "2", "-"}},
    {{"IC-706 HF-UHF",
      "145.350,000",
      ".030,000",
      "470.000,000",
      "0",
      "SMC_IC706.SMC",
      "145.350,000",
      "2",
      "0",
      ".025,000",
      ".600,000",
      "",
      "",
      ".001,000",
      "4",
      "0",
      "50",
      "2",
      "1000",
      "100",
      "1",
      "1",
      "58",
      "5",
      "0"},
     {"1", "2", "-", "1", "2", "-", "-", "-", "-", "1", "2", "-", "2", "3", "1", "2", "3", "1"}},
    {{"",         "",  "",  "",   "1", "",     "",    "2", "0", "", "",  "", "",
      ".001,000", "4", "0", "50", "2", "1000", "100", "1", "1", "", "5", "0"},
     kNoCodes},
};

TEST(IniDefaultFile, EveryLineInItsOrder)
{
    // The window and port settings come first, in this order, and every line ends in CR LF.
    std::string expected = "[WINDOW]\r\nWinX=0\r\nWinY=0\r\nWinW=620\r\nWinH=520\r\nRadioSelection=0\r\nCOM_PORT=1\r\n"
                           "COM_BAUD=8\r\nCOM_DATA=4\r\nCOM_PARI=4\r\nCOM_STOP=0\r\nCOM_PROT=3\r\nCOM_Poll_Mode=1\r\n"
                           "COM_Poll_Interval=10\r\nRadio_TUNE-PWR=27\r\nSQLSM_Cont=0\r\nCmdDel=20\r\n"
                           "[Radios: ICOM CI-V - Bus]\r\n";
    // Each record writes its [RADIO_n] header, then the 25 keys and the 18 codes, all prefixed
    // "n_": 44 lines per record.
    for (int n = 0; n < 4; ++n) {
        const std::string prefix = std::to_string(n) + "_";
        expected += "[RADIO_" + std::to_string(n) + "]\r\n";
        // This stops the test before a record with too few values would be indexed past the end of
        // its vector.
        ASSERT_EQ(kRecords[n].values.size(), std::size(kKeys));
        for (size_t k = 0; k < std::size(kKeys); ++k)
            expected += prefix + kKeys[k] + "=" + kRecords[n].values[k] + "\r\n";
        for (size_t k = 0; k < 18; ++k)
            expected += prefix + kCodeKeys[k] + "=" + kRecords[n].codes[k] + "\r\n";
    }
    expected += "[Radios: ICOM RS232]\r\n[Radios: ICOM USB]\r\n";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Pointing the settings directory at the temporary directory makes SaveIniFile write there. It
    // is pointed back at the end so no later code writes into the deleted directory.
    plat::SetSettingsDir(dir.path().toStdString());
    // The two resets give the built-in settings and records, which are what this file is meant to
    // show.
    ResetIcomSettings();
    ResetRadioTable();
    ASSERT_EQ(SaveIniFile(), 1);
    // The file is read in binary mode so its CR LF endings reach the comparison unchanged.
    std::ifstream in(dir.filePath("LuICOM.INI").toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Compared line by line first, so a difference names its line.
    std::istringstream want(expected), got(ss.str());
    std::string w, g;
    int line = 0;
    // getline splits at '\n' only, so each line compared still ends in its '\r'.
    while (std::getline(want, w)) {
        ++line;
        std::getline(got, g);
        EXPECT_EQ(g, w) << "line " << line;
    }
    // The loop runs only over the expected lines; this whole-text comparison also catches extra
    // text written after them.
    EXPECT_EQ(ss.str(), expected);
    plat::SetSettingsDir("");
}

}  // namespace
