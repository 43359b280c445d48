#include "scan_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini_list.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "radio_records.h"

char LoF[16];
char HiF[16];
char StepDelText[8];
int32_t StepDel;
int32_t StopMode;
char M2DelText[8];
int32_t M2Del;
char M3LevText[8];
int32_t M3Lev;
int32_t WrSpec;
int32_t LtSpec;
FreqHz LoFHz, HiFHz;
std::string MScanFile;
std::string LibFile;

char StepFreq[kScanSteps][13];
int32_t StepMode[kScanSteps];
int32_t StepLevel[kScanSteps];

int32_t ScanKind;
int32_t OpMode;
int32_t CurStep;
int32_t StepCount;
int32_t ScanRunning;
int32_t StatusStarted, StatusStopped, StatusRestarted;
char StartStamp[32];
char StopStamp[32];
int32_t LibStepsDropped;
int32_t LibModesDropped;

void ResetScanData()
{
    StrCopy(LoF, "144.400,000");
    StrCopy(HiF, "145.975,000");
    StrCopy(StepDelText, "20");
    StepDel = 20;
    StopMode = STOP_ON_SQUELCH;
    StrCopy(M2DelText, "1000");
    M2Del = 1000;
    StrCopy(M3LevText, "100");
    M3Lev = 100;
    WrSpec = 0;
    LtSpec = 0;
    LoFHz = HiFHz = 0;
    MScanFile = "EXAMPLE.FRE";
    LibFile = "EXAMPLE.LIB";
    std::memset(StepFreq, 0, sizeof StepFreq);
    std::memset(StepMode, 0, sizeof StepMode);
    std::memset(StepLevel, 0, sizeof StepLevel);
    ScanKind = SCAN_NONE;
    OpMode = CurStep = StepCount = ScanRunning = 0;
    StatusStarted = StatusStopped = StatusRestarted = 0;
    StartStamp[0] = StopStamp[0] = '\0';
    LibStepsDropped = 0;
    LibModesDropped = 0;
}

namespace {

struct ScanDataInit {
    ScanDataInit() { ResetScanData(); }
} g_Init;

// text = its normalised form (fallback def), returned in hertz.
template <size_t N> FreqHz NormalizedHz(char (&text)[N], const char* def)
{
    char fallback[16];
    StrCopy(fallback, def);
    NormalizeFreqText(text, fallback);
    return FreqTextToHz(text);
}

void ClearSteps()
{
    std::memset(StepFreq, 0, sizeof StepFreq);
    std::memset(StepMode, 0, sizeof StepMode);
    std::memset(StepLevel, 0, sizeof StepLevel);
}

int BuildRange()
{
    if (LoFHz >= HiFHz)
        return -1;
    if (StepHz <= 0 || (HiFHz - LoFHz) / StepHz > kScanSteps)
        return -1;
    if (LoFHz < FminHz || HiFHz > FmaxHz)
        return -1;
    for (FreqHz f = LoFHz; f <= HiFHz && StepCount < kScanSteps; f += StepHz) {
        HzToFreqText(StepFreq[StepCount], static_cast<uint64_t>(f));
        StepMode[StepCount] = CurMode;
        ++StepCount;
    }
    return 1;
}

int BuildFromFile(const std::string& path)
{
    StdioFile file;
    if (path.empty() || !file.Open(path.c_str(), StdioFile::Read))
        return -2;
    bool bad = false;
    char line[499];  // 498 characters; a longer line goes on as the next one
    while (file.ReadString(line, sizeof line)) {
        StrCutCrLf(line);
        if (line[0] == '\0' || line[0] == ';' || line[0] == '[')
            continue;
        char freq[16];
        char mode[16];
        StrMid(freq, line, 0, 12);
        StrMid(mode, line, 13, 6);
        if (!IsFreqText(freq))
            continue;
        // A frequency or a mode that is no value (a letter among the
        // digits, a line one column off) would scan a guess, the fallback
        // frequency or AM: the line is dropped as one out of range is.
        if (!NormalizeFreqText(freq, "") || !IsModeColumn(mode)) {
            bad = true;
            continue;
        }
        const FreqHz hz = FreqTextToHz(freq);
        if (hz < FminHz || hz > FmaxHz || StepCount >= kScanSteps) {
            bad = true;
            continue;
        }
        ModeNameToIndex(mode);
        StrCopy(StepFreq[StepCount], freq);
        StepMode[StepCount] = CurMode;
        ++StepCount;
    }
    file.Close();
    return (bad || StepCount == 0) ? -2 : 1;
}

// FminHz and FmaxHz from the selected radio's record.
void TakeRadioRange()
{
    if (RadioSelection >= 0 && RadioSelection <= 3) {
        RadioRecord& r = RadioTable[RadioSelection];
        FminHz = NormalizedHz(r.Fmin, DefFreqText);
        FmaxHz = NormalizedHz(r.Fmax, DefFreqText);
    }
}

}  // namespace

