// The radio controller's picture of the selected radio: every value the
// receiver decodes, the conversions read and write, and the Remote, display,
// Extended, scan and memory code use.
//
// All values live in one object, RadioState, whose member initialisers below
// are the start values; each is also reachable as a global of its own name
// (CurFreqText, CurMode, ...). ResetRadioState() puts every value back to its
// start value (tests).
//
// Frequencies in hertz are 64-bit (FreqHz): a frequency text has ten digits
// (up to 9999.999,999 MHz), which does not fit 31 bits.
#pragma once

#include <cstdint>

using FreqHz = int64_t;

// Mode indices: CurMode, LastMode and the radio records' RE_M and SC_M
// (names in ModeNames, CI-V bytes by CivModeByte; SKI has none).
enum RadioMode : int32_t {
    MODE_USB = 0,
    MODE_LSB = 1,
    MODE_FM = 2,
    MODE_FMW = 3,
    MODE_AM = 4,
    MODE_CW = 5,
    MODE_RTTY = 6,
    MODE_CW_R = 7,
    MODE_RTTY_R = 8,
    MODE_SKI = 9,
};
// Filter indices: CurFilter, LastFilter (names "-", "N", "W").
enum RadioFilter : int32_t { FILTER_NORMAL = 0, FILTER_NARROW = 1, FILTER_WIDE = 2 };
// SqlOpen: 1 open, 0 closed, SQL_UNKNOWN while no reading is known (the
// radio did not answer the last read, or none since the Remote dialog opened).
inline constexpr int32_t SQL_UNKNOWN = -1;
// Duplex settings (Dup).
enum DupSetting : int32_t { DUP_SIMPLEX = 0, DUP_MINUS = 1, DUP_PLUS = 2 };

struct RadioStateValues {
    // Frequencies: FreqText form "MMMM.kkk,hhh" in char[16] (freq_text.h).
    char CurFreqText[16] = "10.000,000";   // current frequency
    FreqHz CurFreqHz = 10000000;           // CurFreqText in Hz
    char LastFreqText[16] = "10.000,000";  // before the last change (SaveLastState)
    char DefFreqText[16] = "10.000,000";   // fallback of frequency normalisation
    char StepText[16] = ".025,000";        // software tuning step
    FreqHz StepHz = 25000;
    char DefStepText[16] = ".025,000";  // fallback of step normalisation
    char OffsetText[16] = ".600,000";   // frequency offset
    FreqHz OffsetHz = 600000;
    char DefOffsetText[16] = ".600,000";  // fallback of offset normalisation
    FreqHz FminHz = 0;                    // range of the selected radio
    FreqHz FmaxHz = 0;

    // Mode and filter (indices into ModeNames / FilterNames).
    int32_t CurMode = MODE_AM;
    char CurModeName[8] = "AM";
    char DefModeName[8] = "AM";  // name given for an unknown mode name
    int32_t LastMode = MODE_AM;
    int32_t CurFilter = FILTER_NORMAL;
    char CurFilterName[8] = "-";
    int32_t LastFilter = FILTER_NORMAL;

    // Levels 0..255 as the radio reports them.
    int32_t AfLevel = 0;
    int32_t RfLevel = 255;
    int32_t SqlLevel = 0;
    int32_t NrLevel = 72;
    int32_t NbLevel = 128;
    int32_t NbWidth = 128;
    int32_t PbtH = 128;
    int32_t PbtL = 128;
    int32_t TxPower = 0;
    int32_t CwSpeed = 0;

    // Squelch and S-meter readings.
    int32_t SqlOpen = 0;  // 1 open, 0 closed, SQL_UNKNOWN
    int32_t SMeterRaw = 0;
    char SMeterTextBuf[20] = "0";

    // RTTY settings: the raw byte of their 1A 05 frames.
    int32_t RttyMark = 2;
    int32_t RttyShift = 0;
    int32_t RttyKeying = 0;
    int32_t RttyNewLine = 0;
    int32_t TwinPeak = 0;

    // Switch states as last set.
    int32_t Ant = 0;
    int32_t VfoB = 0;
    int32_t MemMode = 0;
    int32_t NbOn = 0;
    int32_t NrOn = 0;
    int32_t AnfOn = 0;
    int32_t Att = 0;     // attenuator index
    int32_t Preamp = 0;  // 0..2
    int32_t Agc = 2;
    int32_t Dup = DUP_SIMPLEX;

    char MemName[100] = "";  // memory-channel name from a file line
};

extern RadioStateValues RadioState;

void ResetRadioState();

// The values under their own names.
inline auto& CurFreqText = RadioState.CurFreqText;
inline auto& CurFreqHz = RadioState.CurFreqHz;
inline auto& LastFreqText = RadioState.LastFreqText;
inline auto& DefFreqText = RadioState.DefFreqText;
inline auto& StepText = RadioState.StepText;
inline auto& StepHz = RadioState.StepHz;
inline auto& DefStepText = RadioState.DefStepText;
inline auto& OffsetText = RadioState.OffsetText;
inline auto& OffsetHz = RadioState.OffsetHz;
inline auto& DefOffsetText = RadioState.DefOffsetText;
inline auto& FminHz = RadioState.FminHz;
inline auto& FmaxHz = RadioState.FmaxHz;
inline auto& CurMode = RadioState.CurMode;
inline auto& CurModeName = RadioState.CurModeName;
inline auto& DefModeName = RadioState.DefModeName;
inline auto& LastMode = RadioState.LastMode;
inline auto& CurFilter = RadioState.CurFilter;
inline auto& CurFilterName = RadioState.CurFilterName;
inline auto& LastFilter = RadioState.LastFilter;
inline auto& AfLevel = RadioState.AfLevel;
inline auto& RfLevel = RadioState.RfLevel;
inline auto& SqlLevel = RadioState.SqlLevel;
inline auto& NrLevel = RadioState.NrLevel;
inline auto& NbLevel = RadioState.NbLevel;
inline auto& NbWidth = RadioState.NbWidth;
inline auto& PbtH = RadioState.PbtH;
inline auto& PbtL = RadioState.PbtL;
inline auto& TxPower = RadioState.TxPower;
inline auto& CwSpeed = RadioState.CwSpeed;
inline auto& SqlOpen = RadioState.SqlOpen;
inline auto& SMeterRaw = RadioState.SMeterRaw;
inline auto& SMeterTextBuf = RadioState.SMeterTextBuf;
inline auto& RttyMark = RadioState.RttyMark;
inline auto& RttyShift = RadioState.RttyShift;
inline auto& RttyKeying = RadioState.RttyKeying;
inline auto& RttyNewLine = RadioState.RttyNewLine;
inline auto& TwinPeak = RadioState.TwinPeak;
inline auto& Ant = RadioState.Ant;
inline auto& VfoB = RadioState.VfoB;
inline auto& MemMode = RadioState.MemMode;
inline auto& NbOn = RadioState.NbOn;
inline auto& NrOn = RadioState.NrOn;
inline auto& AnfOn = RadioState.AnfOn;
inline auto& Att = RadioState.Att;
inline auto& Preamp = RadioState.Preamp;
inline auto& Agc = RadioState.Agc;
inline auto& Dup = RadioState.Dup;
inline auto& MemName = RadioState.MemName;
