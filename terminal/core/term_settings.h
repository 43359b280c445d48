// LuTerm's settings: one global per key of LUTERM.INI, named by its key,
// read and written directly by every part of the terminal.
#pragma once

#include <cstdint>
#include <string>

// The receive display modes: the values of RX_DispMode, as LUTERM.INI
// stores them and the RX settings dialog offers them.
enum RxDispMode : int32_t {
    RX_MODE_CHARS = 0,      // characters, a byte 0 shown as a blank
    RX_MODE_DEC_CELLS = 1,  // cells "A(065)": the character and its value in decimal
    RX_MODE_HEX_CELLS = 2,  // cells "A(41)": the character and its value in hexadecimal
    RX_MODE_LINES = 3,      // lines ended by CR or LF
    RX_MODE_COUNT = 4,      // counted only
    RX_MODE_CAPTURE = 5,    // counted and written to the capture file RXREC
};
inline constexpr int32_t kRxDispModes = 6;  // modes 0 .. kRxDispModes - 1

// [WINDOW POSITION]
extern int32_t WIN_X;       // 0    left edge of the main frame
extern int32_t WIN_Y;       // 0    top edge
extern int32_t WIN_W;       // 600  width
extern int32_t WIN_H;       // 450  height
extern int32_t WIN_SPLITY;  // 300  height of the receive pane

// [COM]  (indices into the tables of common/com_ports.h)
extern int32_t COM_X;     // 0    port index 0..19 (COM 1 .. COM 20)
extern int32_t COM_BAUD;  // 8    baud index 0..11 (8 = 19200)
extern int32_t COM_DATA;  // 4    data-bits index 0..4 (4 = 8 bits)
// The two keys below are crossed, and files written by the terminal rely on
// it: COM_PARI holds the STOP-BITS index, COM_STOP the PARITY index.
extern int32_t COM_PARI;       // 0    stop-bits index 0..2 (0 = 1 stop bit)
extern int32_t COM_STOP;       // 4    parity index 0..4 (4 = NO)
extern int32_t COM_FLOW;       // 3    handshake 0 RTS/CTS, 1 DTR/DSR, 2 Xon/Xoff, 3 NO
extern int32_t COM_RX_BUF;     // 1000 input queue size
extern int32_t COM_TX_BUF;     // 100  output queue size
extern int32_t COM_XON;        // 17   Xon character code
extern int32_t COM_XOFF;       // 19   Xoff character code
extern int32_t COM_TX_EOL;     // 1    end of line after an input line: 0 none, 1 CR, 2 LF, 3 CR LF
extern int32_t COM_MSG;        // 1    non-zero: port errors shown in message boxes
extern int32_t COM_TO_RX_Mul;  // 10   read total time-out multiplier, ms per byte
extern int32_t COM_TO_RX_Con;  // 100  read total time-out constant, ms
extern int32_t COM_TO_TX_Mul;  // 50   write total time-out multiplier, ms per byte
extern int32_t COM_TO_TX_Con;  // 500  write total time-out constant, ms; longest handshake wait
extern int32_t COM_POLL_MODE;  // 0    0 poll when idle, 1 poll on a timer
extern int32_t COM_POLL_IV;    // 10   poll timer period, ms
// The values of COM_POLL_MODE. Any value but POLL_INTERVAL polls as
// POLL_CONTINUOUS does.
enum ComPollMode : int32_t {
    POLL_CONTINUOUS = 0,  // whenever the program is idle
    POLL_INTERVAL = 1,    // on the receive view's timer, every COM_POLL_IV ms
};

// [DIV]  (keys "RX-File", "TX-File", "TX_SC-File"; paths of any length)
extern std::string RX_File;     // "RX.TXT"
extern std::string TX_File;     // ""
extern std::string TX_SC_File;  // ""
extern int32_t RX_DispMode;     // 0    receive display mode 0..5 (RxDispMode)
extern int32_t RX_Font;         // 12   receive font height (12 or 18)
extern int32_t RX_MaxStr;       // 199  line length that raises the COM warning
extern int32_t MSR_ChL;         // 48   character drawn for a modem line that is off
extern int32_t MSR_ChH;         // 49   character drawn for a modem line that is on

// Not in the file: start with these values at every program start.
extern int32_t CharDelay;  // 0    ms after every byte sent
extern int32_t TxKeyMode;  // 0    0 send on Enter, 1 send every key
// The values of TxKeyMode. Any value but TX_LINE_MODE sends as TX_KEY_MODE
// does.
enum TxKeyboardMode : int32_t {
    TX_LINE_MODE = 0,  // the input line is edited and sent with Enter
    TX_KEY_MODE = 1,   // every key is sent as it is struck
};

// 1 while the COM toggle holds the port open (set by the main frame); the
// port status line shows OPEN / CLOSED from it. Defined here because
// FormatPortStatus reads it.
extern int32_t ComOpened;

// Full path of LUTERM.INI: in plat::SettingsDir() (the program's start
// directory), or the current directory when none is set.
std::string TermSettingsPath();

// Reads LUTERM.INI into the globals. 1 read, 0 the file cannot be opened
// (every global keeps its value). A missing or empty key keeps its value; an
// index outside its table (COM_X .. COM_FLOW, RX_DispMode) keeps its value too.
int LoadTermSettings();
// Writes every setting to LUTERM.INI in the file's order, replacing the file
// whole. Result 1 always.
int SaveTermSettings();

// Puts every setting (and CharDelay, TxKeyMode, ComOpened) back to its start value.
void ResetTermSettings();
