#include "civ_frames.h"

#include <cstring>

#include "common/strings.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "radio_records.h"

namespace {

// Filter-code row of a mode index; -1 for the modes without one.
int FilterRowOf(int mode) {
    switch (mode) {
        case 0: case 1: return FI_ROW_SSB;
        case 2: return FI_ROW_FM;
        case 3: return FI_ROW_FMW;
        case 4: return FI_ROW_AM;
        case 5: return FI_ROW_CW;
        case 6: return FI_ROW_RTTY;
        default: return -1;
    }
}

int DspFilterByte(int filter) { return filter == 0 ? 0x02 : (filter == 1 ? 0x03 : 0x01); }

}  // namespace

int CivModeByte(int mode) {
    static const int bytes[9] = {0x01, 0x00, 0x05, 0x06, 0x02, 0x03, 0x04, 0x07, 0x08};
    return (mode >= 0 && mode < 9) ? bytes[mode] : -1;
}

int CIcomComPort::StartFrame() {
    if (RadioSelection < 0 || RadioSelection > 3) return -1;
    m_TxFrame[0] = 0xFE;
    m_TxFrame[1] = 0xFE;
    m_TxFrame[2] = CivAddress & 0xFF;
    m_TxFrame[3] = 0xE0;
    return 4;
}

void CIcomComPort::SendFrame(int len) {
    for (int i = 0; i < len; ++i) WriteByte(m_TxFrame[i]);
}

namespace {
// Builds FE FE addr E0 + bytes + FD into the port's frame and sends it.
struct Frame {
    CIcomComPort& port;
    int n;
    explicit Frame(CIcomComPort& p, int start) : port(p), n(start) {}
    Frame& operator<<(int b) {
        if (n >= 0 && n < 99) port.m_TxFrame[n++] = b & 0xFF;
        return *this;
    }
};
}  // namespace

#define CIV_SEND(...)                         \
    do {                                      \
        int start_ = StartFrame();            \
        if (start_ < 0) return false;               \
        Frame f_(*this, start_);              \
        for (int b_ : {__VA_ARGS__}) f_ << b_; \
        f_ << 0xFD;                           \
        SendFrame(f_.n);                      \
        return true;                          \
    } while (0)

#define CIV_SEND_LEVEL(cmd, sub, level) \
    do {                                \
        int hh_, ll_;                   \
        LevelToBcd(level, hh_, ll_);    \
        CIV_SEND(cmd, sub, hh_, ll_);   \
    } while (0)

bool CIcomComPort::CmdReadFreq() { CIV_SEND(0x03); }

bool CIcomComPort::CmdSetFreq(const char* freqText) {
    int start = StartFrame();
    if (start < 0) return false;
    char copy[16];
    StrCopy(copy, freqText ? freqText : "");
    int bcd[5];
    FreqTextToBcd(bcd, copy);
    Frame f(*this, start);
    f << 0x05 << bcd[0] << bcd[1] << bcd[2] << bcd[3];
    if (DataLen == 5) f << bcd[4];
    f << 0xFD;
    SendFrame(f.n);
    return true;
}

bool CIcomComPort::CmdReadMode() { CIV_SEND(0x04); }

bool CIcomComPort::CmdSetMode(int mode, int filter) {
    int modeByte = CivModeByte(mode);
    if (modeByte < 0) return false;  // no mode byte for this index ("SKI"): nothing is sent
    int filterByte = -1;
    if (DspFilters != 0) {
        filterByte = DspFilterByte(filter);
    } else {
        int row = FilterRowOf(mode);
        if (row >= 0 && filter >= 0 && filter <= 2) {
            int code = FilterCodes[row * 3 + filter];
            if (code >= 0 && code <= 0xFF) filterByte = code;
        }
    }
    if (filterByte >= 0) CIV_SEND(0x06, modeByte, filterByte);
    else CIV_SEND(0x06, modeByte);
}

bool CIcomComPort::CmdSetAnt(int n) { CIV_SEND(0x12, n); }

