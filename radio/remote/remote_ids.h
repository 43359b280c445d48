// Control ids of the Remote dialog. Each button's object name is "ctl<id>"
// and REMOTE_Dlg::Button(id) finds it by its id.
#pragma once

namespace RemoteCtl {

enum Id : int {
    Exit = 1,             // "E&XIT"
    SetLast = 1118,       // "Set &Last [F6]"
    SetFStepSw = 1121,    // "Set F-Step (&SW)"
    SetFOffset = 1122,    // "Set F-&Offset"
    SetFreq = 1128,       // "Set &F [F4]"
    SetMode = 1129,       // "Set &Mode [F5]"
    Extended = 1130,      // "Extended [F9]"
    SwMemory = 1134,      // "SW-Memory [F7]"
    Log = 1135,           // "Log [F8]"
    SetFStepHw = 1136,    // "Set F-Step (&HW)"
    HowTo = 1137,         // "How to ..."
    AskFreqMode = 1138,   // "Ask F/Mode [F2]"
    SetVfoAB = 1262,      // "Set &VFO A/B"
    Tune = 1263,          // "&TUNE (LoPWR)"
    SetVfoMem = 1264,     // "Set VFO/M&EM"
    AskSMeterSql = 1304,  // "Ask S-M/SQL [F3]"
};

}  // namespace RemoteCtl
