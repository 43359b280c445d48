// LuICOM.INI: the radio controller's settings and the four radio records.
#pragma once

#include <cstdint>
#include <string>

#include "radio_records.h"

// First part of the file, in written order, with their defaults; the
// RadioSelection key, after WinH, is the record selection of radio_records.h.
extern int32_t WinX;               // 0
extern int32_t WinY;               // 0
extern int32_t WinW;               // 620
extern int32_t WinH;               // 520
extern int32_t COM_PORT;           // 1 (COM2); 0..19
extern int32_t COM_BAUD;           // 8 (19200); 0..11
extern int32_t COM_DATA;           // 4 (8 bits); 0..4
extern int32_t COM_PARI;           // 4 (NO); 0..4
extern int32_t COM_STOP;           // 0 (1 stop bit); 0..2
extern int32_t COM_PROT;           // 3 (NO); 0..3
extern int32_t COM_Poll_Mode;      // 1 (interval timer); 0 idle polling: PollMode
extern int32_t COM_Poll_Interval;  // 10 ms; 1..1000
extern int32_t Radio_TUNE_PWR;     // 27; key "Radio_TUNE-PWR"; 0..255
extern int32_t SQLSM_Cont;         // 0; 0..1: SqlSMeterRead
extern int32_t CmdDel;             // 20 ms; 0..1000

// Options not saved (back to these at every start).
extern int32_t ConfirmationOn;  // 0
extern int32_t SMeterMode;      // 1 = S-values: SMeterShow

// COM_Poll_Mode: how the frames a radio sends on its own are read (in
// continuous mode at every idle moment, in interval mode by the Remote
// dialog's timer every COM_Poll_Interval ms).
enum PollMode : int32_t { POLL_CONTINUOUS = 0, POLL_INTERVAL = 1 };
// SQLSM_Cont: the Remote dialog reads squelch and S-meter on command, or
// also in intervals.
enum SqlSMeterRead : int32_t { SQLSM_ON_COMMAND = 0, SQLSM_IN_INTERVALS = 1 };
// SMeterMode: the S-meter reading as a number or as an S-value.
enum SMeterShow : int32_t { SMETER_NUMBERS = 0, SMETER_S_VALUES = 1 };

// Settings file path: path if given, else "LuICOM.INI" in
// plat::SettingsDir() (the directory the program started in).
std::string IniFilePath(const char* path = nullptr);
// Reads the file into the settings and RadioTable. A missing file changes
// nothing; an absent key, an empty value or a value out of its range keeps
// the setting as it was. 1 if the file was read, else 0.
int LoadIniFile(const char* path = nullptr);
// Writes every setting and record (the file is replaced whole). 1 on success.
int SaveIniFile(const char* path = nullptr);

// Every setting above back to its default (tests).
void ResetIcomSettings();
