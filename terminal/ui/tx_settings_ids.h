// Control ids of the TX settings dialog (TXSETTINGSDlg). Each control's
// object name is its id in decimal (ControlName in dialogs.h).
#pragma once

namespace TxSettingsId {
enum : int {
    KeyboardGroup = 1082,
    LineMode = 1084,  // the first of the keyboard-mode radio group
    KeyMode = 1085,
    LineOptionsGroup = 1076,
    SendCR = 1077,
    SendLF = 1078,
};
}  // namespace TxSettingsId
