// Control ids of the extended COM settings dialog (COMEXTSETTINGSDlg). Each
// control's object name is its id in decimal (ControlName in dialogs.h).
#pragma once

namespace ComExtSettingsId {
enum : int {
    BuffersGroup = 1008,
    RxQueueLabel = 1004,
    RxQueue = 1006,
    TxQueueLabel = 1005,
    TxQueue = 1007,
    XonXoffGroup = 1009,
    XonLabel = 1014,
    Xon = 1016,
    XoffLabel = 1015,
    Xoff = 1017,
    TxOptionsGroup = 1010,
    CharDelayLabel = 1080,
    CharDelay = 1081,
    MsrGroup = 1035,
    MsrCharHLabel = 1036,
    MsrCharH = 1038,
    MsrCharLLabel = 1037,
    MsrCharL = 1039,
    TimeoutGroup = 1071,
    ReadMulLabel = 1092,
    ReadMul = 1094,
    ReadConLabel = 1093,
    ReadCon = 1095,
    WriteMulLabel = 1072,
    WriteMul = 1074,
    WriteConLabel = 1073,
    WriteCon = 1075,
    MessagesGroup = 1079,
    ShowErrors = 1040,
};
}  // namespace ComExtSettingsId
