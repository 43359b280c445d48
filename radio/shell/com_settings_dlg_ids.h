// Control ids of LuICOM's COM settings dialog (COMSETTINGSDlg). A control's
// object name is "ctl<id>"; OK and Cancel are IDOK and IDCANCEL.
#pragma once

enum ComSettingsDlgCtl {
    // The six drop-downs, in the dialog's order, and their labels.
    IDC_COM_PORT = 1124,
    IDC_COM_BAUD = 1125,
    IDC_COM_DATA = 1126,
    IDC_COM_STOP = 1127,
    IDC_COM_PARITY = 1128,
    IDC_COM_HANDSHAKE = 1129,
    IDC_COM_PORT_LABEL = 1105,
    IDC_COM_BAUD_LABEL = 1109,
    IDC_COM_DATA_LABEL = 1106,
    IDC_COM_STOP_LABEL = 1107,
    IDC_COM_PARITY_LABEL = 1116,
    IDC_COM_HANDSHAKE_LABEL = 1108,
    // The polling rate: its label, the two buttons and the interval in ms.
    IDC_COM_POLL_LABEL = 1110,
    IDC_COM_POLL_CONTINUOUS = 1089,
    IDC_COM_POLL_INTERVAL = 1090,
    IDC_COM_POLL_INTERVAL_EDIT = 1102,
};
