/*
 * Holds the Morse table with lookups by character and by index, and derives all element and gap
 * lengths from the dot length CW_Speed.
 */
#include "cwtrainer/morse.h"

// The two arrays pair up by position, so characters[i] is sent as codes[i]; only upper-case
// letters are present.
const MorseTableType MorseTable = {
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q',
     'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '3', '4', '5', '6', '7',
     '8', '9', '.', '=', '/', '?', '*', ',', ':', ';', '-', '(', ')', '+', '#', ' ', 0},
    {".-",       "-...",   "-.-.",   "-..",    ".",      "..-.",  "--.",    "....",  "..",     ".---",
     "-.-",      ".-..",   "--",     "-.",     "---",    ".--.",  "--.-",   ".-.",   "...",    "-",
     "..-",      "...-",   ".--",    "-..-",   "-.--",   "--..",  "-----",  ".----", "..---",  "...--",
     "....-",    ".....",  "-....",  "--...",  "---..",  "----.", ".-.-.-", "-...-", "-..-.",  "..--..",
     "........", "--..--", "---...", "-.-.-.", "-....-", "-.--.", "-.--.-", ".-.-.", "...-.-", " "},
};

int FindMorseIndex(char ch)
{
    // A byte above 127 becomes negative and matches nothing, and ch 0 stops at the end mark
    // without a match.
    const int32_t c = static_cast<signed char>(ch);
    for (int i = 0; MorseTable.characters[i] != 0; ++i) {
        if (MorseTable.characters[i] == c)
            return i;
    }
    return -1;
}

const char* MorseCode(int index)
{
    // 50 is the number of table entries.
    if (index < 0 || index >= 50)
        return "";
    return MorseTable.codes[index];
}

int32_t CW_Speed = 50;
int32_t DotMs, DashMs, ElementGapMs, CharGapMs, WordGapMs;
int32_t WaveDotWaitMs, WaveDashWaitMs;

int32_t ClampCwSpeed(int32_t speed)
{
    if (speed < CwSpeedMin)
        return CwSpeedMin;
    if (speed > CwSpeedMax)
        return CwSpeedMax;
    return speed;
}

void ComputeTiming()
{
    // The clamped speed is written back to the global itself. At 50: dot, element gap 50 ms; dash,
    // character gap 150; word gap 350; waits 55 and 155.
    CW_Speed = ClampCwSpeed(CW_Speed);
    const int32_t s = CW_Speed;
    DotMs = s;
    ElementGapMs = s;
    DashMs = 3 * s;
    WordGapMs = 7 * s;
    CharGapMs = 3 * s;
    WaveDotWaitMs = s + WaveWaitMarginMs;
    WaveDashWaitMs = 3 * s + WaveWaitMarginMs;
}

const int32_t PitchSliderMin = DefaultPitch - 300;
const int32_t PitchSliderMax = DefaultPitch + 300;
const double TwoPi = 2 * 3.141592;