bool CIcomComPort::CmdSetAtt(int index) {
    int data;
    if (CivAddress == 0x70) {
        if (index == 0) data = 0x00;
        else if (index == 1) data = 0x12;
        else return false;  // undefined for this radio: nothing is sent
    } else {
        if (index < 0 || index > 3) return false;
        data = index * 0x10;
    }
    CIV_SEND(0x11, data);
}

bool CIcomComPort::CmdSetPreamp(int n) { CIV_SEND(0x16, 0x02, n); }
bool CIcomComPort::CmdSetAgc(int n) { CIV_SEND(0x16, 0x12, n); }

bool CIcomComPort::CmdSetDup(int index) {
    if (index < 0 || index > 2) return false;  // no sub-command defined
    CIV_SEND(0x0F, 0x10 + index);
}

bool CIcomComPort::CmdSelectVfo(int b) { CIV_SEND(0x07, b == 0 ? 0x00 : 0x01); }
bool CIcomComPort::CmdVfoEqual() { CIV_SEND(0x07, 0xA0); }
bool CIcomComPort::CmdVfoMemMode(int m) { CIV_SEND(m == 0 ? 0x07 : 0x08); }
bool CIcomComPort::CmdSetAnf(int n) { CIV_SEND(0x16, 0x41, n); }
bool CIcomComPort::CmdSetNr(int n) { CIV_SEND(0x16, 0x40, n); }
bool CIcomComPort::CmdSetNb(int n) { CIV_SEND(0x16, 0x22, n); }

bool CIcomComPort::CmdReadAf() { CIV_SEND(0x14, 0x01); }
bool CIcomComPort::CmdSetAf(int level) { CIV_SEND_LEVEL(0x14, 0x01, level); }
bool CIcomComPort::CmdReadRf() { CIV_SEND(0x14, 0x02); }
bool CIcomComPort::CmdSetRf(int level) { CIV_SEND_LEVEL(0x14, 0x02, level); }
bool CIcomComPort::CmdReadSqlLevel() { CIV_SEND(0x14, 0x03); }
bool CIcomComPort::CmdSetSqlLevel(int level) { CIV_SEND_LEVEL(0x14, 0x03, level); }
bool CIcomComPort::CmdReadNrLevel() { CIV_SEND(0x14, 0x06); }
bool CIcomComPort::CmdSetNrLevel(int level) { CIV_SEND_LEVEL(0x14, 0x06, level); }
bool CIcomComPort::CmdReadPbtH() { CIV_SEND(0x14, 0x07); }
bool CIcomComPort::CmdSetPbtH(int level) { CIV_SEND_LEVEL(0x14, 0x07, level); }
bool CIcomComPort::CmdReadPbtL() { CIV_SEND(0x14, 0x08); }
bool CIcomComPort::CmdSetPbtL(int level) { CIV_SEND_LEVEL(0x14, 0x08, level); }
bool CIcomComPort::CmdReadNbLevel() { CIV_SEND(0x14, 0x12); }
bool CIcomComPort::CmdSetNbLevel(int level) { CIV_SEND_LEVEL(0x14, 0x12, level); }

