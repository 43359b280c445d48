// Frequency texts and value conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/strings.h"
#include "freq_text.h"
#include "radio_state.h"
#include "smeter_table.h"

namespace {

// Every test starts from reset radio state, a reset S-meter table and padded name tables, because
// the functions tested here read and write shared globals such as CurMode, CurFilter, StepText and
// SMeterTextBuf.
class FreqTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRadioState();
        ResetSMeterTable();
        PadNameTables();
    }
};

// Normalizes in place in a 16-byte buffer. The normalized text is 12 characters, and the longest
// input here, " 0145.350,000  ", is 15 characters, so it fills the buffer exactly with its
// terminator.
std::string Norm(const char* in, const char* def = "DEFAULT")
{
    char buf[16];
    StrCopy(buf, in);
    NormalizeFreqText(buf, def);
    return buf;
}

TEST_F(FreqTextTest, NormalizeAcceptsAndRejects)
{
    // A normalized text has four MHz places right-aligned with blanks, then '.', three kHz digits,
    // ',' and three Hz digits; a zero MHz part is left blank, as in ".5" giving "    .500,000". Hz
    // digits past three are cut: "3.650,12345" gives ",123". Texts with five MHz digits, a second
    // dot, a sign, an inner blank, a comma without a dot, or kHz groups other than three digits
    // come out as the default.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"145.35", " 145.350,000"},
        {"7", "   7.000,000"},
        {".5", "    .500,000"},
        {"0.025", "    .025,000"},
        {"28.500,2", "  28.500,200"},
        {"3.650,12345", "   3.650,123"},
        {" 0145.350,000  ", " 145.350,000"},
        {".", "    .000,000"},
        {"1234.567,8901", "1234.567,890"},
        {"9999.999,999", "9999.999,999"},
        // the default
        {"", "DEFAULT"},
        {"0", "DEFAULT"},
        {"12345", "DEFAULT"},
        {"1.2.3", "DEFAULT"},
        {"14,350", "DEFAULT"},
        {"14.3500", "DEFAULT"},
        {"28.5,2", "DEFAULT"},
        {"-5", "DEFAULT"},
        {"14 350", "DEFAULT"},
        {"12345.6", "DEFAULT"},
        {"1,5", "DEFAULT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Norm(c.in), c.out) << "input '" << c.in << "'";
}

TEST_F(FreqTextTest, HertzConversionsBothWays)
{
    // The values are 64-bit because the highest text, 9999.999,999, is 9,999,999,999 Hz, which is
    // beyond 32 bits.
    struct Case {
        uint64_t hz;
        const char* text;
    } cases[] = {
        {0, "    .000,000"},
        {5, "    .000,005"},
        {25000, "    .025,000"},
        {1000000, "   1.000,000"},
        {145350000, " 145.350,000"},
        {4000000000ULL, "4000.000,000"},  // beyond 32 bits signed
        {9999999999ULL, "9999.999,999"},  // the highest text, beyond 32 bits
    };
    for (const Case& c : cases) {
        char buf[16];
        HzToFreqText(buf, c.hz);
        EXPECT_STREQ(buf, c.text);
        // Each case is checked both ways: the number gives the text, and the text reads back to
        // the same number.
        EXPECT_EQ(FreqTextToHz(c.text), static_cast<FreqHz>(c.hz)) << c.text;
    }
    EXPECT_EQ(FreqTextToHz("  14.350,000"), 14350000);
    char buf[16];
    // This value needs five MHz places, so the text is held at its highest value instead of losing
    // a digit.
    HzToFreqText(buf, 12345678901ULL);  // more digits than the text has
    EXPECT_STREQ(buf, "9999.999,999");
}

TEST_F(FreqTextTest, SmallConversions)
{
    EXPECT_EQ(StepTextToCode(".025,000"), 8);
    EXPECT_EQ(StepTextToCode(".000,010"), 0);
    EXPECT_EQ(StepTextToCode(".030,000"), 2);

    int hh, ll;
    // A level of 0 to 255 is split into two BCD bytes: 255 gives 0x02 (hundreds) and 0x55 (tens
    // and units), and 128 gives 0x01 and 0x28.
    LevelToBcd(255, hh, ll);
    EXPECT_EQ(hh, 0x02);
    EXPECT_EQ(ll, 0x55);
    LevelToBcd(128, hh, ll);
    EXPECT_EQ(hh, 0x01);
    EXPECT_EQ(ll, 0x28);
    EXPECT_EQ(BcdToLevel(0x02, 0x55), 255);
    EXPECT_EQ(BcdToLevel(0, 0x2A), 2);  // a nibble above 9 ends the number
    // The digits are read high nibble first, so here the A is met before the 2: 0, 0, then A ends
    // the number, giving 0.
    EXPECT_EQ(BcdToLevel(0, 0xA2), 0);

    // "70" is 7*16 = 112. An empty text and a text with no hex digits both give 0.
    EXPECT_EQ(HexTextToInt("70"), 112);
    EXPECT_EQ(HexTextToInt("1"), 1);
    EXPECT_EQ(HexTextToInt(""), 0);
    EXPECT_EQ(HexTextToInt("xy"), 0);

    char hex[4];
    // ByteToHex2 writes two lower-case digits with a leading zero; a buffer of 4 leaves room for
    // the terminator.
    ByteToHex2(hex, 0x0A);
    EXPECT_STREQ(hex, "0a");

    int bcd[5];
    char text[16] = "  14.350,000";
    // "  14.350,000" is 14,350,000 Hz, that is the ten digits 0014350000. The bytes run lowest
    // pair first: 00 00 35 14 00.
    FreqTextToBcd(bcd, text);
    EXPECT_EQ(bcd[0], 0x00);
    EXPECT_EQ(bcd[1], 0x00);
    EXPECT_EQ(bcd[2], 0x35);
    EXPECT_EQ(bcd[3], 0x14);
    EXPECT_EQ(bcd[4], 0x00);

    // Only digits make BCD bytes: any other text gives none (all 0).
    struct BcdCase {
        const char* text;
        int result;
        int bytes[5];
    };
    const BcdCase bcdCases[] = {
        {" 145.500,000", 1, {0x00, 0x00, 0x50, 0x45, 0x01}},
        {"9999.999,999", 1, {0x99, 0x99, 0x99, 0x99, 0x99}},
        {"fd", 0, {0, 0, 0, 0, 0}},
        {"1fd.5", 0, {0, 0, 0, 0, 0}},
        {" 145.5x0,000", 0, {0, 0, 0, 0, 0}},
        {"", 0, {0, 0, 0, 0, 0}},
    };
    for (const BcdCase& c : bcdCases) {
        SCOPED_TRACE(c.text);
        char t[16];
        std::strcpy(t, c.text);
        // The output is filled with -1 first, so a failing text is seen to write zeros into all
        // five bytes rather than leave them untouched.
        int out[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(FreqTextToBcd(out, t), c.result);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << "byte " << i;
    }
}

TEST_F(FreqTextTest, SMeterTextByTable)
{
    struct Case {
        int raw, sValues;
        const char* text;
    } cases[] = {
        {200, 1, "S9"}, {201, 1, "S9+10dB"}, {181, 1, "S9"}, {21, 1, "S1"},  {20, 1, "-"},
        {0, 1, "-"},    {251, 1, "S9+60dB"}, {55, 0, "55"},  {160, 1, "S7"}, {161, 1, "S8 "},
    };
    for (const Case& c : cases) {
        SMeterText(c.raw, c.sValues);
        EXPECT_STREQ(SMeterTextBuf, c.text) << c.raw;
    }
    StrCopy(SMeterTextBuf, "keep");
    // A negative reading writes nothing, so the buffer keeps its earlier text.
    SMeterText(-5, 1);
    EXPECT_STREQ(SMeterTextBuf, "keep");
}

TEST_F(FreqTextTest, ModeAndFilterNames)
{
    char name[16] = "usb";
    // The name is upper-cased and padded to the mode width of 6 in place, and the index and
    // CurModeName are set from it.
    ModeNameToIndex(name);
    EXPECT_EQ(CurMode, 0);
    EXPECT_STREQ(name, "USB   ");
    EXPECT_STREQ(CurModeName, "USB   ");

    StrCopy(name, "XYZ");
    // An unknown name becomes AM (index 4) in the buffer passed in, while CurModeName keeps the
    // last known mode.
    ModeNameToIndex(name);
    EXPECT_EQ(CurMode, 4);
    EXPECT_STREQ(name, "AM    ");
    EXPECT_STREQ(CurModeName, "USB   ");  // kept

    StrCopy(name, "RTTY-R");
    ModeNameToIndex(name);
    EXPECT_EQ(CurMode, 8);

    // Which mode columns name a mode: trailing blanks dropped, any case; a
    // blank column (AM) too. A column one off (" FM") or a text of no mode
    // would be AM only as a guess.
    const struct {
        const char* column;
        int known;
    } columns[] = {
        {"FM    ", 1}, {"usb", 1},    {"RTTY-R", 1}, {"SKI   ", 1}, {"      ", 1}, {"", 1},
        {" FM   ", 0}, {"XYZ   ", 0}, {"F M", 0},    {"FMW-", 0},   {"0", 0},
    };
    for (const auto& c : columns)
        EXPECT_EQ(IsModeColumn(c.column), c.known) << "'" << c.column << "'";

    StrCopy(name, "n");
    // Filter names match in any case: "n" is index 1. An unknown name gives index 0 and is
    // rewritten as "-".
    FilterNameToIndex(name);
    EXPECT_EQ(CurFilter, 1);
    StrCopy(name, "Q");
    FilterNameToIndex(name);
    EXPECT_EQ(CurFilter, 0);
    EXPECT_STREQ(name, "-");
}

TEST_F(FreqTextTest, LineTags)
{
    // The buffer is large enough for the 300-character name line further down.
    char line[600];
    StrCopy(line, " 145.500,000 FM    >DUP=+;");
    EXPECT_EQ(ParseLineField(line, TAG_DUP), 1);
    EXPECT_EQ(Dup, 2);

    Dup = 0;
    StrCopy(line, " 145.500,000 FM    >DUP=+");
    // Without its closing ';' the tag is not read: the result is 0 and Dup keeps its value.
    EXPECT_EQ(ParseLineField(line, TAG_DUP), 0);
    EXPECT_EQ(Dup, 0);

    // Each tag is found anywhere in the line. "abc" is no frequency, so the offset falls back to
    // .600,000. ".012,5" is padded to ".012,500", which is 12,500 Hz, and the filter letter W is
    // index 2.
    StrCopy(line, "x >OF=abc; >SF=.012,5; >FI=W; >ATT=2; >PAMP=1; >TXT=Relay DB0XY;");
    for (int tag : {TAG_OF, TAG_SF, TAG_FI, TAG_ATT, TAG_PAMP, TAG_TXT})
        EXPECT_EQ(ParseLineField(line, tag), 1);
    EXPECT_STREQ(OffsetText, "    .600,000");  // not a frequency: the default
    EXPECT_EQ(OffsetHz, 600000);
    EXPECT_STREQ(StepText, "    .012,500");
    EXPECT_EQ(StepHz, 12500);
    EXPECT_EQ(CurFilter, 2);
    EXPECT_EQ(Att, 2);
    EXPECT_EQ(Preamp, 1);
    EXPECT_STREQ(MemName, "Relay DB0XY");

    // A number tag takes a whole number, blanks and a sign allowed (the
    // range is its caller's); anything else, or one cut off before its ';',
    // is no value: -1, and the field keeps what it held.
    const struct {
        const char* line;
        int tag, result, value;
    } numbers[] = {
        {">PAMP= 2 ;", TAG_PAMP, 1, 2},      {">ATT=+1;", TAG_ATT, 1, 1},
        {">PAMP=-1;", TAG_PAMP, 1, -1},      {">PAMP=on;", TAG_PAMP, -1, 9},
        {">PAMP=x;", TAG_PAMP, -1, 9},       {">PAMP=;", TAG_PAMP, -1, 9},
        {">PAMP=1 2;", TAG_PAMP, -1, 9},     {">PAMP=4294967297;", TAG_PAMP, -1, 9},  // would wrap to 1
        {">DUP=+;>PAMP=3", TAG_PAMP, -1, 9},                                          // cut off
        {">ATT=1.5;", TAG_ATT, -1, 9},       {">ATT=2147483648;", TAG_ATT, -1, 9},
        {">TXT=A;>ATT=1", TAG_ATT, -1, 9},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.line);
        // Both fields are set to 9 first, so a rejected value shows up as the field still holding
        // 9.
        Att = Preamp = 9;
        StrCopy(line, n.line);
        EXPECT_EQ(ParseLineField(line, n.tag), n.result);
        EXPECT_EQ(n.tag == TAG_ATT ? Att : Preamp, n.value);
    }

    // A step or an offset is judged whole, blanks in front included: cut
    // to its field first, it would read as another value.
    const struct {
        const char* value;
        const char* step;    // >SF= with the value
        const char* offset;  // >OF= with the value
    } steps[] = {
        {"           .025,5", "    .025,500", "    .025,500"},
        // Four digits after the point without a comma: no frequency, the
        // defaults, as >SF=.0059; gives.
        {"           .0059", "    .025,000", "    .600,000"},
        {".0059", "    .025,000", "    .600,000"},
        {"              12.5", "  12.500,000", "  12.500,000"},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.value);
        // The same value goes into both a step tag and an offset tag, so the two readings can be
        // compared.
        StrCopy(line, (std::string(">SF=") + c.value + ";>OF=" + c.value + ";").c_str());
        EXPECT_EQ(ParseLineField(line, TAG_SF), 1);
        EXPECT_EQ(ParseLineField(line, TAG_OF), 1);
        EXPECT_STREQ(StepText, c.step);
        EXPECT_EQ(StepHz, FreqTextToHz(c.step));
        EXPECT_STREQ(OffsetText, c.offset);
        EXPECT_EQ(OffsetHz, FreqTextToHz(c.offset));
    }

    // A name longer than its field is cut, never written past it.
    std::string longLine = ">TXT=" + std::string(300, 'A') + ";";
    StrCopy(line, longLine.c_str());
    EXPECT_EQ(ParseLineField(line, TAG_TXT), 1);
    EXPECT_EQ(std::strlen(MemName), sizeof MemName - 1);

    char freq[16], mode[16];
    // The first 12 characters are the frequency and the next 6 the mode column, kept as written
    // (lower case included). The rest of the line is not copied into either.
    SplitListLine(freq, mode, " 145.500,000 usb   >SF=.025;");
    EXPECT_STREQ(freq, " 145.500,000");
    EXPECT_STREQ(mode, "usb   ");
    EXPECT_EQ(IsFreqText(freq), 1);
    // A line starting with ';' is a comment and not a frequency.
    EXPECT_EQ(IsFreqText("; comment"), 0);
    EXPECT_EQ(IsFreqText("  .5"), 1);
}

