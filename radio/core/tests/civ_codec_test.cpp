// The CI-V codec on its own: the bytes of the frames built for each radio
// record and what received frames mean. No port; nothing here needs the
// application object the shared test main makes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "civ_codec.h"
#include "civ_frames.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "radio_records.h"
#include "radio_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The CI-V codec is tested without a port. Each test starts from reset globals, since the codec
// reads the active record and writes into RadioState.
class CivCodecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRadioState();
        ResetRadioTable();
        ResetIcomSettings();
        PadNameTables();
    }
    // The codec's radio of a record (0: address 70 DSP; 1: 56 HW; 2: 58 HW).
    static CivRadio Radio(int record)
    {
        // The function sets the global selection and activates the record, so each call changes
        // which record the codec and RadioState refer to.
        RadioSelection = record;
        ActivateRadio();
        return ActiveCivRadio();
    }
};

// ---- building ----

struct FrameCase {
    const char* what;
    int record;
    // Returns whether a frame was built; false must come with an empty frame.
    std::function<bool(CivFrame&, const CivRadio&)> build;
    Bytes tail;  // bytes after FE FE addr E0, FD included; empty: no frame
};

TEST_F(CivCodecTest, BuildersByteForByte)
{
    // The frequency goes out as five BCD bytes, lowest digits first. 14,350,000 Hz gives 00 00 35
    // 14 00, and 1,296,100,000 Hz gives 00 00 10 96 12. The mode bytes for the same mode and
    // filter differ between records 0, 1 and 2.
    const FrameCase cases[] = {
        {"set freq 5 bytes",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetFreq(f, r, "  14.350,000"); },
         {0x05, 0x00, 0x00, 0x35, 0x14, 0x00, 0xFD}},
        {"set freq 30 kHz",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetFreq(f, r, "    .030,000"); },
         {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFD}},
        {"set freq 1296 MHz",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetFreq(f, r, "1296.100,000"); },
         {0x05, 0x00, 0x00, 0x10, 0x96, 0x12, 0xFD}},
        {"CW narrow DSP",
         0,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 5, 1); },
         {0x06, 0x03, 0x03, 0xFD}},
        {"CW narrow HW",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 5, 1); },
         {0x06, 0x03, 0x03, 0xFD}},
        {"CW narrow HW 746",
         1,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 5, 1); },
         {0x06, 0x03, 0x02, 0xFD}},
        {"CW wide HW no code",
         1,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 5, 2); },
         {0x06, 0x03, 0xFD}},
        {"RTTY-R HW",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 8, 1); },
         {0x06, 0x08, 0xFD}},
        {"FM wide DSP",
         0,
         [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 2, 2); },
         {0x06, 0x05, 0x01, 0xFD}},
        {"mode SKI", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetMode(f, r, 9, 0); }, {}},
        {"att 1", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, 1); }, {0x11, 0x10, 0xFD}},
        {"att 3", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, 3); }, {0x11, 0x30, 0xFD}},
        {"att 1 at 70", 0, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, 1); }, {0x11, 0x12, 0xFD}},
        {"att 2 at 70", 0, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, 2); }, {}},
        {"att 4", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, 4); }, {}},
        {"att -1", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetAtt(f, r, -1); }, {}},
        {"dup -", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetDup(f, r, 1); }, {0x0F, 0x11, 0xFD}},
        {"dup 3", 2, [](CivFrame& f, const CivRadio& r) { return CivBuildSetDup(f, r, 3); }, {}},
        {"channel 99",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildLevel(f, r, {CIV_CMD_MEMORY}, 99); },
         {0x08, 0x00, 0x99, 0xFD}},
        {"channel 105",
         2,
         [](CivFrame& f, const CivRadio& r) { return CivBuildLevel(f, r, {CIV_CMD_MEMORY}, 105); },
         {0x08, 0x01, 0x05, 0xFD}},
        {"write memory CW, long name",
         2,
         [](CivFrame& f, const CivRadio& r) {
             // Only the first nine name bytes go into the frame (41 to 49), so the
             // twelve-character name is cut. The five frequency bytes 00 00 03 07 00 appear twice
             // in the frame.
             return CivBuildWriteMemory(f, r, 5, 1, "   7.030,000", 5, 1, 0, "ABCDEFGHIJKL");
         },
         {0x1A, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x07, 0x00, 0x03, 0x03, 0x00, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0x00, 0x00, 0x03, 0x07, 0x00, 0x03, 0x03, 0x00, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xFD}},
        {"write memory FMW, name above 7F",
         2,
         [](CivFrame& f, const CivRadio& r) {
             // The name byte C4 is sent as FF, X goes as 58, and the rest is padded with 20 up to
             // nine bytes.
             return CivBuildWriteMemory(f, r, 1, 2, " 145.500,000", 3, 2, 2, "\xC4X");
         },
         {0x1A, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x50, 0x45, 0x01, 0x06, 0x01, 0x20, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0x00, 0x00, 0x50, 0x45, 0x01, 0x06, 0x01, 0x20, 0x00, 0x08, 0x85,
          0x00, 0x08, 0x85, 0x00, 0x00, 0x23, 0xFF, 0x58, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xFD}},
    };
    // The array is indexed by record number and matches the addresses listed at Radio().
    const int addr[3] = {0x70, 0x56, 0x58};
    for (const FrameCase& c : cases) {
        const CivRadio radio = Radio(c.record);
        CivFrame f;
        const bool built = c.build(f, radio);
        Bytes expected;
        // For an empty tail the expected bytes are empty, so a builder that refuses must also
        // leave f.len at 0.
        if (!c.tail.empty()) {
            expected = {0xFE, 0xFE, static_cast<uint8_t>(addr[c.record]), 0xE0};
            expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        }
        EXPECT_EQ(built, !c.tail.empty()) << c.what;
        // The frame's bytes are compared whole, from FE FE to FD, against the address header plus
        // the tail.
        EXPECT_EQ(Bytes(f.bytes, f.bytes + f.len), expected) << c.what;
    }
}

