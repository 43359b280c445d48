// LuTerm's user-interface globals: the user messages between the frame and
// the two views, the counters, the capture file, the fonts and brushes the
// views paint with.
#pragma once

#include <QBrush>
#include <QEvent>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/stdio_file.h"
#include "terminal/core/rx_decoder.h"  // RxCount

class CRxView;
class CTxView;
class QObject;

// User messages, without data. Each is a QEvent of type UM_BASE + n,
// posted (queued) or sent (handled at once) to TheRxView / TheTxView.
constexpr int UM_BASE = QEvent::User;
enum TermUserMessage {
    UM_STATUS_REDRAW = UM_BASE + 1,
    UM_MSR_CHANGED = UM_BASE + 2,
    UM_RX_DATA = UM_BASE + 3,
    UM_COUNTERS_REDRAW = UM_BASE + 4,
    UM_POLL_TIMER_START = UM_BASE + 5,
    UM_POLL_TIMER_STOP = UM_BASE + 6,
    UM_RX_CLEAR = UM_BASE + 7,
    UM_TX_CLEAR = UM_BASE + 8,
};
void PostUserMessage(QObject* target, int msg);  // queued; a null target does nothing
void SendUserMessage(QObject* target, int msg);  // handled before it returns

extern CRxView* TheRxView;
extern CTxView* TheTxView;
// The receive view as the receiver of its user messages (null while there
// is none), and whether its last pass left input at the port; for callers
// that do not know the view's class.
QObject* RxViewTarget();
bool RxInputLeft();

extern std::string StartDir;          // current directory at the end of start-up
extern std::string CmdLineScript;     // raw command line, kept for the script runner
extern int32_t StartupScriptPending;  // the transmit view's first paint runs CmdLineScript
// The binary capture file "RXREC" of display mode 5: every byte as received.
extern StdioFile RxRecFile;
extern int32_t RxRecOpen;  // 1 while RxRecFile records
extern int32_t TxCount;    // bytes sent since the last reset

extern uint32_t PollTimerId;  // 1 while the receive view's poll timer runs, else 0
extern int32_t PollBusy;      // the poll timer skips its tick while set

extern QFont RxFont;           // receive view, height RX_Font
extern QFont TxFont;           // history and input line
extern QFont TxStatusFont;     // status, modem and counter rows
extern QBrush StatusBrush;     // silver
extern QBrush SeparatorBrush;  // black
extern QBrush InputBrush;      // white

// The terminal's font: a fixed-pitch face of the given pixel height; a
// height outside 1 .. kMaxFontHeight (a hand-edited LUTERM.INI) gives 12.
inline constexpr int kMaxFontHeight = 100;
QFont MakeTermFont(int height);

// Received bytes are shown with the glyphs of code page 437 (a byte 0 as a
// blank, 0x01 a smiley, 0x0A an inverse circle ...).
QChar Cp437Glyph(uint8_t byte);
QString Cp437ToQString(std::string_view bytes);

// The refusal of commands that need a closed port.
inline constexpr const char* kRefusedWhileOpen = "Function NOT possible with COM opened";
