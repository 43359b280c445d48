// The data the whole scan shares: the scan parameters, the step table and
// the scan state, with the two ways to fill the table from text files
// (BuildScanSteps for a range or a frequency file, LoadScanLibrary for a
// stored scan) and the writer of scan libraries.
//
// The F-step, mode and filter of a scan are not copies: they are StepText /
// StepHz, CurMode / CurModeName and CurFilter / CurFilterName of RadioState.
#pragma once

#include <cstdint>
#include <string>

#include "radio_state.h"

// What StopMode tells the scan loop to do at a step.
enum StopModeValue : int32_t {
    STOP_ON_SQUELCH = 0,   // stop on an open squelch
    PAUSE_ON_SQUELCH = 1,  // pause M2Del on an open squelch
    PAUSE_ON_LEVEL = 2,    // pause M2Del on an S-meter reading above M3Lev
};

// What ScanKind says the step table was prepared from.
enum ScanKindValue : int32_t {
    SCAN_NONE = 0,     // nothing prepared
    SCAN_RANGE = 1,    // S&CAN: the range LoF..HiF
    SCAN_MSCAN = 2,    // M-SCAN: a frequency file
    SCAN_LIBRARY = 3,  // Load LIB: a scan library
};

// How a scan library was stored (its OpMode line).
enum OpModeValue : int32_t {
    OPMODE_RANGE = 1,  // a range: the range fields are shown, one mode for all steps
    OPMODE_MSCAN = 2,  // a frequency list: each step's own mode
};

// ---- scan parameters ----
extern char LoF[16];         // low end of the range, a FreqText
extern char HiF[16];         // high end of the range
extern char StepDelText[8];  // text of the Step-Delay edit
extern int32_t StepDel;      // ms waited after tuning a step
extern int32_t StopMode;     // a StopModeValue (the file's number; others stop and pause on nothing)
extern char M2DelText[8];
extern int32_t M2Del;  // ms of the pause of stop modes 1 and 2
extern char M3LevText[8];
extern int32_t M3Lev;   // raw S-meter threshold of stop mode 2 and the level rules
extern int32_t WrSpec;  // 1: read the S-meter at each step and draw the spectrum
extern int32_t LtSpec;  // 1: keep the highest level of each step
extern FreqHz LoFHz, HiFHz;
extern std::string MScanFile;  // last frequency file chosen for M-SCAN
extern std::string LibFile;    // last library chosen by Load LIB

// ---- step table ----
inline constexpr int kScanSteps = 300;     // entries of the table
inline constexpr int kLibrarySteps = 299;  // steps a library file holds
inline constexpr int kSkipMark = 7;        // StepMode of a step to skip (also CW-R)
extern char StepFreq[kScanSteps][13];      // FreqText of each step; empty when unused
extern int32_t StepMode[kScanSteps];       // mode index; 7 marks a step to skip
extern int32_t StepLevel[kScanSteps];      // spectrum level 0..255

// ---- scan state ----
extern int32_t ScanKind;  // a ScanKindValue
extern int32_t OpMode;    // an OpModeValue: the kind stored in the loaded library (the file's number)
extern int32_t CurStep;
extern int32_t StepCount;  // valid entries from index 0
extern int32_t ScanRunning;
extern int32_t StatusStarted, StatusStopped, StatusRestarted;
extern char StartStamp[32];
extern char StopStamp[32];
// Step lines of the last library read that held no frequency of the radio's
// range (not taken into the table).
extern int32_t LibStepsDropped;
// Step lines of the last library read whose mode field held no index of the
// mode table (0..9; an empty field is AM): not taken either.
extern int32_t LibModesDropped;

// Every value above back to its start value (tests).
void ResetScanData();

// The sources BuildScanSteps fills the table from.
enum StepSource : int {
    STEPS_FROM_RANGE = 0,  // LoF..HiF by StepText
    STEPS_FROM_FILE = 1,   // the lines of a frequency file
};

// Fills the table: from the range (1, or -1 when rejected), from the
// frequency file at path (1, or -2 when a line was dropped, no step was
// taken or the file cannot be opened; the steps taken stay). Any other
// kind stores nothing and gives 0.
int BuildScanSteps(int kind, const std::string& path);

// Reads a scan library: 1 when the file was opened, else 0 (nothing changed).
// Step texts are normalised; a step that is no frequency of the selected
// radio's range is left out and counted in LibStepsDropped, one whose mode
// is no mode index in LibModesDropped.
int LoadScanLibrary(const std::string& path);
// Writes the prepared scan as a library, replacing the file. 1 when written.
int SaveScanLibrary(const std::string& path);
