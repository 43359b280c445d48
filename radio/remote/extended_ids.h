// Control ids of the Extended functions dialog. Each bar's and button's
// object name is "ctl<id>"; EXTENDED_Dlg::Bar(id) and Button(id) find them.
#pragma once

namespace ExtendedCtl {

enum Id : int {
    Exit = 1,  // "E&XIT"

    // Switch and command buttons.
    Ant = 1161,      // "A&NT"
    Preamp = 1162,   // "P.AM&P [F3]"
    Att = 1163,      // "AT&T [F2]"
    Agc = 1164,      // "AG&C"
    Anf = 1165,      // "AN&F [F4]"
    Nb = 1166,       // "NB [F5]"
    Nr = 1167,       // "NR [F6]"
    Neutral = 1181,  // "Set ALL to neutral [F10]"
    SimDup = 1194,   // "SIM/&DUP"
    AskAll = 1273,   // "Ask ALL [F9]"
    Rtty = 1276,     // "RTT&Y [F8]"

    // Level bars.
    AfBar = 1169,       // "[&0] AF"
    RfBar = 1170,       // "[&1] RF"
    SqlBar = 1176,      // "[&2] SQL"
    PbtHBar = 1177,     // "[&8] PBT-H"
    PbtLBar = 1178,     // "[&9] PBT-L"
    NrLevelBar = 1179,  // "[&7] NR-Level"
    TxPowerBar = 1270,  // "[&3] TX-PWR"
    CwSpeedBar = 1271,  // "[&4] CW-SPEED"
    NbLevelBar = 1275,  // "[&5] NB-Level"
    NbWidthBar = 1277,  // "[&6] NB-Width"
};

}  // namespace ExtendedCtl
