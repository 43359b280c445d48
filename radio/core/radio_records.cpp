/*
 * Holds the built-in records of four radios, the editable table copied from them, and the working
 * values of the selected record. ActivateRadio reads RadioTable[RadioSelection] into CivAddress,
 * DataLen, DspFilters and FilterCodes, so the working values change only when it runs again after
 * the selection or a record changes. CivByteOfText turns the text of an address or filter code
 * into one byte value, or a negative code when it is none.
 */
#include "radio_records.h"

#include <cctype>
#include <string>
#include <string_view>

#include "freq_text.h"

// Same order as Fi, entry row * 3 + column: index 4 is Fi_FM_N (row 1, column 1) and 15 is Fi_RTTY
// (row 5, column 0); the longest key has 9 characters and its terminator, which is why each entry
// has 10 bytes.
const char FilterCodeKeys[18][10]
    = {"Fi_SSB", "Fi_SSB_N", "Fi_SSB_W", "Fi_FM", "Fi_FM_N", "Fi_FM_W", "Fi_FMW",  "Fi_FMW_N",  "Fi_FMW_W",
       "Fi_AM",  "Fi_AM_N",  "Fi_AM_W",  "Fi_CW", "Fi_CW_N", "Fi_CW_W", "Fi_RTTY", "Fi_RTTY_N", "Fi_RTTY_W"};

// Fi: the codes (normal, N, W) of SSB, FM, FMW, AM, CW and RTTY in turn.
const RadioRecord RadioPresets[4] = {
    {
        .Radio = "IC-7000 HF-UHF",
        .Fdef = "145.350,000",
        .Fmin = ".030,000",
        .Fmax = "440.000,000",
        .SQL_SH = 0,
        .SMConv = "SMC_IC7000.SMC",
        .IB_Adr = "70",
        .IB_Data = 5,
        .IB_DSP_Fi = 1,
        .Fi = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        .RE_F = "145.350,000",
        .RE_M = MODE_FM,
        .RE_FI = FILTER_NORMAL,
        .RE_Fstep = ".025,000",
        .RE_Foffs = ".600,000",
        .SC_LoF = "145.000,000",
        .SC_HiF = "145.975,000",
        .SC_Fstep = ".025,000",
        .SC_M = MODE_FM,
        .SC_FI = FILTER_NORMAL,
        .SC_StepDel = 50,
        .SC_StopMode = 2,
        .SC_M2Del = 1000,
        .SC_M3Lev = 100,
        .SC_WrSpec = 1,
        .SC_LtSpec = 1,
    },
    {
        .Radio = "IC-746 HF-VHF",
        .Fdef = "145.350,000",
        .Fmin = ".030,000",
        .Fmax = "174.000,000",
        .SQL_SH = 1,
        .SMConv = "SMC_IC746.SMC",
        .IB_Adr = "56",
        .IB_Data = 5,
        .IB_DSP_Fi = 0,
        .Fi = {"1", "2", "", "1", "2", "", "", "", "", "1", "2", "", "1", "2", "", "1", "2", ""},
        .RE_F = "145.350,000",
        .RE_M = MODE_FM,
        .RE_FI = FILTER_NORMAL,
        .RE_Fstep = ".025,000",
        .RE_Foffs = ".600,000",
        .SC_LoF = "",
        .SC_HiF = "",
        .SC_Fstep = ".001,000",
        .SC_M = MODE_AM,
        .SC_FI = FILTER_NORMAL,
        .SC_StepDel = 50,
        .SC_StopMode = 2,
        .SC_M2Del = 1000,
        .SC_M3Lev = 100,
        .SC_WrSpec = 1,
        .SC_LtSpec = 1,
    },
    {
        .Radio = "IC-706 HF-UHF",
        .Fdef = "145.350,000",
        .Fmin = ".030,000",
        .Fmax = "470.000,000",
        .SQL_SH = 0,
        .SMConv = "SMC_IC706.SMC",
        .IB_Adr = "58",
        .IB_Data = 5,
        .IB_DSP_Fi = 0,
        .Fi = {"1", "2", "", "1", "2", "", "", "", "", "1", "2", "", "2", "3", "1", "2", "3", "1"},
        .RE_F = "145.350,000",
        .RE_M = MODE_FM,
        .RE_FI = FILTER_NORMAL,
        .RE_Fstep = ".025,000",
        .RE_Foffs = ".600,000",
        .SC_LoF = "",
        .SC_HiF = "",
        .SC_Fstep = ".001,000",
        .SC_M = MODE_AM,
        .SC_FI = FILTER_NORMAL,
        .SC_StepDel = 50,
        .SC_StopMode = 2,
        .SC_M2Del = 1000,
        .SC_M3Lev = 100,
        .SC_WrSpec = 1,
        .SC_LtSpec = 1,
    },
    {
        .Radio = "",
        .Fdef = "",
        .Fmin = "",
        .Fmax = "",
        .SQL_SH = 1,
        .SMConv = "",
        .IB_Adr = "",
        .IB_Data = 5,
        .IB_DSP_Fi = 0,
        .Fi = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        .RE_F = "",
        .RE_M = MODE_FM,
        .RE_FI = FILTER_NORMAL,
        .RE_Fstep = "",
        .RE_Foffs = "",
        .SC_LoF = "",
        .SC_HiF = "",
        .SC_Fstep = ".001,000",
        .SC_M = MODE_AM,
        .SC_FI = FILTER_NORMAL,
        .SC_StepDel = 50,
        .SC_StopMode = 2,
        .SC_M2Del = 1000,
        .SC_M3Lev = 100,
        .SC_WrSpec = 1,
        .SC_LtSpec = 1,
    },
};

