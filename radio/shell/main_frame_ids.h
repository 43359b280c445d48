// Command ids of LuICOM's main window: its menu commands and accelerators.
// A command's action has the object name "cmd<id>"; CMainFrame::Action finds
// it by its id.
#pragma once

enum MainFrameCmd {
    IDM_ABOUT = 40003,          // "&About"
    IDM_TEST_BEEP = 40005,      // CTRL+SHIFT+T
    IDM_REMOTE = 40006,         // "R&emote [F2]"
    IDM_EXIT = 40008,           // "E&xit"
    IDM_SELECT_RADIO1 = 40009,  // CTRL+1 .. CTRL+4: 40009 .. 40012
    IDM_SELECT_RADIO2 = 40010,
    IDM_SELECT_RADIO3 = 40011,
    IDM_SELECT_RADIO4 = 40012,
    IDM_CONFIG_RADIO1 = 40013,  // ALT+1 .. ALT+4: 40013 .. 40016
    IDM_CONFIG_RADIO2 = 40014,
    IDM_CONFIG_RADIO3 = 40015,
    IDM_CONFIG_RADIO4 = 40016,
    IDM_INFO_F4 = 40025,  // "&Info\tF4": the summary redrawn
    IDM_MEMORIES_FROM_FILE = 40030,
    IDM_MEMORIES_CLEAR = 40031,
    IDM_COM_CHECK_PORTS = 40032,  // F8
    IDM_COM_CLEAR_RX = 40033,     // "COM: Clear RX-&Buffer"
    IDM_COM_SETTINGS = 40038,     // F9
    IDM_SCAN = 40054,             // "&Scan [F3]"
    IDM_INFO = 40062,             // "&Info\tF1"
    IDM_ICOM_OPTIONS = 40064,     // CTRL+I
};
