/*
 * Builds each CI-V command of the active radio with the codec and writes it as one frame. Every
 * Cmd method expands CIV_SEND: it returns false while RadioSelected fails, snapshots the radio
 * with ActiveCivRadio, builds into a local CivFrame and passes the builder's result to SendFrame.
 * SendFrame copies the written bytes into m_TxFrame, which the receiver compares against to
 * recognise the echo and the answer, and counts m_FramesSent, which WaitReply watches across its
 * delay. CmdWriteMemory pads the caller's name in place before building; SqlFromRing reads the
 * squelch from the port's RI line instead of a frame.
 */
#include "civ_frames.h"

#include <cstring>

#include "icom_settings.h"
#include "radio_records.h"

// Copies the active radio's settings each time, so a frame is always built for the radio selected
// at the moment of the call.
CivRadio ActiveCivRadio()
{
    CivRadio r;
    r.address = CivAddress;
    r.dataLen = DataLen;
    r.dspFilters = DspFilters;
    r.filterCodes = FilterCodes;
    return r;
}

// The same range HearFrame checks before it takes any byte.
bool CIcomComPort::RadioSelected() const { return RadioSelection >= 0 && RadioSelection <= 3; }

// When the builder failed or m_BuildOnly is set, nothing is written and the builder's result is
// returned. Otherwise it returns true after the write even when the write was refused;
// m_WriteRefused tells the caller, as Resync checks. m_FramesSent grows only for a write that was
// not refused. The receiver reads m_TxFrame up to its FD, so slots after it may keep older bytes.
bool CIcomComPort::SendFrame(const CivFrame& f, bool built)
{
    if (!built || m_BuildOnly)
        return built;
    for (int i = 0; i < f.len && i < 100; ++i)
        m_TxFrame[i] = f.bytes[i];
    WriteFrame(f.bytes, f.len);
    if (!m_WriteRefused)
        ++m_FramesSent;
    return true;
}

// One frame of the selected radio: the codec call, then one write.
#define CIV_SEND(...)                                                                                                  \
    do {                                                                                                               \
        if (!RadioSelected())                                                                                          \
            return false;                                                                                              \
        CivFrame f_;                                                                                                   \
        const CivRadio radio_ = ActiveCivRadio();                                                                      \
        return SendFrame(f_, __VA_ARGS__);                                                                             \
    } while (0)
// CIV_SEND's return leaves the calling Cmd method, so each of these methods is a single macro
// call.
#define CIV_PLAIN(...) CIV_SEND(CivBuild(f_, radio_, {__VA_ARGS__}))
// The level goes after the head as its two bytes hh ll.
#define CIV_LEVEL(level, ...) CIV_SEND(CivBuildLevel(f_, radio_, {__VA_ARGS__}, level))

bool CIcomComPort::CmdReadFreq() { CIV_PLAIN(CIV_CMD_READ_FREQ); }
bool CIcomComPort::CmdSetFreq(const char* freqText) { CIV_SEND(CivBuildSetFreq(f_, radio_, freqText)); }
bool CIcomComPort::CmdReadMode() { CIV_PLAIN(CIV_CMD_READ_MODE); }
bool CIcomComPort::CmdSetMode(int mode, int filter) { CIV_SEND(CivBuildSetMode(f_, radio_, mode, filter)); }

bool CIcomComPort::CmdSetAnt(int n) { CIV_PLAIN(CIV_CMD_ANTENNA, n); }
bool CIcomComPort::CmdSetAtt(int index) { CIV_SEND(CivBuildSetAtt(f_, radio_, index)); }
bool CIcomComPort::CmdSetPreamp(int n) { CIV_PLAIN(CIV_CMD_FUNCTION, CIV_FUNC_PREAMP, n); }
bool CIcomComPort::CmdSetAgc(int n) { CIV_PLAIN(CIV_CMD_FUNCTION, CIV_FUNC_AGC, n); }
bool CIcomComPort::CmdSetDup(int index) { CIV_SEND(CivBuildSetDup(f_, radio_, index)); }

// Any nonzero b selects VFO B.
bool CIcomComPort::CmdSelectVfo(int b) { CIV_PLAIN(CIV_CMD_VFO, b == 0 ? CIV_VFO_A : CIV_VFO_B); }
bool CIcomComPort::CmdVfoEqual() { CIV_PLAIN(CIV_CMD_VFO, CIV_VFO_EQUAL); }
// m 0 sends 07 alone (VFO mode); any other value sends 08 alone (memory mode).
bool CIcomComPort::CmdVfoMemMode(int m) { CIV_PLAIN(m == 0 ? CIV_CMD_VFO : CIV_CMD_MEMORY); }
bool CIcomComPort::CmdSetAnf(int n) { CIV_PLAIN(CIV_CMD_FUNCTION, CIV_FUNC_ANF, n); }
bool CIcomComPort::CmdSetNr(int n) { CIV_PLAIN(CIV_CMD_FUNCTION, CIV_FUNC_NR, n); }
bool CIcomComPort::CmdSetNb(int n) { CIV_PLAIN(CIV_CMD_FUNCTION, CIV_FUNC_NB, n); }

