// The four radio records and the working form of the selected one
// (ActiveRadio). The radio configuration dialog is in
// radio/shell/icom_settings_dlg.h.
#pragma once

#include <cstdint>

// One radio on the bus. Field names are the LuICOM.INI keys (SQL-SH as
// SQL_SH). Frequency texts are kept as typed or read; their users normalise.
struct RadioRecord {
    char Radio[50];     // model name
    char Fdef[13];      // default frequency text
    char Fmin[13];      // lowest frequency text
    char Fmax[13];      // highest frequency text
    int32_t SQL_SH;     // squelch source: 0 CI-V 15 01, 1 RI line of the port
    char SMConv[20];    // S-meter conversion file name
    char IB_Adr[4];     // CI-V address as hex text (at most 2 digits)
    int32_t IB_Data;    // frequency data length, 4 or 5
    int32_t IB_DSP_Fi;  // 1 DSP filters (02/03/01), 0 hardware codes
    char Fi[18][3];     // hardware filter codes (hex text, "" = none), row x 3 + column
    char RE_F[13];      // Remote dialog: frequency at last close
    int32_t RE_M;       // mode index (RadioMode, radio_state.h)
    int32_t RE_FI;      // filter index (RadioFilter)
    char RE_Fstep[13];  // software tuning step
    char RE_Foffs[13];  // offset
    char SC_LoF[13];    // scan parameters
    char SC_HiF[13];
    char SC_Fstep[13];
    int32_t SC_M;
    int32_t SC_FI;
    int32_t SC_StepDel;
    int32_t SC_StopMode;
    int32_t SC_M2Del;
    int32_t SC_M3Lev;
    int32_t SC_WrSpec;
    int32_t SC_LtSpec;
};

// Filter-code rows and columns: code index = row * 3 + column.
enum FilterRow { FI_ROW_SSB = 0, FI_ROW_FM, FI_ROW_FMW, FI_ROW_AM, FI_ROW_CW, FI_ROW_RTTY };
// Key suffixes of the 18 codes ("Fi_SSB", "Fi_SSB_N", ... "Fi_RTTY_W").
extern const char FilterCodeKeys[18][10];

extern RadioRecord RadioTable[4];
extern const RadioRecord RadioPresets[4];  // the built-in contents
void ResetRadioTable();                    // RadioTable = RadioPresets (tests)

// The selected record, 0..3, -1 none selected (0 at start). Saved in
// LuICOM.INI as "RadioSelection" (icom_settings.h).
extern int32_t RadioSelection;

// ActiveRadio: written only by ActivateRadio.
extern int32_t CivAddress;  // hex text "70" gives 112
extern int32_t DataLen;     // 4 or 5
extern int32_t DspFilters;
extern int32_t FilterCodes[18];  // -1 for an empty code
// Fills ActiveRadio from RadioTable[RadioSelection]; nothing when
// RadioSelection is not 0..3. A filter code that does not begin with a
// hexadecimal digit is no code (-1), as an empty one.
void ActivateRadio();

// Whether a byte value may stand as a CI-V address or a filter code: FD ends
// a frame and FE FE begins one, so neither may stand inside a frame.
bool CivByteAllowed(int value);

// The byte that the text of a CI-V address or a filter code stands for,
// blanks around it dropped: 00..FF when the text is nothing but
// hexadecimal digits of a value up to FF (leading zeros are no part of the
// value: "0070" is 70). CIV_TEXT_ABOVE_FF for such a text of a larger
// value, CIV_TEXT_NOT_HEX for any other text ("", "-", "Narrow", "1;").
// FD and FE come as they are (CivByteAllowed).
enum : int { CIV_TEXT_NOT_HEX = -1, CIV_TEXT_ABOVE_FF = -2 };
int CivByteOfText(const char* text);