int BuildScanSteps(int kind, const std::string& path)
{
    StepCount = 0;
    LoFHz = NormalizedHz(LoF, DefFreqText);
    HiFHz = NormalizedHz(HiF, DefFreqText);
    StepHz = NormalizedHz(StepText, DefStepText);
    TakeRadioRange();
    ClearSteps();
    if (kind == STEPS_FROM_RANGE)
        return BuildRange();
    if (kind == STEPS_FROM_FILE)
        return BuildFromFile(path);
    return 0;
}

// ---------------------------------------------------------------------------
// Scan library files

namespace {

// The value of key in a FreqText field (at most 12 characters); 0 when
// absent. A value longer than that gives up blanks in front first, so that
// it keeps its meaning ("            1" is 1 MHz, not blanks) and what Store
// Lib writes of it reads back the same.
template <size_t N> int GetFreqField(CIniList& ini, const char* key, char (&field)[N])
{
    std::string value;
    if (!ini.GetString(key, value))
        return 0;
    size_t lead = 0;
    while (value.size() - lead > 12 && value[lead] == ' ')
        ++lead;
    StrCopy(field, value.substr(lead, 12).c_str());
    return 1;
}

// A FreqText field as the reader takes it back: at most 12 characters and
// no blanks at the end, which the reader drops; so a library read and
// written again is the same bytes.
template <size_t N> void PutFreqField(CIniList& ini, const char* key, const char (&field)[N])
{
    char value[13];
    StrCopy(value, field);
    StrTrimTrailing(value, ' ');
    ini.PutString(key, value);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The mode index of a library step's second field: a whole number 0..9
// (blanks around it and a sign allowed), MODE_AM for an empty field; -1 for
// anything else.
int ModeIndexField(const char* field)
{
    std::string s = field;
    if (s.find_first_not_of(' ') == std::string::npos)
        return MODE_AM;
    int32_t value = 0;
    return WholeNumber(s, value) && value >= 0 && value <= MODE_SKI ? value : -1;
}

}  // namespace

int LoadScanLibrary(const std::string& path)
{
    CIniList ini;
    if (path.empty() || !ini.Load(path.c_str()))
        return 0;
    int v = 0;
    if (ini.GetInt("OpMode", v))
        OpMode = v;
    GetFreqField(ini, "LoF", LoF);
    GetFreqField(ini, "HiF", HiF);
    GetFreqField(ini, "Fstep", StepText);
    StepHz = FreqTextToHz(StepText);
    if (ini.GetInt("M", v)) {
        // The mode name goes with the index, so the display names the mode
        // that is sent; an index outside the mode table becomes AM.
        CurMode = (v >= 0 && v <= 9) ? v : 4;
        ModeIndexToName(CurMode, CurModeName);
    }
    char filter[8];
    if (ini.GetString("FI", filter)) {
        // Name and index together, from one lookup: the index is what the
        // radio gets, the name what the header shows and Store Lib writes.
        // A name of no filter gives "-" and 0 for both.
        SetCurFilter(0);
        FilterNameToIndex(filter);
    }
    if (ini.GetInt("StepDel", v))
        StepDel = v < 0 ? 0 : v;
    if (ini.GetInt("StopMode", v))
        StopMode = v;
    if (ini.GetInt("M2Del", v))
        M2Del = v < 0 ? 0 : v;
    if (ini.GetInt("M3Lev", v))
        M3Lev = v;
    if (ini.GetInt("WrSpec", v))
        WrSpec = v != 0 ? 1 : 0;
    if (ini.GetInt("LtSpec", v))
        LtSpec = v != 0 ? 1 : 0;

    // The step texts as a frequency file's: normalised, and only
    // frequencies of the radio's range are taken (anything else would go
    // to the radio as bytes of no frequency). The others are dropped and
    // counted; the steps after them move up.
    TakeRadioRange();
    StepCount = 0;
    LibStepsDropped = 0;
    LibModesDropped = 0;
    for (int i = 0; i < kLibrarySteps; ++i) {
        char key[16];  // room for any int: the step number has three digits
        std::snprintf(key, sizeof key, "%03d", i);
        std::string value;
        if (!ini.GetString(key, value) || value.empty() || value[0] == ';')
            break;
        char field[16];
        int pos = StrCopyUntil(value.c_str(), field, sizeof field, ';', 0);
        char freq[16];
        StrCopy(freq, field);
        const FreqHz hz = NormalizedHz(freq, "");
        if (freq[0] == '\0' || !IsFreqText(field) || hz < FminHz || hz > FmaxHz) {
            ++LibStepsDropped;
            continue;
        }
        int mode = MODE_AM;
        int level = 0;
        if (pos >= 0) {
            pos = StrCopyUntil(value.c_str(), field, sizeof field, ';', pos + 1);
            // The mode index as written; a field that is no index of the
            // mode table would scan a guess: the step is dropped. An empty
            // field is AM, as a blank mode column is.
            mode = ModeIndexField(field);
            if (mode < 0) {
                ++LibModesDropped;
                continue;
            }
            if (pos >= 0) {
                StrCopyUntil(value.c_str(), field, sizeof field, ';', pos + 1);
                level = std::atoi(field);
            }
        }
        StrCopy(StepFreq[StepCount], freq);
        StepMode[StepCount] = mode;
        StepLevel[StepCount] = Clamp(level, 0, 255);
        ++StepCount;
    }
    return 1;
}

int SaveScanLibrary(const std::string& path)
{
    if (path.empty())
        return 0;
    CIniList ini;
    int opMode = OPMODE_RANGE;
    if (ScanKind == SCAN_MSCAN)
        opMode = OPMODE_MSCAN;
    else if (ScanKind == SCAN_LIBRARY && (OpMode == OPMODE_RANGE || OpMode == OPMODE_MSCAN))
        opMode = OpMode;
    ini.PutInt("OpMode", opMode);
    PutFreqField(ini, "LoF", LoF);
    PutFreqField(ini, "HiF", HiF);
    PutFreqField(ini, "Fstep", StepText);
    ini.PutInt("M", CurMode);
    ini.PutString("FI", CurFilterName);
    ini.PutInt("StepDel", StepDel);
    ini.PutInt("StopMode", StopMode);
    ini.PutInt("M2Del", M2Del);
    ini.PutInt("M3Lev", M3Lev);
    ini.PutInt("WrSpec", WrSpec);
    ini.PutInt("LtSpec", LtSpec);
    // Only the valid steps: entries behind StepCount are left over from an
    // earlier, longer table.
    for (int i = 0;; ++i) {
        char key[16];  // room for any int: the step number has three digits
        std::snprintf(key, sizeof key, "%03d", i);
        if (i >= StepCount || i >= kLibrarySteps || StepFreq[i][0] == '\0') {
            ini.PutString(key, ";");
            break;
        }
        char value[48];
        std::snprintf(value, sizeof value, "%.12s;%d;%d;", StepFreq[i], static_cast<int>(StepMode[i]),
                      static_cast<int>(StepLevel[i]));
        ini.PutString(key, value);
    }
    return ini.Save(path.c_str());
}
