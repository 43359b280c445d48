// The Morse table entry by entry, and the tone buffers against sample values
// worked out by hand from the synthesis rules (phase step pitch x 6.283184 /
// 11025, linear ramps of a quarter dot, truncation, cut after the last whole
// period), not by running the same formula again.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "cw_test_support.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"

namespace {

using namespace cwtest;

// Walks all 50 entries in table order, checking each character and its code, and that
// FindMorseIndex gives back the entry's position; it then checks that index 50 holds the
// terminating zero.
TEST(MorseTableEntries, AllFiftyCharactersWithTheirCodes)
{
    struct Entry {
        char ch;
        const char* code;
    };
    // The order here is the order expected in MorseTable, so an entry's position is the index
    // FindMorseIndex must return; the blank's code is a single space.
    const Entry table[50] = {
        {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},        {'F', "..-."},
        {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},   {'K', "-.-"},      {'L', ".-.."},
        {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},     {'R', ".-."},
        {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},      {'X', "-..-"},
        {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},    {'3', "...--"},
        {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},    {'9', "----."},
        {'.', ".-.-.-"}, {'=', "-...-"},  {'/', "-..-."},  {'?', "..--.."}, {'*', "........"}, {',', "--..--"},
        {':', "---..."}, {';', "-.-.-."}, {'-', "-....-"}, {'(', "-.--."},  {')', "-.--.-"},   {'+', ".-.-."},
        {'#', "...-.-"}, {' ', " "},
    };
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(testing::Message() << "index " << i << " '" << table[i].ch << "'");
        EXPECT_EQ(MorseTable.characters[i], table[i].ch);
        EXPECT_STREQ(MorseTable.codes[i], table[i].code);
        EXPECT_EQ(FindMorseIndex(table[i].ch), i);
    }
    EXPECT_EQ(MorseTable.characters[50], 0);
    EXPECT_EQ(FindMorseIndex('a'), -1);  // callers upper-case first
}

// The fixture swaps in the fake wave-out from InstallFakeWaveOut, so OpenWaveOut can build the dot
// and dash buffers with no device; TearDown closes it, clears WavePrepared and removes the
// factory, so later tests start without it.
class ToneSamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCwSettings();
        wave = InstallFakeWaveOut();
    }
    void TearDown() override
    {
        CloseWaveOut();
        WavePrepared = 0;
        plat::SetWaveOutFactory({});
        ResetCwSettings();
    }
    std::shared_ptr<WaveLog> wave;
};

TEST_F(ToneSamples, BuffersHoldTheWorkedOutValues)
{
    struct Case {
        int speed, pitch;
        int kind;  // 1 dot, 2 dash
        int samples;
        std::vector<std::pair<int, int>> points;  // index, value
        long sum;                                 // of all samples
    };
    // The expected counts are the element length in samples, truncated: a 50 ms dot is 551.25
    // samples, so 551, and its 150 ms dash is 1653; at 100 ms they are 1102 and 3307. At 441 Hz
    // one period is exactly 25 samples. The last sample is the silence value 127 in every case.
    const Case cases[] = {
        {50,
         700,
         1,
         551,
         {{0, 127},
          {1, 127},
          {2, 128},
          {3, 129},
          {10, 120},
          {50, 168},
          {137, 6},
          {138, 0},
          {200, 6},
          {275, 158},
          {413, 252},
          {549, 126},
          {550, 127}},
         69706},
        {50,
         700,
         2,
         1653,
         {{0, 127}, {2, 128}, {10, 120}, {137, 6}, {138, 0}, {826, 170}, {1515, 245}, {1651, 126}, {1652, 127}},
         209119},
        {100,
         441,
         1,
         1102,
         {{0, 127},
          {3, 127},
          {10, 129},
          {50, 127},
          {137, 134},
          {138, 119},
          {551, 158},
          {964, 103},
          {1100, 127},
          {1101, 127}},
         139443},
        {100, 441, 2, 3307, {{10, 129}, {1653, 213}, {3169, 63}, {3305, 127}, {3306, 127}}, 418416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " ms " << c.pitch << " Hz kind " << c.kind);
        // Each case starts from a closed device with WavePrepared cleared, then runs
        // ComputeTiming, so the buffers and counts read below come from this case's speed and
        // pitch.
        CloseWaveOut();
        WavePrepared = 0;
        CW_Speed = c.speed;
        CW_Pitch = c.pitch;
        ComputeTiming();
        OpenWaveOut();
        // The case's kind picks which global buffer and count, both filled by OpenWaveOut, are
        // read.
        const uint8_t* buf = c.kind == 1 ? DotBuffer : DashBuffer;
        const int n = c.kind == 1 ? DotSamples : DashSamples;
        ASSERT_NE(buf, nullptr);
        ASSERT_EQ(n, c.samples);
        for (const auto& [i, v] : c.points)
            EXPECT_EQ(buf[i], v) << "sample " << i;
        // The sum of all samples catches a wrong value anywhere in the buffer, not only at the
        // listed points; the 0L start makes the sum a long, matching the field.
        EXPECT_EQ(std::accumulate(buf, buf + n, 0L), c.sum);
    }
}

}  // namespace
