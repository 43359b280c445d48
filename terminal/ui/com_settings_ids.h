// Control ids of the COM settings dialog (COMSETTINGSDlg). Each control's
// object name is its id in decimal (ControlName in dialogs.h).
#pragma once

namespace ComSettingsId {
enum : int {
    PortLabel = 1105,
    Port = 1124,
    BaudLabel = 1109,
    Baud = 1125,
    DataLabel = 1106,
    Data = 1126,
    StopBitsLabel = 1107,
    StopBits = 1127,
    ParityLabel = 1116,
    Parity = 1128,
    HandshakeLabel = 1108,
    Handshake = 1129,
    PollLabel = 1110,
    PollContinuous = 1089,  // the first of the poll-mode radio group
    PollInterval = 1090,
    IntervalMs = 1102,
    Extended = 1001,
};
}  // namespace ComSettingsId
