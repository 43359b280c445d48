/*
 * Keeps the live S-meter thresholds, overwrites them from a settings file one key at a time, and
 * can restore the start values.
 */
#include "smeter_table.h"

#include "common/ini_list.h"

namespace {
// A separate copy of the start values, so a reset still works after a load has changed
// SMeterTable.
constexpr int32_t kStartTable[15] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 210, 220, 230, 240, 250};
}

int32_t SMeterTable[15] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 210, 220, 230, 240, 250};

const char SMeterKeys[15][6]
    = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S9_10", "S9_20", "S9_30", "S9_40", "S9_50", "S9_60"};

int LoadSMeterTable(const char* path)
{
    if (path == nullptr || *path == '\0')
        return 0;
    CIniList ini;
    if (ini.Load(path) == 0)
        return 0;
    for (int i = 0; i < 15; ++i) {
        int value = SMeterTable[i];
        // An entry changes only when GetInt reports its key; otherwise the old entry stays.
        if (ini.GetInt(SMeterKeys[i], value))
            SMeterTable[i] = value;
    }
    return 1;
}

void ResetSMeterTable()
{
    for (int i = 0; i < 15; ++i)
        SMeterTable[i] = kStartTable[i];
}
