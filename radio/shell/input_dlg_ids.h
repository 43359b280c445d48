// Control ids of the input dialog (INPUTDlg). A control's object name is
// "ctl<id>"; OK and Cancel are IDOK and IDCANCEL (lu_dialog.h).
#pragma once

enum InputDlgCtl {
    IDC_INPUT_EDIT = 1000,   // the text
    IDC_INPUT_TEXT1 = 1001,  // first prompt line
    IDC_INPUT_TEXT2 = 1002,  // second prompt line
};
