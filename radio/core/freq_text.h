// Frequency texts and the radio controller's small value conversions.
//
// FreqText: 12 characters, right-justified with leading blanks, in the form
// MMMM.kkk,hhh ('.' at index 4, ',' at index 8), no leading zero: 25 kHz is
// "    .025,000". FreqText fields are char[16] (radio records use char[13]).
// As a number the text is a count of hertz up to 9 999 999 999 (FreqHz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radio_state.h"

// Mode names, index = mode index; padded with blanks to ModeNameWidth by
// PadNameTables. Compared in their padded form.
extern char ModeNames[MODE_SKI + 1][7];       // "USB","LSB","FM","FMW","AM","CW","RTTY","CW-R","RTTY-R","SKI"
extern char FilterNames[FILTER_WIDE + 1][7];  // "-", "N", "W"
extern int32_t ModeNameWidth;                 // 6 after PadNameTables
extern int32_t FilterNameWidth;               // 1 after PadNameTables

// CI-V tuning-step texts; the index is the code (".000,010" .. ".100,000").
extern const char StepCodeTexts[10][9];
// S-meter labels S1..S9, S9+10dB..S9+60dB ("S8 " has a trailing blank).
extern const char SMeterLabels[15][8];
// Frequency-file line tags, index = tag index.
extern const char LineTags[7][7];  // ">SF=",">OF=",">FI=",">ATT=",">DUP=",">PAMP=",">TXT="
enum LineTag { TAG_SF = 0, TAG_OF, TAG_FI, TAG_ATT, TAG_DUP, TAG_PAMP, TAG_TXT };

// text becomes a FreqText, or a copy of def when it breaks a rule.
// size is the size of text's buffer (at least 13). 1 when text was a
// frequency, 0 when def took its place.
int NormalizeFreqText(char* text, size_t size, const char* def);
template <size_t N> int NormalizeFreqText(char (&text)[N], const char* def) { return NormalizeFreqText(text, N, def); }

// 1 if the first character after leading blanks is a digit or '.', else 0.
int IsFreqText(const char* text);
// Hertz of a FreqText (blanks, '.' and ',' ignored; parsing stops at the
// first other character; saturates at 9 999 999 999).
FreqHz FreqTextToHz(const char* text);
// out (at least 13 characters) = the FreqText of hz; above 9 999 999 999 Hz
// gives "9999.999,999".
void HzToFreqText(char* out, size_t size, uint64_t hz);
template <size_t N> void HzToFreqText(char (&out)[N], uint64_t hz) { HzToFreqText(out, N, hz); }

// LastFreqText = CurFreqText, LastMode = CurMode, LastFilter = CurFilter.
void SaveLastState();

// The paired current values, set together in one place:
// SetCurFreqText: CurFreqText = text (as given, cut to 15 characters) and
// CurFreqHz = its hertz. SetCurFreqHz: CurFreqHz = hz and CurFreqText = its
// FreqText. SetCurMode: CurMode and CurModeName. SetCurFilter: CurFilter and
// CurFilterName.
// The overloads with a state set that one instead of RadioState.
void SetCurFreqText(const char* text);
void SetCurFreqHz(FreqHz hz);
void SetCurMode(int mode);
void SetCurFilter(int filter);
void SetCurFreqText(RadioStateValues& st, const char* text);
void SetCurFreqHz(RadioStateValues& st, FreqHz hz);
void SetCurMode(RadioStateValues& st, int mode);
void SetCurFilter(RadioStateValues& st, int filter);

