// Control ids of the COM warning dialog (COMWARNINGDlg), shown when a
// received line grows too long. Each control's object name is its id in
// decimal (ControlName in dialogs.h).
#pragma once

namespace ComWarningId {
enum : int {
    WarningText = 1030,
    Discard = 1031,  // the first of the choice radio group
    Insert = 1032,
    LimitLabel = 1034,
    Limit = 1033,
};
}  // namespace ComWarningId
