// Control ids of the radio configuration dialog (ICOM_SETTINGS_Dlg). Object
// names: "edit<id>" for the edit fields, "label<id>" for the labels,
// "radio<id>" for the radio buttons, "button1" for OK (IDOK).
#pragma once

enum IcomSettingsDlgCtl {
    // Edit fields.
    IDC_ICS_NAME = 1077,
    IDC_ICS_ADDRESS = 1078,
    IDC_ICS_FMIN = 1079,
    IDC_ICS_FMAX = 1080,
    IDC_ICS_SMCONV = 1081,
    IDC_ICS_FDEF = 1091,
    // Their labels.
    IDC_ICS_NAME_LABEL = 1070,
    IDC_ICS_ADDRESS_LABEL = 1071,
    IDC_ICS_DATA_LABEL = 1072,
    IDC_ICS_SMCONV_LABEL = 1074,
    IDC_ICS_FMIN_LABEL = 1075,
    IDC_ICS_FMAX_LABEL = 1076,
    IDC_ICS_FDEF_LABEL = 1092,
    IDC_ICS_SQL_LABEL = 1311,
    // Radio buttons: data length 4 / 5, squelch SW / HW, DSP / HW filters.
    IDC_ICS_DATA4 = 1082,
    IDC_ICS_DATA5 = 1083,
    IDC_ICS_SQL_SW = 1309,
    IDC_ICS_SQL_HW = 1310,
    IDC_ICS_DSP_FILTERS = 1266,
    IDC_ICS_HW_FILTERS = 1267,
    // Column labels of the filter codes.
    IDC_ICS_NORMAL_LABEL = 1099,
    IDC_ICS_NARROW_LABEL = 1100,
    IDC_ICS_WIDE_LABEL = 1101,
};

// The 18 filter-code edit fields in code order (row * 3 + column) and the
// labels of the six rows SSB, FM, FMW, AM, CW, RTTY.
inline constexpr int IcsFilterCodeIds[18]
    = {1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1186, 1187, 1188};
inline constexpr int IcsFilterRowLabelIds[6] = {1093, 1094, 1095, 1096, 1097, 1185};
