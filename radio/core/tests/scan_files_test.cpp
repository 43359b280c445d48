// The scan's step table from a range or a frequency file, and scan library
// files read and written.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "freq_text.h"
#include "icom_settings.h"
#include "radio_records.h"
#include "radio_state.h"
#include "scan_data.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

namespace {

std::string g_Dir;

std::string PathOf(const char* name) { return g_Dir + "/" + name; }

class ScanFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRadioState();
        ResetIcomSettings();
        ResetRadioTable();
        ResetScanData();
        PadNameTables();
        RadioSelection = 2;  // .030,000 .. 470.000,000 MHz
    }
};

struct RangeCase {
    const char *lo, *hi, *step, *fmax;
    int result, count;
    const char* last;
};

TEST_F(ScanFilesTest, RangeGivesItsStepsOrIsRejected)
{
    const RangeCase cases[] = {
        {"144.4", "144.5", ".025", "470", 1, 5, " 144.500,000"},
        {"144.4", "144.49", ".025", "470", 1, 4, " 144.475,000"},   // the step does not divide the range
        {"144.4", "144.4", ".025", "470", -1, 0, ""},               // LoF not below HiF
        {"144.4", "151.9", ".025", "470", 1, 300, " 151.875,000"},  // exactly 300 intervals: HiF is no step
        {"144.4", "151.925", ".025", "470", -1, 0, ""},             // 301 intervals
        {"144.4", "145", ".025", "144.9", -1, 0, ""},               // above the radio's range
        {".01", ".1", ".01", "470", -1, 0, ""},                     // below it
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.lo) + "-" + c.hi);
        std::strcpy(LoF, c.lo);
        std::strcpy(HiF, c.hi);
        std::strcpy(StepText, c.step);
        std::strcpy(RadioTable[2].Fmax, c.fmax);
        CurMode = 2;
        EXPECT_EQ(BuildScanSteps(0, ""), c.result);
        EXPECT_EQ(StepCount, c.count);
        EXPECT_EQ(std::strlen(LoF), 12u);  // normalised in place
        if (c.count > 0) {
            EXPECT_STREQ(StepFreq[0], " 144.400,000");
            EXPECT_STREQ(StepFreq[c.count - 1], c.last);
            EXPECT_EQ(StepMode[c.count - 1], 2);
        }
        if (c.count < kScanSteps) {
            EXPECT_STREQ(StepFreq[c.count], "");
        }
    }
    EXPECT_EQ(BuildScanSteps(5, ""), 0);
    EXPECT_EQ(StepCount, 0);
}

TEST_F(ScanFilesTest, FrequencyFileLinesAreTakenSkippedOrDropped)
{
    std::string longLine = " 145.650,000 USB";
    longLine.resize(498, ' ');
    longLine += " 145.675,000 LSB";  // beyond 498 characters: read as a line of its own
    const std::string text = "; a comment\r\n"
                             "[section]\r\n"
                             "\r\n"
                             " 145.500,000 FM    >TXT=calling\r\n"
                             " 145.525,000 CW-R\r\n"
                             "Band plan 2m\r\n"  // no frequency: skipped, not bad
                             " 145.550,000 SKI\r\n"
                             " 145.575,000\r\n"      // no mode: AM
                             "   0.010,000 USB\r\n"  // out of range: dropped, bad
        + longLine
        + "\r\n"
          " 145.700,000 rtty\n";
    const std::string path = PathOf("lines.fre");
    WriteBytes(path, text);
    EXPECT_EQ(BuildScanSteps(1, path), -2);
    struct Want {
        const char* freq;
        int mode;
    };
    const Want want[] = {{" 145.500,000", 2}, {" 145.525,000", 7}, {" 145.550,000", 9}, {" 145.575,000", 4},
                         {" 145.650,000", 0}, {" 145.675,000", 1}, {" 145.700,000", 6}};
    ASSERT_EQ(StepCount, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(StepFreq[i], want[i].freq);
        EXPECT_EQ(StepMode[i], want[i].mode);
        EXPECT_EQ(StepLevel[i], 0);
    }
    EXPECT_EQ(CurMode, 6);  // the mode of the last line taken
    EXPECT_STREQ(CurModeName, "RTTY  ");

    // The same lines without the bad one are all taken.
    std::string good = text;
    good.erase(good.find("   0.010,000"), std::strlen("   0.010,000 USB\r\n"));
    WriteBytes(path, good);
    EXPECT_EQ(BuildScanSteps(1, path), 1);
    EXPECT_EQ(StepCount, 7);

    std::string many;
    for (int i = 0; i < 301; ++i) {
        char freq[16];
        HzToFreqText(freq, 144000000u + 5000u * static_cast<unsigned>(i));
        many += std::string(freq) + " FM\r\n";
    }
    WriteBytes(path, many);
    EXPECT_EQ(BuildScanSteps(1, path), -2);
    EXPECT_EQ(StepCount, 300);
    EXPECT_STREQ(StepFreq[299], " 145.495,000");

    WriteBytes(path, "; only\r\n; comments\r\n");
    EXPECT_EQ(BuildScanSteps(1, path), -2);
    EXPECT_EQ(StepCount, 0);
    EXPECT_EQ(BuildScanSteps(1, PathOf("missing.fre")), -2);
    EXPECT_EQ(StepCount, 0);
}