bool CIcomComPort::CmdReadAf() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_AF); }
bool CIcomComPort::CmdSetAf(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_AF); }
bool CIcomComPort::CmdReadRf() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_RF); }
bool CIcomComPort::CmdSetRf(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_RF); }
bool CIcomComPort::CmdReadSqlLevel() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_SQL); }
bool CIcomComPort::CmdSetSqlLevel(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_SQL); }
bool CIcomComPort::CmdReadNrLevel() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_NR); }
bool CIcomComPort::CmdSetNrLevel(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_NR); }
bool CIcomComPort::CmdReadPbtH() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_PBT_H); }
bool CIcomComPort::CmdSetPbtH(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_PBT_H); }
bool CIcomComPort::CmdReadPbtL() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_PBT_L); }
bool CIcomComPort::CmdSetPbtL(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_PBT_L); }
bool CIcomComPort::CmdReadNbLevel() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_NB); }
bool CIcomComPort::CmdSetNbLevel(int level) { CIV_LEVEL(level, CIV_CMD_LEVEL, CIV_LEVEL_NB); }

// A 1A 05 setting: its two name bytes.
#define CIV_SETTING(key) CIV_CMD_EXTENDED, CIV_EXT_SETTING, ((key) >> 8), ((key)&0xFF)

bool CIcomComPort::CmdReadTxPower() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_TX_POWER); }
// The read goes out as 14 0A, but the set goes out as a 1A 05 setting. CIV_SETTING splits the key
// 0x0001 into 00 01.
bool CIcomComPort::CmdSetTxPower(int level) { CIV_LEVEL(level, CIV_SETTING(CIV_SET_TX_POWER)); }
bool CIcomComPort::CmdReadCwSpeed() { CIV_PLAIN(CIV_CMD_LEVEL, CIV_LEVEL_CW_SPEED); }
bool CIcomComPort::CmdSetCwSpeed(int level) { CIV_LEVEL(level, CIV_SETTING(CIV_SET_CW_SPEED)); }
// The key 0x0113 becomes the name bytes 01 13, giving 1A 05 01 13.
bool CIcomComPort::CmdReadNbWidth() { CIV_PLAIN(CIV_SETTING(CIV_SET_NB_WIDTH)); }
bool CIcomComPort::CmdSetNbWidth(int level) { CIV_LEVEL(level, CIV_SETTING(CIV_SET_NB_WIDTH)); }
bool CIcomComPort::CmdReadRttyMark() { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_MARK)); }
bool CIcomComPort::CmdSetRttyMark(int n) { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_MARK), n); }
bool CIcomComPort::CmdReadRttyShift() { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_SHIFT)); }
bool CIcomComPort::CmdSetRttyShift(int n) { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_SHIFT), n); }
bool CIcomComPort::CmdReadRttyKeying() { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_KEYING)); }
bool CIcomComPort::CmdSetRttyKeying(int n) { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_KEYING), n); }
bool CIcomComPort::CmdReadRttyNewLine() { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_NEW_LINE)); }
bool CIcomComPort::CmdSetRttyNewLine(int n) { CIV_PLAIN(CIV_SETTING(CIV_SET_RTTY_NEW_LINE), n); }
bool CIcomComPort::CmdReadTwinPeak() { CIV_PLAIN(CIV_SETTING(CIV_SET_TWIN_PEAK)); }
bool CIcomComPort::CmdSetTwinPeak(int n) { CIV_PLAIN(CIV_SETTING(CIV_SET_TWIN_PEAK), n); }

bool CIcomComPort::CmdReadSql() { CIV_PLAIN(CIV_CMD_METER, CIV_METER_SQL); }
bool CIcomComPort::CmdReadSMeter() { CIV_PLAIN(CIV_CMD_METER, CIV_METER_SMETER); }

bool CIcomComPort::CmdSetStep(int code) { CIV_PLAIN(CIV_CMD_STEP, code); }
bool CIcomComPort::CmdSelectBank(int bank) { CIV_PLAIN(CIV_CMD_MEMORY, CIV_MEMORY_BANK, bank); }
// The channel is sent after 08 as the two bytes hh ll, encoded like a level.
bool CIcomComPort::CmdSelectChannel(int channel) { CIV_LEVEL(channel, CIV_CMD_MEMORY); }
bool CIcomComPort::CmdVfoToMem() { CIV_PLAIN(CIV_CMD_VFO_TO_MEMORY); }
bool CIcomComPort::CmdClearMemory() { CIV_PLAIN(CIV_CMD_CLEAR_MEMORY); }

bool CIcomComPort::CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup,
                                  char* name, size_t nameSize)
{
    // The caller's name is padded with blanks to 9 characters.
    if (name != nullptr && nameSize > 0) {
        // The name is changed in place and never grows past nameSize - 1 characters. With nameSize
        // 16, "AB" becomes "AB" plus 7 blanks; with nameSize 6 it stops at 5 characters. A name
        // already longer than 9 is kept, and the builder takes its first 9.
        size_t len = strnlen(name, nameSize - 1);
        while (len < 9 && len + 1 < nameSize)
            name[len++] = ' ';
        name[len] = '\0';
    }
    CIV_SEND(CivBuildWriteMemory(f_, radio_, bank, channel, freqText, mode, filter, dup, name));
}

int CIcomComPort::SqlFromRing()
{
    // When ReadMSR reports false, SqlOpen keeps its previous value.
    if (ReadMSR())
        SqlOpen = m_RING;
    return SqlOpen;
}
