// The CI-V codec: the bytes of the frames LuICOM sends and the meaning of
// the frames it receives, apart from any port and free of Qt.
//
// A frame is FE FE <to> <from> <command> [sub-command] [data] FD. The
// controller is E0; a radio answers FE FE E0 <radio> ...; a radio turned by
// hand sends to 00 (transceive). FB accepts a command, FA refuses it, a lone
// FC is a collision on the bus.
//
// Building: each Civ... builder fills a CivFrame for one radio (CivRadio) and
// returns true, or returns false and leaves the frame empty when the command
// has no frame for its arguments. Decoding: CivDecode classifies one
// assembled frame (a ReplyKind) and stores what it carries in a
// RadioStateValues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "radio_state.h"

// ---- protocol bytes ---------------------------------------------------

inline constexpr int CIV_PREAMBLE = 0xFE;    // twice at the start of every frame
inline constexpr int CIV_END = 0xFD;         // end of frame
inline constexpr int CIV_CONTROLLER = 0xE0;  // our address
inline constexpr int CIV_TRANSCEIVE = 0x00;  // address of frames sent by a radio on its own
inline constexpr int CIV_OK = 0xFB;          // command accepted
inline constexpr int CIV_NG = 0xFA;          // command refused
inline constexpr int CIV_COLLISION = 0xFC;   // jam byte after a collision

// Commands.
inline constexpr int CIV_CMD_TRANSCEIVE_FREQ = 0x00;  // frequency, sent by the radio
inline constexpr int CIV_CMD_TRANSCEIVE_MODE = 0x01;  // mode, sent by the radio
inline constexpr int CIV_CMD_READ_FREQ = 0x03;
inline constexpr int CIV_CMD_READ_MODE = 0x04;
inline constexpr int CIV_CMD_SET_FREQ = 0x05;
inline constexpr int CIV_CMD_SET_MODE = 0x06;
inline constexpr int CIV_CMD_VFO = 0x07;     // alone: VFO mode
inline constexpr int CIV_CMD_MEMORY = 0x08;  // alone: memory mode
inline constexpr int CIV_CMD_VFO_TO_MEMORY = 0x09;
inline constexpr int CIV_CMD_CLEAR_MEMORY = 0x0B;
inline constexpr int CIV_CMD_DUPLEX = 0x0F;
inline constexpr int CIV_CMD_STEP = 0x10;
inline constexpr int CIV_CMD_ATTENUATOR = 0x11;
inline constexpr int CIV_CMD_ANTENNA = 0x12;
inline constexpr int CIV_CMD_LEVEL = 0x14;
inline constexpr int CIV_CMD_METER = 0x15;
inline constexpr int CIV_CMD_FUNCTION = 0x16;
inline constexpr int CIV_CMD_EXTENDED = 0x1A;

// Sub-commands of 07.
inline constexpr int CIV_VFO_A = 0x00;
inline constexpr int CIV_VFO_B = 0x01;
inline constexpr int CIV_VFO_EQUAL = 0xA0;
// Sub-command of 08.
inline constexpr int CIV_MEMORY_BANK = 0xA0;
// Sub-commands of 0F (simplex, DUP-, DUP+).
inline constexpr int CIV_DUPLEX_SIMPLEX = 0x10;
// Attenuator data of 11: index x 10, or for the radio at address 70 these two.
inline constexpr int CIV_ATT_STEP = 0x10;
inline constexpr int CIV_ATT70_ADDRESS = 0x70;
inline constexpr int CIV_ATT70_ON = 0x12;
// Sub-commands of 14 (levels, data hh ll).
inline constexpr int CIV_LEVEL_AF = 0x01;
inline constexpr int CIV_LEVEL_RF = 0x02;
inline constexpr int CIV_LEVEL_SQL = 0x03;
inline constexpr int CIV_LEVEL_NR = 0x06;
inline constexpr int CIV_LEVEL_PBT_H = 0x07;
inline constexpr int CIV_LEVEL_PBT_L = 0x08;
inline constexpr int CIV_LEVEL_TX_POWER = 0x0A;
inline constexpr int CIV_LEVEL_CW_SPEED = 0x0C;
inline constexpr int CIV_LEVEL_NB = 0x12;
// Sub-commands of 15.
inline constexpr int CIV_METER_SQL = 0x01;
inline constexpr int CIV_METER_SMETER = 0x02;
// Sub-commands of 16 (functions, data n).
inline constexpr int CIV_FUNC_PREAMP = 0x02;
inline constexpr int CIV_FUNC_AGC = 0x12;
inline constexpr int CIV_FUNC_NB = 0x22;
inline constexpr int CIV_FUNC_NR = 0x40;
inline constexpr int CIV_FUNC_ANF = 0x41;
// Sub-commands of 1A.
inline constexpr int CIV_EXT_MEMORY = 0x00;   // memory channel contents
inline constexpr int CIV_EXT_SETTING = 0x05;  // settings, two more bytes name the setting
// Settings of 1A 05 (the two bytes after 05).
inline constexpr int CIV_SET_TX_POWER = 0x0001;
inline constexpr int CIV_SET_TWIN_PEAK = 0x0009;
inline constexpr int CIV_SET_RTTY_MARK = 0x0010;
inline constexpr int CIV_SET_RTTY_SHIFT = 0x0011;
inline constexpr int CIV_SET_RTTY_KEYING = 0x0012;
inline constexpr int CIV_SET_CW_SPEED = 0x0013;
inline constexpr int CIV_SET_RTTY_NEW_LINE = 0x0107;
inline constexpr int CIV_SET_NB_WIDTH = 0x0113;
inline constexpr int CIV_SET_NR_LEVEL = 0x0114;  // reply only: NR level 0..15

