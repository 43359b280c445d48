// Message box, message pump, busy delay and small utilities.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QString;
class QWidget;

enum MsgBoxResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The look of a message box. The values are those callers and hooks have
// always passed; any other value gives a plain box with OK.
enum MsgBoxKind {
    BOX_PLAIN = 1,           // no icon, OK (about, help and key-list texts)
    BOX_INFO = 2,            // information icon, OK (notices)
    BOX_ERROR = 3,           // error icon, OK
    BOX_INFO_OKCANCEL = 4,   // information icon, OK and Cancel
    BOX_QUESTION_YESNO = 5,  // question icon, Yes and No
};

// kind: a MsgBoxKind (taken as int, so any value is allowed). Owned by the
// main window.
// The box itself comes from the UI library (lucommon, msg_box.cpp); without
// it, and while the program ends on a signal (platform/end_signals.h), the
// text goes to standard error and the answer is OK (Cancel, No).
int MsgBox(const char* caption, const char* text, int kind);
// MsgBox's box for news that comes by itself while the user may be typing
// for something else (a device lost while keys are typed for it): no typed
// key answers it, so it stays until it has been read. Its buttons are no
// default, take no keyboard focus and have no mnemonic; Esc, a click or the
// frame's close box close it. Test hooks get the kind as given.
int MsgBoxUnbidden(const char* caption, const char* text, int kind);
// Or'ed into the kind the real box (SetMsgBoxImpl) gets from MsgBoxUnbidden.
constexpr int BOX_UNBIDDEN = 0x100;
// The window that owns message boxes (null: none; boxes then belong to the
// active window, if any). Cleared by itself when the window goes. Defined
// in the UI library.
void SetMainWindow(QWidget* window);
// The window set by SetMainWindow, or null.
QWidget* MainWindow();

// Tests: answer message boxes without showing them. The hook receives
// caption, text and kind and returns the button pressed.
using MsgBoxHook = std::function<int(const std::string& caption, const std::string& text, int kind)>;
void SetMsgBoxHook(MsgBoxHook hook);  // empty restores real boxes
// The real boxes: installed by the UI library at program start.
void SetMsgBoxImpl(MsgBoxHook impl);

// Processes every pending event, then returns.
void PumpMessages();
// Waits at least ms milliseconds while processing events; between events
// the thread sleeps in the event loop. DelayMs(0) returns at once without
// processing anything. Waits nest: a handler run inside one may wait too.
void DelayMs(uint32_t ms);
// The same wait as a busy loop that pumps without sleeping (for comparison).
void DelayMsBusy(uint32_t ms);

// The text editor on the file; where none can be started, or where it ends
// with an error within its first seconds (no display), the program's own
// text window (below); result unused.
int RunNotepad(const char* file);
// The window that shows a text file itself, read-only: installed by the UI
// library; returns false when the file cannot be read.
using TextViewerImpl = std::function<bool(const std::string& path)>;
void SetTextViewerImpl(TextViewerImpl impl);
// A program's help or information text: the name in the start directory
// (the settings directory) when a file of that name is there, else in the
// program's own folder, where the build puts it beside the program.
std::string HelpFilePath(const char* name);
int FileCanOpen(const char* path);  // 1 readable file, else 0
int CStringToInt(const QString& text);
int CStringToInt(const char* text);