// A line whose frequency or mode is no value would scan a guess (the
// fallback frequency, AM): it is dropped and the file counts as bad, as for
// a line out of the radio's range; the lines around it are taken.
TEST_F(ScanFilesTest, AFrequencyFileLineOfNoFrequencyOrNoModeIsDropped)
{
    const struct {
        const char* line;
        int result;
        int mode;  // of the line's step, when taken
    } cases[] = {
        {"  145.500,000 FM", -2, 0},  // one column off: the mode column reads " FM"
        {" 145.500,000 XYZ", -2, 0}, {"  14.07x,000 USB", -2, 0},
        {" 145.5.0     FM", -2, 0},  {" 145.500,000", 1, 4},  // no mode: AM
        {" 145.500,000 fmw", 1, 3},  {" 145.5       CW", 1, 5},
    };
    const std::string path = PathOf("guess.fre");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteBytes(path, std::string(" 145.000,000 FM\r\n") + c.line + "\r\n 146.000,000 LSB\r\n");
        EXPECT_EQ(BuildScanSteps(1, path), c.result);
        ASSERT_EQ(StepCount, c.result == 1 ? 3 : 2);
        EXPECT_STREQ(StepFreq[0], " 145.000,000");
        EXPECT_STREQ(StepFreq[StepCount - 1], " 146.000,000");
        if (c.result == 1) {
            EXPECT_STREQ(StepFreq[1], " 145.500,000");
            EXPECT_EQ(StepMode[1], c.mode);
        }
    }
}

// A library as the Windows program writes it: KEY=value lines with CR LF.
const char kLibrary[] = "OpMode=2\r\n"
                        "LoF=\r\n"
                        "HiF=\r\n"
                        "Fstep=\r\n"
                        "M=2\r\n"
                        "FI=W\r\n"
                        "StepDel=30\r\n"
                        "StopMode=1\r\n"
                        "M2Del=1500\r\n"
                        "M3Lev=90\r\n"
                        "WrSpec=1\r\n"
                        "LtSpec=0\r\n"
                        "000= 145.500,000;2;0;\r\n"
                        "001= 145.525,000;7;12;\r\n"
                        "002=  14.230,000;0;255;\r\n"
                        "003=;\r\n";

TEST_F(ScanFilesTest, LibraryReadsAndWritesTheSameBytes)
{
    const std::string in = PathOf("in.lib");
    WriteBytes(in, kLibrary);
    ScanKind = 3;
    ASSERT_EQ(LoadScanLibrary(in), 1);
    EXPECT_EQ(OpMode, 2);
    EXPECT_EQ(StepCount, 3);
    EXPECT_STREQ(StepFreq[2], "  14.230,000");
    EXPECT_EQ(StepMode[1], 7);
    EXPECT_EQ(StepLevel[2], 255);
    EXPECT_EQ(CurMode, 2);
    EXPECT_STREQ(CurModeName, "FM    ");
    EXPECT_EQ(CurFilter, 2);
    EXPECT_EQ(StepDel, 30);
    EXPECT_EQ(M2Del, 1500);
    EXPECT_EQ(M3Lev, 90);
    EXPECT_EQ(StopMode, 1);
    EXPECT_EQ(WrSpec, 1);
    // The empty LoF line is no value: the field keeps its text, and the
    // writer puts out what the scan holds; clear them as M-SCAN does.
    LoF[0] = HiF[0] = StepText[0] = '\0';
    const std::string out = PathOf("out.lib");
    ASSERT_EQ(SaveScanLibrary(out), 1);
    EXPECT_EQ(ReadBytes(out), kLibrary);
}

