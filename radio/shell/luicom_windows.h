// LuICOM's open windows, in one place: the flags that fence the main frame's
// commands, the pointers of the windows that are open, where their popups
// go, and the calls by which the main window opens and closes the remote
// control windows.
//
// The shell and the windows it opens (radio/remote) include this header; it
// includes none of them, and the shell reaches those windows only through
// the calls below, so radio/shell includes nothing of radio/remote.
#pragma once

#include <cstdint>

class QWidget;
class REMOTE_Dlg;
class RemDisp;
class RemWin;
class EXTENDED_Dlg;
class SCAN_Dlg;
class ScanDisp;
class ScanView;

// The fences of the main frame: 1 while the Remote dialog (set by the dialog
// at its start, cleared when it is gone) or the scan dialog is open.
extern int RemoteOpen;
extern int ScanDlgOpen;

// Screen position of the main window's client area, recorded just before the
// Remote or scan dialog is created; their popups open 2 pixels right of and
// below it.
extern int MainClientLeft;
extern int MainClientTop;

// The open remote windows; null while closed.
extern REMOTE_Dlg* TheRemoteDlg;      // the Remote dialog
extern RemDisp* TheRemDisp;           // its frequency display
extern RemWin* TheRemWin;             // the frequency list window
extern EXTENDED_Dlg* TheExtendedDlg;  // the Extended functions dialog

// Implemented by the remote windows (radio/remote/remote_dlg.cpp).
// Creates the Remote dialog owned by owner (TheRemoteDlg), which opens the
// port and its display, and shows it.
void OpenRemoteDialog(QWidget* owner);
// The main window closes: the frequency list window goes, and the display
// while the Remote dialog is open.
void CloseRemoteWindowsOnExit();
// The program ends on a signal: the Remote dialog closes as its E&XIT closes
// it (once its handlers have returned).
void ExitRemoteDialog();

// The open scan windows; null while closed.
extern SCAN_Dlg* TheScanDlg;   // the scan dialog
extern ScanDisp* TheScanDisp;  // its "DISPLAY" window
extern ScanView* TheScanView;  // the view inside it

// Implemented by the scan windows (radio/scan/scan_dlg.cpp).
// Creates the scan dialog owned by owner (TheScanDlg), which opens the port
// and its display, and shows it.
void OpenScanDialog(QWidget* owner);
// The main window closes: the scan display goes while the scan dialog is
// open.
void CloseScanWindowsOnExit();
// The program ends on a signal: a running scan stops as Stop stops it, and
// the scan dialog closes as its E&XIT closes it.
void ExitScanDialog();
