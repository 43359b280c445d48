// S-meter thresholds and the S-meter conversion file (*.SMC).
#pragma once

#include <cstdint>

// Raw thresholds of S1..S9, S9+10dB..S9+60dB; start values 20, 40, ... 200,
// 210, ... 250.
extern int32_t SMeterTable[15];
// Keys of the file in table order: S1 .. S9, S9_10 .. S9_60.
extern const char SMeterKeys[15][6];

// Reads the 15 keys into SMeterTable (absent keys keep their entries).
// 1 if the file was opened, else 0 (nothing changed).
int LoadSMeterTable(const char* path);
void ResetSMeterTable();  // start values (tests)
