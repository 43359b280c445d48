/*
 * Converts between the radio controller's texts and numbers: 12-character frequency texts and
 * hertz, mode and filter names and their indices, step codes, S-meter labels, BCD levels and
 * frequencies, hex bytes, and the tagged fields of frequency-file and logbook lines. Normalize is
 * the one checker behind NormalizeFreqText and the step and offset tags. PadNameTables rewrites
 * the name tables in place, and every name lookup compares against those padded entries, so it has
 * to run before any lookup. Several functions also write into the shared radio state (CurMode,
 * CurFilter, StepHz, Att and others) while parsing.
 */
#include "freq_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/strings.h"
#include "smeter_table.h"

char ModeNames[MODE_SKI + 1][7] = {"USB", "LSB", "FM", "FMW", "AM", "CW", "RTTY", "CW-R", "RTTY-R", "SKI"};
char FilterNames[FILTER_WIDE + 1][7] = {"-", "N", "W"};
int32_t ModeNameWidth = 6;
int32_t FilterNameWidth = 1;

const char StepCodeTexts[10][9] = {".000,010", ".000,100", ".001,000", ".005,000", ".009,000",
                                   ".010,000", ".012,500", ".020,000", ".025,000", ".100,000"};
const char SMeterLabels[15][8] = {"S1", "S2",      "S3",      "S4",      "S5",      "S6",      "S7",     "S8 ",
                                  "S9", "S9+10dB", "S9+20dB", "S9+30dB", "S9+40dB", "S9+50dB", "S9+60dB"};
const char LineTags[7][7] = {">SF=", ">OF=", ">FI=", ">ATT=", ">DUP=", ">PAMP=", ">TXT="};

namespace {

// The largest ten-digit count. FreqTextToHz saturates at it and HzToFreqText clamps to it, so a
// FreqText never needs more than 12 characters.
constexpr FreqHz kMaxHz = 9999999999LL;

// Copies at most size-1 characters and always terminates the result. A longer string is cut
// without notice, and a null or zero-size buffer is left untouched.
void CopyOut(char* out, size_t size, const std::string& s)
{
    if (out == nullptr || size == 0)
        return;
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

std::string RightJustify(std::string s, size_t width)
{
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s;
}

std::string PadRight(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

std::string TrimTrailing(std::string s, char ch)
{
    while (!s.empty() && s.back() == ch)
        s.pop_back();
    return s;
}

std::string TrimLeading(std::string s, char ch)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ch)
        ++i;
    return s.substr(i);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperChar(a[i]) != ToUpperChar(b[i]))
            return false;
    return true;
}

// The FreqText form of text, or false when it breaks a rule.
bool Normalize(const char* text, std::string& out)
{
    // Leading blanks go first, then leading zeros, so "0145" and "  145" both start as "145". A
    // text of only zeros ends up empty and is rejected below.
    std::string s = TrimLeading(text ? text : "", ' ');
    s = TrimLeading(s, '0');
    s = TrimTrailing(s, ' ');
    int dots = 0, commas = 0;
    for (char c : s) {
        if (c == '.')
            ++dots;
        else if (c == ',')
            ++commas;
        else if (!IsDigit(c))
            return false;
    }
    if (dots > 1 || commas > 1 || s.empty())
        return false;
    size_t dot = s.find('.');
    if (dot == std::string::npos) {
        // Without a dot, the digits (at most four) are the part before '.'. Trace for "145": it
        // becomes "145.", then "145.000,", then "145.000,000".
        if (s.size() > 4)
            return false;
        s += '.';
        dot = s.size() - 1;
    } else if (dot > 4) {
        return false;
    }
    size_t comma = s.find(',');
    if (comma != std::string::npos) {
        // The comma must sit exactly three places after the dot, so "7.1,5" fails. More than three
        // hertz digits are cut: "7.100,1234" becomes "7.100,123".
        if (comma != dot + 4)
            return false;
        if (s.size() - comma - 1 > 3)
            s.resize(comma + 4);
    } else {
        size_t after = s.size() - dot - 1;
        // Up to three digits after the dot are padded to three, then the comma is added: "7.1"
        // becomes "7.100,".
        if (after > 3)
            return false;
        s.append(3 - after, '0');
        s += ',';
        comma = s.size() - 1;
    }
    // The hertz part is padded on the right: "7.100,5" becomes "7.100,500", and then the result is
    // right-justified to 12.
    size_t hz = s.size() - comma - 1;
    if (hz < 3)
        s.append(3 - hz, '0');
    out = RightJustify(s, 12);
    return true;
}