// The scan dialog's edits give LoF, HiF and F-Step of 12 characters, one
// blank at the end where the text is shorter: the reader drops it, so it
// is not written either, and a library stored, read and stored again is the
// same bytes.
TEST_F(ScanFilesTest, LibraryStoredReadAndStoredAgainIsTheSameBytes)
{
    ScanKind = 1;
    std::strcpy(LoF, "145.000");
    std::strcpy(HiF, "145.1");
    std::strcpy(StepText, ".025");
    ASSERT_EQ(BuildScanSteps(0, ""), 1);
    // Store Lib takes the edits' texts.
    std::strcpy(LoF, "145.000,000 ");
    std::strcpy(HiF, " 145.100,000");
    std::strcpy(StepText, ".025,000    ");
    const std::string first = PathOf("first.lib"), second = PathOf("second.lib");
    ASSERT_EQ(SaveScanLibrary(first), 1);
    EXPECT_NE(ReadBytes(first).find("\r\nLoF=145.000,000\r\nHiF= 145.100,000\r\nFstep=.025,000\r\n"), std::string::npos)
        << ReadBytes(first);
    ASSERT_EQ(LoadScanLibrary(first), 1);
    ASSERT_EQ(SaveScanLibrary(second), 1);
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

TEST_F(ScanFilesTest, LibraryStepsEndAtTheEndLineGapOrStepCount)
{
    const std::string path = PathOf("steps.lib");
    // Twelve steps, read back; then three over them: only three are written.
    ScanKind = 1;
    std::strcpy(LoF, "144.4");
    std::strcpy(HiF, "144.675");
    std::strcpy(StepText, ".025");
    ASSERT_EQ(BuildScanSteps(0, ""), 1);
    ASSERT_EQ(StepCount, 12);
    ASSERT_EQ(SaveScanLibrary(path), 1);
    std::string text = ReadBytes(path);
    EXPECT_NE(text.find("\r\n011= 144.675,000;4;0;\r\n012=;\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(0, 10), "OpMode=1\r\n");
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(StepCount, 12);

    WriteBytes(path,
               "OpMode=1\r\n000= 145.000,000;2;0;\r\n001= 145.025,000;2;0;\r\n002= 145.050,000;2;0;\r\n"
               "003=;\r\n");
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(StepCount, 3);
    EXPECT_STREQ(StepFreq[5], " 144.525,000");  // left over behind StepCount
    ASSERT_EQ(SaveScanLibrary(path), 1);
    text = ReadBytes(path);
    EXPECT_NE(text.find("002= 145.050,000;2;0;\r\n003=;\r\n"), std::string::npos);
    EXPECT_EQ(text.find("004="), std::string::npos);

    // A gap ends the steps; a file without steps sets only what it holds.
    WriteBytes(path, "000= 145.000,000;2;0;\r\n002= 145.050,000;2;0;\r\n");
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(StepCount, 1);
    M3Lev = 77;
    WriteBytes(path, "StopMode=2\r\n");
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(StepCount, 0);
    EXPECT_EQ(StopMode, 2);
    EXPECT_EQ(M3Lev, 77);
    EXPECT_EQ(LoadScanLibrary(PathOf("none.lib")), 0);

    // A full table: 299 steps and the end line 299.
    for (int i = 0; i < kScanSteps; ++i)
        HzToFreqText(StepFreq[i], 144000000u + 1000u * static_cast<unsigned>(i));
    StepCount = kScanSteps;
    ASSERT_EQ(SaveScanLibrary(path), 1);
    text = ReadBytes(path);
    EXPECT_NE(text.find("\r\n298= 144.298,000;"), std::string::npos);
    EXPECT_NE(text.find("\r\n299=;\r\n"), std::string::npos);
    EXPECT_EQ(text.find("300="), std::string::npos);
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(StepCount, kLibrarySteps);
}

// A step's mode field is a mode index 0..9 (an empty one is AM); anything
// else would scan a guess: the step is left out and counted apart from the
// steps of no frequency.
TEST_F(ScanFilesTest, LibraryStepsWhoseModeIsNoIndexAreLeftOut)
{
    const struct {
        const char* mode;
        int taken;  // -1: left out, else the step's mode
    } cases[] = {
        {"2", 2}, {" 7 ", 7}, {"9", 9}, {"", 4}, {"02", 2}, {"x", -1}, {"10", -1}, {"-1", -1}, {"1x", -1}, {"255", -1},
    };
    const std::string path = PathOf("modes.lib");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.mode + "'");
        WriteBytes(path,
                   std::string("OpMode=2\r\n000= 145.000,000;5;0;\r\n001= 145.500,000;") + c.mode
                       + ";12;\r\n002= 146.000,000;1;0;\r\n003=;\r\n");
        ASSERT_EQ(LoadScanLibrary(path), 1);
        EXPECT_EQ(LibStepsDropped, 0);
        EXPECT_EQ(LibModesDropped, c.taken < 0 ? 1 : 0);
        ASSERT_EQ(StepCount, c.taken < 0 ? 2 : 3);
        EXPECT_STREQ(StepFreq[StepCount - 1], " 146.000,000");
        if (c.taken >= 0) {
            EXPECT_EQ(StepMode[1], c.taken);
            EXPECT_EQ(StepLevel[1], 12);
        }
    }
}

// LoF, HiF and F-Step longer than their field give up the blanks in front
// first: "            1" is 1 MHz, and what Store Lib writes of it reads
// back the same.
TEST_F(ScanFilesTest, ALibraryRangeWithBlanksInFrontKeepsItsValue)
{
    const std::string in = PathOf("blanks.lib"), out = PathOf("blanks-out.lib");
    WriteBytes(in,
               "OpMode=1\r\nLoF=            1\r\nHiF=               2.5\r\nFstep=           .025,5\r\n"
               "000=   1.000,000;4;0;\r\n001=;\r\n");
    ASSERT_EQ(LoadScanLibrary(in), 1);
    EXPECT_STREQ(LoF, "           1");
    EXPECT_STREQ(HiF, "         2.5");
    EXPECT_STREQ(StepText, "      .025,5");
    ScanKind = 3;
    ASSERT_EQ(SaveScanLibrary(out), 1);
    const std::string written = ReadBytes(out);
    EXPECT_NE(written.find("\r\nLoF=           1\r\nHiF=         2.5\r\nFstep=      .025,5\r\n"), std::string::npos)
        << written;
    ASSERT_EQ(LoadScanLibrary(out), 1);
    ASSERT_EQ(SaveScanLibrary(in), 1);
    EXPECT_EQ(ReadBytes(in), written);
    ASSERT_EQ(BuildScanSteps(0, ""), 1);
    EXPECT_EQ(LoFHz, 1000000);
    EXPECT_EQ(HiFHz, 2500000);
}

TEST_F(ScanFilesTest, HandEditedLibraryValuesStayInTheirFields)
{
    const std::string path = PathOf("edited.lib");
    WriteBytes(path,
               "OpMode=7\r\nLoF=12345678901234567890\r\nM=42\r\nFI=WIDE-AND-MORE\r\nM2Del=-5\r\n"
               "000=1234567890123456789;55;999;\r\n"
               "001= 145.000,000\r\n"
               "002= 145.025,000;3;-20;\r\n");
    ASSERT_EQ(LoadScanLibrary(path), 1);
    EXPECT_EQ(OpMode, 7);
    EXPECT_STREQ(LoF, "123456789012");
    EXPECT_EQ(CurMode, 4);
    EXPECT_EQ(CurFilter, 0);
    EXPECT_EQ(M2Del, 0);
    // A step text of 19 digits is no frequency: left out and counted.
    ASSERT_EQ(StepCount, 2);
    EXPECT_EQ(LibStepsDropped, 1);
    EXPECT_STREQ(StepFreq[0], " 145.000,000");
    EXPECT_EQ(StepMode[0], 4);
    EXPECT_EQ(StepLevel[0], 0);
    EXPECT_STREQ(StepFreq[1], " 145.025,000");
    EXPECT_EQ(StepLevel[1], 0);
    // No scan prepared, or a library of another kind: the writer says range.
    ScanKind = 0;
    ASSERT_EQ(SaveScanLibrary(path), 1);
    EXPECT_EQ(ReadBytes(path).substr(0, 10), "OpMode=1\r\n");
}

}  // namespace

// The files of the tests go into one temporary directory.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.around = [](const std::function<int()>& runAll) {
        lutest::TempDir dir("scan_files");
        g_Dir = dir.Path();
        return runAll();
    };
});