// ---- decoding ----

struct RxCase {
    const char* what;
    Bytes input;
    int kind;
    std::function<void()> check;
};

ReplyKind Decode(const Bytes& frame, const CivRadio& radio)
{
    // CivDecode works on int32 slots, so each byte is widened into one before the call.
    std::vector<int32_t> slots(frame.begin(), frame.end());
    // The count passed is one less than the frame's length: 10 for the eleven-byte frequency
    // frame.
    return CivDecode(slots.data(), static_cast<int>(slots.size()) - 1, radio, RadioState);
}

TEST_F(CivCodecTest, DecodeClassifiesAndStores)
{
    const RxCase cases[] = {
        {"echo", {0xFE, 0xFE, 0x58, 0xE0, 0x03, 0xFD}, -101, nullptr},
        {"freq reply",
         {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x35, 0x14, 0x00, 0xFD},
         3,
         [] {
             EXPECT_STREQ(CurFreqText, "  14.350,000");
             EXPECT_EQ(CurFreqHz, 14350000);
         }},
        {"transceive",
         {0xFE, 0xFE, 0x00, 0x58, 0x00, 0x00, 0x00, 0x50, 0x45, 0x01, 0xFD},
         3,
         [] { EXPECT_EQ(CurFreqHz, 145500000); }},
        {"1.2 GHz",
         {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x10, 0x96, 0x12, 0xFD},
         3,
         [] {
             EXPECT_STREQ(CurFreqText, "1296.100,000");
             EXPECT_EQ(CurFreqHz, 1296100000);
         }},
        {"below 1 MHz",
         {0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x50, 0x02, 0x00, 0x00, 0xFD},
         3,
         [] { EXPECT_STREQ(CurFreqText, "    .025,000"); }},
        {"other radio",
         {0xFE, 0xFE, 0xE0, 0x56, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0xFD},
         -100,
         [] { EXPECT_EQ(CurFreqHz, 10000000); }},
        // A second controller or an amplifier's on the bus (E1): its frames
        // are neither a reply nor news.
        {"frequency to another controller",
         {0xFE, 0xFE, 0xE1, 0x58, 0x00, 0x00, 0x00, 0x80, 0x43, 0x14, 0xFD},
         -100,
         [] { EXPECT_EQ(CurFreqHz, 10000000); }},
        {"FB to another controller", {0xFE, 0xFE, 0xE1, 0x58, 0xFB, 0xFD}, -100, nullptr},
        {"FA", {0xFE, 0xFE, 0xE0, 0x58, 0xFA, 0xFD}, 250, nullptr},
        {"mode LSB no filter",
         {0xFE, 0xFE, 0xE0, 0x58, 0x04, 0x00, 0xFD},
         4,
         [] {
             EXPECT_EQ(CurMode, 1);
             EXPECT_EQ(CurFilter, 0);
             EXPECT_STREQ(CurModeName, "LSB   ");
         }},
        {"mode CW wide HW code 1",
         {0xFE, 0xFE, 0xE0, 0x58, 0x04, 0x03, 0x01, 0xFD},
         4,
         [] {
             EXPECT_EQ(CurMode, 5);
             EXPECT_EQ(CurFilter, 2);
             EXPECT_STREQ(CurFilterName, "W");
         }},
        {"mode RTTY keeps filter 0",
         {0xFE, 0xFE, 0xE0, 0x58, 0x04, 0x04, 0x03, 0xFD},
         4,
         [] { EXPECT_EQ(CurFilter, 0); }},
        {"af level", {0xFE, 0xFE, 0xE0, 0x58, 0x14, 0x01, 0x01, 0x28, 0xFD}, 20, [] { EXPECT_EQ(AfLevel, 128); }},
        {"tx power level", {0xFE, 0xFE, 0xE0, 0x58, 0x14, 0x0A, 0x02, 0x55, 0xFD}, 20, [] { EXPECT_EQ(TxPower, 255); }},
        {"squelch open", {0xFE, 0xFE, 0xE0, 0x58, 0x15, 0x01, 0x01, 0xFD}, 21, [] { EXPECT_EQ(SqlOpen, 1); }},
        {"s-meter one byte", {0xFE, 0xFE, 0xE0, 0x58, 0x15, 0x02, 0x55, 0xFD}, 22, [] { EXPECT_EQ(SMeterRaw, 55); }},
        {"s-meter two bytes",
         {0xFE, 0xFE, 0xE0, 0x58, 0x15, 0x02, 0x01, 0x28, 0xFD},
         22,
         [] { EXPECT_EQ(SMeterRaw, 128); }},
        {"s-meter three bytes", {0xFE, 0xFE, 0xE0, 0x58, 0x15, 0x02, 0x01, 0x28, 0x00, 0xFD}, -2, nullptr},
        {"nr 15", {0xFE, 0xFE, 0xE0, 0x58, 0x1A, 0x05, 0x01, 0x14, 0x15, 0xFD}, 26, [] { EXPECT_EQ(NrLevel, 255); }},
        {"nr 07", {0xFE, 0xFE, 0xE0, 0x58, 0x1A, 0x05, 0x01, 0x14, 0x07, 0xFD}, 26, [] { EXPECT_EQ(NrLevel, 119); }},
        {"twin peak", {0xFE, 0xFE, 0xE0, 0x58, 0x1A, 0x05, 0x00, 0x09, 0x01, 0xFD}, 26, [] { EXPECT_EQ(TwinPeak, 1); }},
        {"cw speed",
         {0xFE, 0xFE, 0xE0, 0x58, 0x1A, 0x05, 0x00, 0x13, 0x01, 0x00, 0xFD},
         26,
         [] { EXPECT_EQ(CwSpeed, 100); }},
        {"memory frequency",
         {0xFE, 0xFE, 0xE0, 0x58, 0x1A, 0x00, 0x01, 0x00, 0x12, 0x00, 0x00, 0x00, 0x50, 0x45, 0x01, 0x05, 0xFD},
         26,
         [] { EXPECT_EQ(CurFreqHz, 145500000); }},
        {"unknown command", {0xFE, 0xFE, 0xE0, 0x58, 0x19, 0x00, 0xFD}, -2, nullptr},
        {"short level frame", {0xFE, 0xFE, 0xE0, 0x58, 0x14, 0x01, 0xFD}, -2, [] { EXPECT_EQ(AfLevel, 0); }},
    };
    // Every case frame uses address 58, so record 2 is activated once for all of them.
    const CivRadio radio = Radio(2);
    for (const RxCase& c : cases) {
        // State is reset before each case so that every check compares against fresh values.
        // PadNameTables runs after the reset, because the mode and filter name checks depend on
        // the padded tables.
        ResetRadioState();
        PadNameTables();
        EXPECT_EQ(Decode(c.input, radio), c.kind) << c.what;
        // SCOPED_TRACE attaches the case name to any failure raised inside the check.
        if (c.check) {
            SCOPED_TRACE(c.what);
            c.check();
        }
    }
}

TEST_F(CivCodecTest, DecodeByRecord)
{
    // Data length 4: the two high digits are zero.
    RadioTable[2].IB_Data = 4;
    EXPECT_EQ(Decode({0xFE, 0xFE, 0xE0, 0x58, 0x03, 0x00, 0x00, 0x35, 0x14, 0xFD}, Radio(2)), RK_FREQ);
    EXPECT_STREQ(CurFreqText, "  14.350,000");

    // DSP radio: mode 04 00 without a filter byte is LSB with filter 0.
    const CivRadio dsp = Radio(0);
    EXPECT_EQ(Decode({0xFE, 0xFE, 0xE0, 0x70, 0x04, 0x00, 0xFD}, dsp), RK_MODE);
    EXPECT_EQ(CurMode, 1);
    EXPECT_EQ(CurFilter, 0);
    // On the DSP radio, 04 03 03 decodes to mode 5 with filter 1, the same bytes the bus test
    // sends for CW narrow.
    EXPECT_EQ(Decode({0xFE, 0xFE, 0xE0, 0x70, 0x04, 0x03, 0x03, 0xFD}, dsp), RK_MODE);
    EXPECT_EQ(CurFilter, 1);
}

}  // namespace