// ---- reply kinds ------------------------------------------------------

using ReplyKind = int32_t;
enum : int32_t {
    RK_FREQ = 3,        // frequency frame (00 or 03): CurFreqText, CurFreqHz
    RK_MODE = 4,        // mode frame (01 or 04): CurMode, CurModeName, CurFilter, CurFilterName
    RK_LEVEL = 20,      // level frame (14)
    RK_SQL = 21,        // squelch status (15 01): SqlOpen
    RK_SMETER = 22,     // S-meter (15 02): SMeterRaw
    RK_MEMORY = 26,     // memory or settings frame (1A 00, 1A 05)
    RK_FA = 250,        // the radio refused the command
    RK_FB = 251,        // the radio accepted the command
    RK_FC = 252,        // collision on the bus
    RK_NOTHING = -1,    // nothing waiting
    RK_UNKNOWN = -2,    // no radio selected, or a frame not decoded here
    RK_TIMEOUT = -3,    // no complete frame within the time limit
    RK_FOREIGN = -100,  // frame of another station, or malformed
    RK_ECHO = -101,     // echo of a frame addressed to the radio
};

// ---- the radio a frame is for -----------------------------------------

struct CivRadio {
    int address = 0;                       // CI-V address (70 hex is 112)
    int dataLen = 5;                       // frequency bytes, 4 or 5
    int dspFilters = 0;                    // 1: filter bytes 02/03/01 for -/N/W
    const int32_t* filterCodes = nullptr;  // 18 hardware filter codes (row x 3 + column), -1 none
};

// ---- building ---------------------------------------------------------

struct CivFrame {
    uint8_t bytes[100] = {};
    int len = 0;
};

// The longest frame on the bus that LuICOM sends or takes, FE FE to FD: the
// memory channel contents of 1A 00 (CivBuildWriteMemory, and a radio's
// reply to a read of a channel): FE FE to from 1A 00, bank, channel (2),
// 00, twice a VFO of 17 bytes, the name's 9 characters, FD.
inline constexpr int CIV_LONGEST_FRAME = 54;

// FE FE address E0 <body> FD. Each body value is sent as its low byte; a
// frame holds at most 99 bytes before its FD.
bool CivBuild(CivFrame& f, const CivRadio& radio, std::initializer_list<int> body);
// The same with a level 0..255 appended as hh ll (LevelToBcd).
bool CivBuildLevel(CivFrame& f, const CivRadio& radio, std::initializer_list<int> head, int level);

// 05 with the BCD bytes of a FreqText, least significant first (4 or 5 by
// the radio's data length). No frame (false) for a text that holds anything
// but digits, blanks, '.' and ','.
bool CivBuildSetFreq(CivFrame& f, const CivRadio& radio, const char* freqText);
// 06 mode [filter]: mode index 0..8 (CivModeByte); the filter byte by the
// radio's filter kind, none for a hardware code the record leaves empty.
bool CivBuildSetMode(CivFrame& f, const CivRadio& radio, int mode, int filter);
// 11 index x 10 (index 0..3); at address 70 index 0 gives 00 and 1 gives 12.
bool CivBuildSetAtt(CivFrame& f, const CivRadio& radio, int index);
// 0F 10|11|12 for duplex index 0..2.
bool CivBuildSetDup(CivFrame& f, const CivRadio& radio, int index);
// 1A 00 bank hh ll 00, then twice the VFO block (5 frequency bytes, mode,
// filter, duplex, 9 fixed bytes), then the name's first 9 characters
// (blanks after its end, FF for a character above 7F). No frame for a
// frequency text as CivBuildSetFreq refuses.
bool CivBuildWriteMemory(CivFrame& f, const CivRadio& radio, int bank, int channel, const char* freqText, int mode,
                         int filter, int dup, const char* name);

// CI-V mode byte of mode index 0..8 (USB 01, LSB 00, FM 05, FMW 06, AM 02,
// CW 03, RTTY 04, CW-R 07, RTTY-R 08); -1 for any other index.
int CivModeByte(int mode);

// ---- decoding ---------------------------------------------------------

// Classifies the assembled frame s[0..n] (s[n] its last byte) for the radio
// and stores its values in st:
//   RK_ECHO     FE FE <radio> .. FD (our own frame heard back)
//   RK_FOREIGN  not FE FE .. <radio> .. FD, or to a controller other than
//               E0 (nor to everybody, 00)
//   RK_FB/RK_FA the byte before FD is FB / FA
//   RK_FREQ, RK_MODE, RK_LEVEL, RK_SQL, RK_SMETER, RK_MEMORY  decoded
//   RK_UNKNOWN  a command not decoded here, too short for its command, or a
//               frequency (00, 03, 1A 00) with a nibble above 9 (nothing stored)
ReplyKind CivDecode(const int32_t* s, int n, const CivRadio& radio, RadioStateValues& st);
// The frequency whose most significant BCD byte is s[i] (4 data bytes: the
// four before it; the two high digits are then zero): CurFreqText, CurFreqHz.
void CivDecodeFreq(const int32_t* s, int i, const CivRadio& radio, RadioStateValues& st);
// Mode byte s[m] and filter byte s[f]: CurMode, CurFilter and their names.
void CivDecodeMode(const int32_t* s, int m, int f, const CivRadio& radio, RadioStateValues& st);
