// Morse table, element timing and the constants of the tone synthesis.
#pragma once

#include <cstdint>

struct MorseTableType {
    int32_t characters[51];  // the 50 characters, then 0 as the end mark
    char codes[50][10];      // '.' and '-', at most 9 symbols
};
extern const MorseTableType MorseTable;

// Index of the first entry equal to ch (compared as a signed byte), or -1.
int FindMorseIndex(char ch);
// Code of an index; "" for -1 or any index outside the table.
const char* MorseCode(int index);

// Dot length in ms (larger is slower); kept in CwSpeedMin..CwSpeedMax.
extern int32_t CW_Speed;
constexpr int32_t CwSpeedMin = 30;
constexpr int32_t CwSpeedMax = 200;
int32_t ClampCwSpeed(int32_t speed);

extern int32_t DotMs, DashMs, ElementGapMs, CharGapMs, WordGapMs;
extern int32_t WaveDotWaitMs, WaveDashWaitMs;
constexpr int32_t WaveWaitMarginMs = 5;

// Recomputes the timing values from CW_Speed (brought into its range first).
void ComputeTiming();

constexpr int32_t DefaultPitch = 700;
extern const int32_t PitchSliderMin;  // 400
extern const int32_t PitchSliderMax;  // 1000
extern const double TwoPi;            // 2 * 3.141592
