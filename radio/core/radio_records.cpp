#include "radio_records.h"

#include "freq_text.h"
#include "icom_settings.h"

const char FilterCodeKeys[18][10]
    = {"Fi_SSB", "Fi_SSB_N", "Fi_SSB_W", "Fi_FM", "Fi_FM_N", "Fi_FM_W", "Fi_FMW",  "Fi_FMW_N",  "Fi_FMW_W",
       "Fi_AM",  "Fi_AM_N",  "Fi_AM_W",  "Fi_CW", "Fi_CW_N", "Fi_CW_W", "Fi_RTTY", "Fi_RTTY_N", "Fi_RTTY_W"};

const RadioRecord RadioPresets[4] = {
    {"IC-7000 HF-UHF",
     "145.350,000",
     ".030,000",
     "440.000,000",
     0,
     "SMC_IC7000.SMC",
     "70",
     5,
     1,
     {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
     "145.350,000",
     2,
     0,
     ".025,000",
     ".600,000",
     "145.000,000",
     "145.975,000",
     ".025,000",
     2,
     0,
     50,
     2,
     1000,
     100,
     1,
     1},
    {"IC-746 HF-VHF",
     "145.350,000",
     ".030,000",
     "174.000,000",
     1,
     "SMC_IC746.SMC",
     "56",
     5,
     0,
     {"1", "2", "", "1", "2", "", "", "", "", "1", "2", "", "1", "2", "", "1", "2", ""},
     "145.350,000",
     2,
     0,
     ".025,000",
     ".600,000",
     "",
     "",
     ".001,000",
     4,
     0,
     50,
     2,
     1000,
     100,
     1,
     1},
    {"IC-706 HF-UHF",
     "145.350,000",
     ".030,000",
     "470.000,000",
     0,
     "SMC_IC706.SMC",
     "58",
     5,
     0,
     {"1", "2", "", "1", "2", "", "", "", "", "1", "2", "", "2", "3", "1", "2", "3", "1"},
     "145.350,000",
     2,
     0,
     ".025,000",
     ".600,000",
     "",
     "",
     ".001,000",
     4,
     0,
     50,
     2,
     1000,
     100,
     1,
     1},
    {"", "", "",         "",  1,
     "", "", 5,          0,   {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
     "", 2,  0,          "",  "",
     "", "", ".001,000", 4,   0,
     50, 2,  1000,       100, 1,
     1},
};

RadioRecord RadioTable[4] = {RadioPresets[0], RadioPresets[1], RadioPresets[2], RadioPresets[3]};

void ResetRadioTable()
{
    for (int i = 0; i < 4; ++i)
        RadioTable[i] = RadioPresets[i];
}

int32_t CivAddress = 0;
int32_t DataLen = 5;
int32_t DspFilters = 0;
int32_t FilterCodes[18] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void ActivateRadio()
{
    if (RadioSelection < 0 || RadioSelection > 3)
        return;
    const RadioRecord& r = RadioTable[RadioSelection];
    CivAddress = HexTextToInt(r.IB_Adr);
    DataLen = r.IB_Data;
    DspFilters = r.IB_DSP_Fi;
    if (DspFilters == 0) {
        for (int i = 0; i < 18; ++i)
            FilterCodes[i] = r.Fi[i][0] == '\0' ? -1 : HexTextToInt(r.Fi[i]);
    }
}