// Short form for the log tail: blanks are dropped, then trailing zeros, a bare comma, and zeros
// again. For example "    .100,000" becomes ".100," and then ".1".
std::string ShortStep(const char* text)
{
    std::string s = TrimLeading(text, ' ');
    s = TrimTrailing(s, '0');
    if (!s.empty() && s.back() == ',')
        s.pop_back();
    s = TrimTrailing(s, '0');
    return s;
}

// The mode index of ModeNames that name (trailing blanks dropped) is, in
// any case; -1 for none.
int FindModeName(const char* name)
{
    // Trailing blanks are trimmed on both sides, so padded table entries match unpadded input.
    // Leading blanks are kept, so " FM" matches nothing.
    const std::string s = TrimTrailing(name ? name : "", ' ');
    for (int i = 0; i <= MODE_SKI; ++i)
        if (SameNoCase(s, TrimTrailing(ModeNames[i], ' ')))
            return i;
    return -1;
}

// text = a step or an offset v as a FreqText, or def when v breaks a rule;
// v is judged whole, blanks in front included, before it is cut to the
// field (cut first, it could read as another value than the one written).
template <size_t N> FreqHz TakeStepText(char (&text)[N], const std::string& v, const char* def)
{
    // Returns the hertz read back from the field, so the number always agrees with the stored
    // text, even when def was used.
    std::string result;
    CopyOut(text, N, Normalize(v.c_str(), result) ? result : std::string(def));
    return FreqTextToHz(text);
}

}  // namespace

