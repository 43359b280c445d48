// Control ids of the small dialogs (small_dialogs.h). A control's object
// name is "ctl<id>"; OK and Cancel are IDOK and IDCANCEL. The buttons of a
// radio group have consecutive ids, the first one for index 0.
#pragma once

// "F-STEP (RADIO)": the list of tuning steps.
enum FStepRadioDlgCtl { IDC_FSTEP_RADIO_LIST = 1160 };

// "MODE/FILTER": the mode buttons in mode-index order, the filter buttons
// normal, narrow, wide.
enum ModeFilterDlgCtl {
    IDC_MODE_USB = 1145,
    IDC_MODE_LSB = 1146,
    IDC_MODE_FM = 1147,
    IDC_MODE_FMW = 1148,
    IDC_MODE_AM = 1149,
    IDC_MODE_CW = 1150,
    IDC_MODE_FSK = 1151,
    IDC_FILTER_NORMAL = 1154,
    IDC_FILTER_NARROW = 1155,
    IDC_FILTER_WIDE = 1156,
};

// "RTTY-Modes": the first button of each group.
enum RttyDlgCtl {
    IDC_RTTY_MARK = 1284,       // 1275, 1615, 2125
    IDC_RTTY_SHIFT = 1287,      // 170, 200, 425
    IDC_RTTY_TWIN_PEAK = 1290,  // off, on
    IDC_RTTY_KEYING = 1292,     // normal, reverse
    IDC_RTTY_NEW_LINE = 1294,   // CR,LF,CR+LF / CR+LF
};

// "Radio Memories": banks 1..5.
enum MemBankDlgCtl { IDC_MEMBANK_FIRST = 1298 };

// The memory command: 08, then 1A 00.
enum MemCmdDlgCtl { IDC_MEMCMD_FIRST = 1306 };

// "ICOM (CI-V Bus) - Options".
enum IcomOptionsDlgCtl {
    IDC_OPT_SMETER_NUMBERS = 1322,
    IDC_OPT_SMETER_SVALUES = 1323,
    IDC_OPT_READ_ON_COMMAND = 1324,
    IDC_OPT_READ_IN_INTERVALS = 1325,
    IDC_OPT_CONFIRMATION = 1327,
    IDC_OPT_DELAY = 1329,
};

// "F-STEP (SW)" and "F-OFFSET": the text with its presets.
enum FStepSwDlgCtl { IDC_FSTEP_SW_COMBO = 1157 };
enum FOffsetDlgCtl { IDC_FOFFSET_COMBO = 1142 };

// "RADIO MEMORIES": the range to clear.
enum MemClearDlgCtl { IDC_MEMCLEAR_FROM = 1192, IDC_MEMCLEAR_TO = 1193 };

// "RESUME-MODE": the three stop modes and the two values.
enum ResumeDlgCtl {
    IDC_RESUME_MODE1 = 1242,
    IDC_RESUME_MODE2 = 1243,
    IDC_RESUME_MODE3 = 1244,
    IDC_RESUME_M2DEL = 1247,
    IDC_RESUME_M3LEV = 1249,
};
