// Control ids of the one-line input dialog (INPUTDlg). Each control's
// object name is its id in decimal (ControlName in dialogs.h).
#pragma once

namespace InputDlgId {
enum : int {
    Text1 = 1001,
    Text2 = 1002,
    Input = 1000,
};
}  // namespace InputDlgId