bool WholeNumber(const std::string& v, int32_t& out)
{
    size_t i = 0;
    size_t n = v.size();
    // Blanks are trimmed at both ends and one sign is allowed. A lone sign or an all-blank text
    // leaves i == n and gives false.
    while (i < n && v[i] == ' ')
        ++i;
    while (n > i && v[n - 1] == ' ')
        --n;
    const bool negative = i < n && v[i] == '-';
    if (i < n && (v[i] == '+' || v[i] == '-'))
        ++i;
    if (i == n)
        return false;
    int64_t value = 0;
    for (; i < n; ++i) {
        if (v[i] < '0' || v[i] > '9')
            return false;
        value = value * 10 + (v[i] - '0');
        // The check after each digit keeps the magnitude within INT32_MAX before the cast.
        if (value > INT32_MAX)
            return false;
    }
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

int NormalizeFreqText(char* text, size_t size, const char* def)
{
    std::string result;
    // Normalize has read text before CopyOut writes it, so text can be both input and output. A
    // null def leaves an empty text.
    if (Normalize(text, result)) {
        CopyOut(text, size, result);
        return 1;
    }
    CopyOut(text, size, def ? def : "");
    return 0;
}

int IsFreqText(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ')
        ++text;
    // Only the first non-blank character is checked, so "7abc" counts.
    return (IsDigit(*text) || *text == '.') ? 1 : 0;
}

FreqHz FreqTextToHz(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ')
        ++text;
    FreqHz value = 0;
    // '.' and ',' are skipped wherever they stand, so "7.100,000" reads as 7100000. A blank inside
    // the digits stops parsing.
    for (; *text; ++text) {
        if (*text == '.' || *text == ',')
            continue;
        if (!IsDigit(*text))
            break;
        value = value * 10 + (*text - '0');
        if (value > kMaxHz)
            return kMaxHz;
    }
    return value;
}

void HzToFreqText(char* out, size_t size, uint64_t hz)
{
    if (hz > static_cast<uint64_t>(kMaxHz))
        hz = kMaxHz;
    std::string s = std::to_string(hz);
    size_t n = s.size();
    // Counts of fewer than six digits get zeros in front so that '.' and ',' land in place: 25000
    // becomes ".025000" and then ".025,000". Longer counts take the marks at n-6 and n-2: 7100000
    // becomes "7.100000" and then "7.100,000".
    switch (n) {
    case 1: s = ".000,00" + s; break;
    case 2: s = ".000,0" + s; break;
    case 3: s = ".000," + s; break;
    case 4:
        s = ".00" + s;
        s.insert(4, 1, ',');
        break;
    case 5:
        s = ".0" + s;
        s.insert(4, 1, ',');
        break;
    default:
        s.insert(n - 6, 1, '.');
        s.insert(n - 2, 1, ',');
        break;
    }
    CopyOut(out, size, RightJustify(s, 12));
}

void SaveLastState()
{
    StrCopy(LastFreqText, CurFreqText);
    LastMode = CurMode;
    LastFilter = CurFilter;
}

void SetCurFreqText(RadioStateValues& st, const char* text)
{
    // Goes through a local copy, so text may point into st.CurFreqText itself.
    char copy[16];
    StrCopy(copy, text ? text : "");
    StrCopy(st.CurFreqText, copy);
    st.CurFreqHz = FreqTextToHz(st.CurFreqText);
}

void SetCurFreqHz(RadioStateValues& st, FreqHz hz)
{
    st.CurFreqHz = hz;
    // A negative hz is shown as the text of 0, while CurFreqHz keeps the value given.
    HzToFreqText(st.CurFreqText, static_cast<uint64_t>(hz < 0 ? 0 : hz));
}

void SetCurMode(RadioStateValues& st, int mode)
{
    st.CurMode = mode;
    ModeIndexToName(st.CurMode, st.CurModeName);
}

void SetCurFilter(RadioStateValues& st, int filter)
{
    st.CurFilter = filter;
    FilterIndexToName(st.CurFilter, st.CurFilterName);
}

void SetCurFreqText(const char* text) { SetCurFreqText(RadioState, text); }
void SetCurFreqHz(FreqHz hz) { SetCurFreqHz(RadioState, hz); }
void SetCurMode(int mode) { SetCurMode(RadioState, mode); }
void SetCurFilter(int filter) { SetCurFilter(RadioState, filter); }

void ModeNameToIndex(char* name, size_t size)
{
    const int i = FindModeName(name);
    // The padded table entry, not the input, is written back, so "fm" comes out as the table's
    // "FM" plus blanks.
    if (i >= 0) {
        const std::string entry = PadRight(ModeNames[i], ModeNameWidth);
        CopyOut(name, size, entry);
        CurMode = i;
        CopyOut(CurModeName, sizeof CurModeName, entry);
        return;
    }
    CopyOut(name, size, PadRight(DefModeName, ModeNameWidth));
    CurMode = MODE_AM;
}

int IsModeColumn(const char* name)
{
    // A blank column counts as a mode column.
    return TrimTrailing(name ? name : "", ' ').empty() || FindModeName(name) >= 0 ? 1 : 0;
}

void ModeIndexToName(int index, char* out, size_t size)
{
    if (index < MODE_USB || index > MODE_SKI) {
        CopyOut(out, size, "");
        return;
    }
    CopyOut(out, size, PadRight(ModeNames[index], ModeNameWidth));
}

void FilterNameToIndex(char* name, size_t size)
{
    // The input is trimmed and then padded to FilterNameWidth so it compares equal with the padded
    // entries; "n" matches "N".
    std::string s = PadRight(TrimTrailing(name ? name : "", ' '), FilterNameWidth);
    for (int i = 0; i < 3; ++i) {
        std::string entry = PadRight(FilterNames[i], FilterNameWidth);
        if (SameNoCase(s, entry)) {
            CopyOut(name, size, entry);
            CurFilter = i;
            CopyOut(CurFilterName, sizeof CurFilterName, entry);
            return;
        }
    }
    CopyOut(name, size, PadRight(FilterNames[FILTER_NORMAL], FilterNameWidth));
    CurFilter = FILTER_NORMAL;
}

void FilterIndexToName(int index, char* out, size_t size)
{
    if (index < 0 || index > 2) {
        CopyOut(out, size, "");
        return;
    }
    CopyOut(out, size, PadRight(FilterNames[index], FilterNameWidth));
}

void PadNameTables()
{
    // The width is the longest trimmed entry, for example 6 for "RTTY-R". Because each entry is
    // trimmed before padding, a second run gives the same tables.
    size_t width = 0;
    for (auto& n : ModeNames)
        width = std::max(width, TrimTrailing(n, ' ').size());
    ModeNameWidth = static_cast<int32_t>(width);
    for (auto& n : ModeNames)
        CopyOut(n, sizeof n, PadRight(TrimTrailing(n, ' '), width));
    width = 0;
    for (auto& n : FilterNames)
        width = std::max(width, TrimTrailing(n, ' ').size());
    FilterNameWidth = static_cast<int32_t>(width);
    for (auto& n : FilterNames)
        CopyOut(n, sizeof n, PadRight(TrimTrailing(n, ' '), width));
    CopyOut(DefFreqText, sizeof DefFreqText, RightJustify(TrimLeading(DefFreqText, ' '), 12));
    CopyOut(DefStepText, sizeof DefStepText, RightJustify(TrimLeading(DefStepText, ' '), 12));
    CopyOut(DefOffsetText, sizeof DefOffsetText, RightJustify(TrimLeading(DefOffsetText, ' '), 12));
    CopyOut(DefModeName, sizeof DefModeName, PadRight(DefModeName, ModeNameWidth));
}

int StepTextToCode(const char* text)
{
    // Exact match only, with blanks counted. The fallback 2 is ".001,000".
    for (int i = 0; i < 10; ++i)
        if (text && std::strcmp(text, StepCodeTexts[i]) == 0)
            return i;
    return 2;
}

void SMeterText(int raw, int sValues)
{
    if (sValues == 0) {
        std::snprintf(SMeterTextBuf, sizeof SMeterTextBuf, "%d", raw);
        return;
    }
    // Scans from the highest threshold down, and the first one raw exceeds picks the label. A raw
    // above SMeterTable[8] but not above SMeterTable[9] gives "S9".
    for (int k = 14; k >= 0; --k) {
        if (raw > SMeterTable[k]) {
            StrCopy(SMeterTextBuf, SMeterLabels[k]);
            return;
        }
    }
    // A negative raw at this point leaves SMeterTextBuf unchanged.
    if (raw >= 0)
        StrCopy(SMeterTextBuf, "-");
}

void LevelToBcd(int level, int& hh, int& ll)
{
    // Example: 237 gives hh 2 and ll 0x37. For a negative level the sign stays in hh and the rest
    // is made positive.
    hh = level / 100;
    int rest = level % 100;
    if (rest < 0)
        rest = -rest;
    ll = ((rest / 10) << 4) | (rest % 10);
}

int BcdToLevel(int hh, int ll)
{
    int hi = (ll >> 4) & 0x0F, lo = ll & 0x0F;
    // A high nibble above 9 makes the rest 0, and a low nibble above 9 drops the low digit, so (2,
    // 0x3A) gives 203 and (2, 0x37) gives 237.
    int rest = hi > 9 ? 0 : (lo > 9 ? hi : hi * 10 + lo);
    return hh * 100 + rest;
}

int HexTextToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    uint32_t value = 0;
    // Reads at most eight digits and stops at the first character that is not hexadecimal.
    for (int i = 0; i < 8 && text[i]; ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int>(value);
}

void ByteToHex2(char* out, size_t size, int value)
{
    char buf[4];
    // Masks to the low byte, so 256 gives "00" and -1 gives "ff".
    std::snprintf(buf, sizeof buf, "%02x", value & 0xFF);
    CopyOut(out, size, buf);
}

int FreqTextToBcd(int bytes[5], char* text)
{
    for (int i = 0; i < 5; ++i)
        bytes[i] = 0;
    std::string digits;
    // Blanks become '0' in the caller's text itself, before '.' and ',' are removed from it.
    for (char* p = text; *p; ++p) {
        if (*p == ' ')
            *p = '0';
    }
    // '.' and ',' leave the text itself.
    char* w = text;
    for (char* p = text; *p; ++p)
        if (*p != '.' && *p != ',')
            *w++ = *p;
    *w = '\0';
    digits = text;
    // Only decimal digits make BCD bytes: anything else (a letter, a CI-V
    // control byte) would go to the radio as part of the frame.
    if (digits.empty())
        return 0;
    for (char c : digits)
        if (!IsDigit(c))
            return 0;
    // Pads to ten digits or keeps the last ten.
    if (digits.size() < 10)
        digits.insert(0, 10 - digits.size(), '0');
    else if (digits.size() > 10)
        digits = digits.substr(digits.size() - 10);
    // Trace: "   7.100,000" becomes "0007100000", which gives bytes 0x00, 0x00, 0x10, 0x07, 0x00
    // (the lowest two digits first).
    for (int i = 0; i < 5; ++i)
        bytes[i] = (digits[8 - 2 * i] - '0') * 16 + (digits[9 - 2 * i] - '0');
    return 1;
}

void SplitListLine(char* freq, size_t freqSize, char* mode, size_t modeSize, const char* line)
{
    std::string s = line ? line : "";
    CopyOut(freq, freqSize, s.substr(0, 12));
    // Column 12 is skipped as the separator. A line of 13 characters or fewer leaves mode empty.
    CopyOut(mode, modeSize, s.size() > 13 ? s.substr(13, 6) : std::string());
}

int ParseLineField(char* line, int tag)
{
    if (line == nullptr || tag < 0 || tag > 6)
        return 0;
    // The cut writes into the caller's line.
    if (std::strlen(line) > 478)
        line[478] = '\0';
    // The first occurrence of the tag anywhere in the line counts.
    const char* hit = std::strstr(line, LineTags[tag]);
    if (hit == nullptr)
        return 0;
    const char* value = hit + std::strlen(LineTags[tag]);
    // A number cut off before its ';' may be another number than the one
    // meant (">PAMP=12" cut to ">PAMP=1"): no value, rather than a guess.
    const bool numeric = tag == TAG_ATT || tag == TAG_PAMP;
    const char* end = std::strchr(value, ';');
    if (end == nullptr)
        return numeric ? -1 : 0;
    std::string v(value, end);
    int32_t number = 0;
    if (numeric && !WholeNumber(v, number))
        return -1;
    switch (tag) {
    case TAG_SF: StepHz = TakeStepText(StepText, v, DefStepText); break;
    case TAG_OF: OffsetHz = TakeStepText(OffsetText, v, DefOffsetText); break;
    case TAG_FI: {
        // CurFilterName is preset to "-" because FilterNameToIndex sets only CurFilter when the
        // name is unknown.
        CurFilter = FILTER_NORMAL;
        StrCopy(CurFilterName, "-");
        char name[16];
        // The value is cut to 15 characters.
        CopyOut(name, sizeof name, v);
        FilterNameToIndex(name);
        break;
    }
    case TAG_ATT: Att = number; break;
    case TAG_DUP:
        // Only the first character decides; anything but '-' or '+' is simplex.
        Dup = v.empty() ? DUP_SIMPLEX : (v[0] == '-' ? DUP_MINUS : (v[0] == '+' ? DUP_PLUS : DUP_SIMPLEX));
        break;
    case TAG_PAMP: Preamp = number; break;
    case TAG_TXT: CopyOut(MemName, sizeof MemName, v); break;
    }
    return 1;
}

void BuildLogTail(char* out, size_t size, const char* remark)
{
    // Step and offset appear in ShortStep form, such as ">SF=.1;". No DUP, PAMP or TXT tags are
    // written, and the remark follows the last ';'.
    std::string s = ">SF=" + ShortStep(StepText) + ";" + ">OF=" + ShortStep(OffsetText) + ";"
        + ">FI=" + std::string(CurFilterName) + ";" + ">ATT=" + std::to_string(Att) + ";" + (remark ? remark : "");
    CopyOut(out, size, s);
}

void BuildLogLine(char* out, size_t size, const char* tail)
{
    char freq[16];
    // Works on copies, but ModeNameToIndex still sets CurMode, and CurModeName on a match, as a
    // side effect. An invalid frequency becomes DefFreqText.
    StrCopy(freq, CurFreqText);
    NormalizeFreqText(freq, DefFreqText);
    char mode[16];
    StrCopy(mode, CurModeName);
    ModeNameToIndex(mode);
    // Frequency in columns 0..11, a blank, then the mode in 13..18, matching SplitListLine. The
    // tail starts at column 20.
    std::string s = PadRight(freq, 12) + " " + PadRight(mode, 6);
    s = PadRight(s, 20) + (tail ? tail : "") + "\n";
    CopyOut(out, size, s);
}