TEST_F(FreqTextTest, LogbookLine)
{
    StrCopy(CurFreqText, " 145.500,000");
    StrCopy(CurModeName, "FM");
    StrCopy(StepText, "    .025,000");
    StrCopy(OffsetText, "    .600,000");
    StrCopy(CurFilterName, "-");
    Att = 0;
    char tail[200], line[300];
    // In the tail, trailing zeros and an emptied comma group are dropped: ".025,000" becomes
    // ".025", ".600,000" becomes ".6", "   1.000,000" becomes "1." and ".012,500" becomes
    // ".012,5".
    BuildLogTail(tail, "Test");
    BuildLogLine(line, tail);
    // The mode "FM" is padded to the width of 6 before the tags, and the free text ends the line
    // before "\n".
    EXPECT_STREQ(line, " 145.500,000 FM     >SF=.025;>OF=.6;>FI=-;>ATT=0;Test\n");
    // Building the line also sets CurMode from the mode name; FM is index 2.
    EXPECT_EQ(CurMode, 2);

    StrCopy(StepText, "   1.000,000");
    StrCopy(OffsetText, "    .012,500");
    BuildLogTail(tail, "");
    EXPECT_STREQ(tail, ">SF=1.;>OF=.012,5;>FI=-;>ATT=0;");
}

TEST_F(FreqTextTest, PadNameTablesAndLastState)
{
    EXPECT_EQ(ModeNameWidth, 6);
    EXPECT_EQ(FilterNameWidth, 1);
    EXPECT_STREQ(ModeNames[2], "FM    ");
    EXPECT_STREQ(DefFreqText, "  10.000,000");
    EXPECT_STREQ(DefModeName, "AM    ");
    char out[16];
    ModeIndexToName(8, out);
    EXPECT_STREQ(out, "RTTY-R");

    StrCopy(CurFreqText, "   7.000,000");
    CurMode = 5;
    CurFilter = 1;
    // The current frequency, mode and filter are copied into the Last* fields.
    SaveLastState();
    EXPECT_STREQ(LastFreqText, "   7.000,000");
    EXPECT_EQ(LastMode, 5);
    EXPECT_EQ(LastFilter, 1);
}

}  // namespace