// name (in/out, at least 7 characters): a known name (any case) becomes the
// table's padded form and sets CurMode and CurModeName; an unknown one
// becomes DefModeName and sets CurMode MODE_AM (CurModeName unchanged).
void ModeNameToIndex(char* name, size_t size);
template <size_t N> void ModeNameToIndex(char (&name)[N]) { ModeNameToIndex(name, N); }
// 1 when the mode column of a frequency-file line names a mode: its text,
// trailing blanks dropped, is one of ModeNames in any case, or nothing (a
// line without a mode, which ModeNameToIndex makes AM). 0 for any other
// text (" FM", "XYZ"), which ModeNameToIndex would make AM as a guess.
int IsModeColumn(const char* name);
// out = the padded mode name of index 0..9 (other indices: "").
void ModeIndexToName(int index, char* out, size_t size);
template <size_t N> void ModeIndexToName(int index, char (&out)[N]) { ModeIndexToName(index, out, N); }
// The same for filters; an unknown name becomes "-" and CurFilter 0.
void FilterNameToIndex(char* name, size_t size);
template <size_t N> void FilterNameToIndex(char (&name)[N]) { FilterNameToIndex(name, N); }
void FilterIndexToName(int index, char* out, size_t size);
template <size_t N> void FilterIndexToName(int index, char (&out)[N]) { FilterIndexToName(index, out, N); }

// Pads the name tables and DefModeName, right-justifies DefFreqText,
// DefStepText and DefOffsetText. Once at start, before anything else.
void PadNameTables();

// Code 0..9 of a step text without leading blanks; any other text gives 2.
int StepTextToCode(const char* text);
// SMeterTextBuf = raw as decimal (sValues 0, SMETER_NUMBERS) or as S-value
// label (sValues 1, SMETER_S_VALUES, by SMeterTable; "-" at or below the
// first threshold).
void SMeterText(int raw, int sValues);
// Level 0..255 <-> hh (hundreds) and ll (BCD of the rest).
void LevelToBcd(int level, int& hh, int& ll);
int BcdToLevel(int hh, int ll);
// Value of a hexadecimal text ("70" gives 112); 0 when it does not start
// with a hexadecimal digit.
int HexTextToInt(const char* text);
// out (at least 3) = two lowercase hexadecimal digits of value (0..255).
void ByteToHex2(char* out, size_t size, int value);
template <size_t N> void ByteToHex2(char (&out)[N], int value) { ByteToHex2(out, N, value); }
// bytes[0..4] = the BCD bytes of a 12-character FreqText, least significant
// first. Edits text: '.' and ',' removed, blanks become '0'. 1 done; 0 when
// what remains is empty or holds anything but decimal digits (bytes all 0).
int FreqTextToBcd(int bytes[5], char* text);

// Frequency-file line: freq (at least 13) = columns 0..11, mode (at least 7)
// = columns 13..18.
void SplitListLine(char* freq, size_t freqSize, char* mode, size_t modeSize, const char* line);
template <size_t F, size_t M> void SplitListLine(char (&freq)[F], char (&mode)[M], const char* line)
{
    SplitListLine(freq, F, mode, M, line);
}
// Applies the tag (LineTag) of line to RadioState: 1 if found and applied,
// 0 if absent (or a text tag without its ';' behind it). -1 for a numeric
// tag (">ATT=", ">PAMP=") whose value is no whole number (blanks around it
// and a sign allowed, within int32) or has no ';' behind it: its field is
// left as it was, and the line is not to be used. A number's range is the
// caller's to judge. line is cut at 478 characters.
int ParseLineField(char* line, int tag);
// A decimal whole number, a sign and blanks around it allowed, within
// int32: true and out set; false for anything else (nothing, a letter).
bool WholeNumber(const std::string& v, int32_t& out);
// The tag part of a logbook line (">SF=..;>OF=..;>FI=..;>ATT=..;" + remark).
void BuildLogTail(char* out, size_t size, const char* remark);
template <size_t N> void BuildLogTail(char (&out)[N], const char* remark) { BuildLogTail(out, N, remark); }
// The whole logbook line: frequency, mode, tail, "\n".
void BuildLogLine(char* out, size_t size, const char* tail);
template <size_t N> void BuildLogLine(char (&out)[N], const char* tail) { BuildLogLine(out, N, tail); }