bool CIcomComPort::CmdReadTxPower() { CIV_SEND(0x14, 0x0A); }
bool CIcomComPort::CmdSetTxPower(int level) {
    int hh, ll;
    LevelToBcd(level, hh, ll);
    CIV_SEND(0x1A, 0x05, 0x00, 0x01, hh, ll);
}
bool CIcomComPort::CmdReadCwSpeed() { CIV_SEND(0x14, 0x0C); }
bool CIcomComPort::CmdSetCwSpeed(int level) {
    int hh, ll;
    LevelToBcd(level, hh, ll);
    CIV_SEND(0x1A, 0x05, 0x00, 0x13, hh, ll);
}
bool CIcomComPort::CmdReadNbWidth() { CIV_SEND(0x1A, 0x05, 0x01, 0x13); }
bool CIcomComPort::CmdSetNbWidth(int level) {
    int hh, ll;
    LevelToBcd(level, hh, ll);
    CIV_SEND(0x1A, 0x05, 0x01, 0x13, hh, ll);
}
bool CIcomComPort::CmdReadRttyMark() { CIV_SEND(0x1A, 0x05, 0x00, 0x10); }
bool CIcomComPort::CmdSetRttyMark(int n) { CIV_SEND(0x1A, 0x05, 0x00, 0x10, n); }
bool CIcomComPort::CmdReadRttyShift() { CIV_SEND(0x1A, 0x05, 0x00, 0x11); }
bool CIcomComPort::CmdSetRttyShift(int n) { CIV_SEND(0x1A, 0x05, 0x00, 0x11, n); }
bool CIcomComPort::CmdReadRttyKeying() { CIV_SEND(0x1A, 0x05, 0x00, 0x12); }
bool CIcomComPort::CmdSetRttyKeying(int n) { CIV_SEND(0x1A, 0x05, 0x00, 0x12, n); }
bool CIcomComPort::CmdReadRttyNewLine() { CIV_SEND(0x1A, 0x05, 0x01, 0x07); }
bool CIcomComPort::CmdSetRttyNewLine(int n) { CIV_SEND(0x1A, 0x05, 0x01, 0x07, n); }
bool CIcomComPort::CmdReadTwinPeak() { CIV_SEND(0x1A, 0x05, 0x00, 0x09); }
bool CIcomComPort::CmdSetTwinPeak(int n) { CIV_SEND(0x1A, 0x05, 0x00, 0x09, n); }

bool CIcomComPort::CmdReadSql() { CIV_SEND(0x15, 0x01); }
bool CIcomComPort::CmdReadSMeter() { CIV_SEND(0x15, 0x02); }

bool CIcomComPort::CmdSetStep(int code) { CIV_SEND(0x10, code); }
bool CIcomComPort::CmdSelectBank(int bank) { CIV_SEND(0x08, 0xA0, bank); }
bool CIcomComPort::CmdSelectChannel(int channel) {
    int hh, ll;
    LevelToBcd(channel, hh, ll);
    CIV_SEND(0x08, hh, ll);
}
bool CIcomComPort::CmdVfoToMem() { CIV_SEND(0x09); }
bool CIcomComPort::CmdClearMemory() { CIV_SEND(0x0B); }

bool CIcomComPort::CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup,
                                  char* name, size_t nameSize) {
    // The caller's name is padded with blanks to 9 characters.
    if (name != nullptr && nameSize > 0) {
        size_t len = std::strlen(name);
        while (len < 9 && len + 1 < nameSize) name[len++] = ' ';
        name[len] = '\0';
    }
    int start = StartFrame();
    if (start < 0) return false;
    char copy[16];
    StrCopy(copy, freqText ? freqText : "");
    int bcd[5];
    FreqTextToBcd(bcd, copy);
    int hh, ll;
    LevelToBcd(channel, hh, ll);
    int modeByte = CivModeByte(mode);
    if (modeByte < 0) modeByte = 0x01;
    int filterByte = (mode == 3) ? 0x01 : DspFilterByte(filter);
    int dupByte = dup == 1 ? 0x10 : (dup == 2 ? 0x20 : 0x00);

    Frame f(*this, start);
    f << 0x1A << 0x00 << bank << hh << ll << 0x00;
    for (int block = 0; block < 2; ++block) {
        for (int i = 0; i < 5; ++i) f << bcd[i];
        f << modeByte << filterByte << dupByte;
        for (int b : {0x00, 0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23}) f << b;
    }
    for (int i = 0; i < 9; ++i) {
        unsigned char c = ' ';
        if (name != nullptr && i < static_cast<int>(std::strlen(name))) c = static_cast<unsigned char>(name[i]);
        f << (c > 0x7F ? 0xFF : c);
    }
    f << 0xFD;
    SendFrame(f.n);
    return true;
}

int CIcomComPort::SqlFromRing() {
    if (ReadMSR()) SqlOpen = m_RING;
    return SqlOpen;
}