// Starts as a copy of the presets; edits land here, and ResetRadioTable copies all four presets
// back over them.
RadioRecord RadioTable[4] = {RadioPresets[0], RadioPresets[1], RadioPresets[2], RadioPresets[3]};

void ResetRadioTable()
{
    for (int i = 0; i < 4; ++i)
        RadioTable[i] = RadioPresets[i];
}

// ActivateRadio ignores any value outside 0..3, so -1 leaves the last working values in place.
int32_t RadioSelection = 0;

int32_t CivAddress = 0;
int32_t DataLen = 5;
int32_t DspFilters = 0;
// -1 in every slot until ActivateRadio fills them from a record with hardware codes.
int32_t FilterCodes[18] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void ActivateRadio()
{
    // No selection (-1) or any other value out of range changes nothing.
    if (RadioSelection < 0 || RadioSelection > 3)
        return;
    const RadioRecord& r = RadioTable[RadioSelection];
    CivAddress = HexTextToInt(r.IB_Adr);
    DataLen = r.IB_Data;
    DspFilters = r.IB_DSP_Fi;
    // With DSP filters the hardware codes are not read, so FilterCodes keeps what an earlier
    // activation left there.
    if (DspFilters == 0) {
        for (int i = 0; i < 18; ++i)
            FilterCodes[i] = std::isxdigit(static_cast<unsigned char>(r.Fi[i][0])) ? HexTextToInt(r.Fi[i]) : -1;
    }
}

bool CivByteAllowed(int value) { return value != 0xFD && value != 0xFE; }

// Trims blanks, rejects any character that is not a hex digit, drops leading zeros and allows at
// most two digits after them: " 0070 " trims to "0070", drops to "70", and HexTextToInt gives 112.
int CivByteOfText(const char* text)
{
    const std::string_view blanks = " ";
    std::string_view t = text != nullptr ? text : "";
    const size_t first = t.find_first_not_of(blanks);
    // Null, empty or all-blank text is no hex text.
    if (first == std::string_view::npos)
        return CIV_TEXT_NOT_HEX;
    // find_last_not_of cannot be npos here, since a non-blank was found at first.
    t = t.substr(first, t.find_last_not_of(blanks) - first + 1);
    if (t.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos)
        return CIV_TEXT_NOT_HEX;
    const size_t lead = t.find_first_not_of('0');
    // Nothing but zeros, such as "000", is the value 0 rather than an empty digit string.
    if (lead == std::string_view::npos)
        return 0;
    t = t.substr(lead);
    // Three or more digits after the leading zeros, such as "100", stand for more than FF.
    if (t.size() > 2)
        return CIV_TEXT_ABOVE_FF;
    // The copy gives HexTextToInt the terminated text that the view does not have.
    const std::string digits(t);
    return HexTextToInt(digits.c_str());
}
