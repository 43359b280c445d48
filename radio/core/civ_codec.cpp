/*
 * Builds the byte frames sent to a radio over a CI-V bus and turns the frames read back into
 * fields of RadioStateValues. Each builder fills a CivFrame through Writer: Start lays down the
 * two preambles, the radio's address and the controller's, the builder appends its command and
 * data, and CIV_END closes it. A builder returns true with a frame ready to send, or false with an
 * empty frame (len 0) when its input has no encoding. CivDecode sorts a received frame by address
 * and command, checks it is long enough and its BCD is valid, and writes what it carries into the
 * state through CivDecodeFreq, CivDecodeMode or direct field stores.
 */
#include "civ_codec.h"

#include <cstring>
#include <string>

#include "common/strings.h"
#include "freq_text.h"
#include "radio_records.h"

namespace {

// Filter-code row of a mode index; -1 for the modes without one.
int FilterRowOf(int mode)
{
    // USB and LSB share one row, and any other mode index (the reversed CW and RTTY modes among
    // them) has no row, so the set-mode builder sends no filter byte for it.
    switch (mode) {
    case MODE_USB:
    case MODE_LSB: return FI_ROW_SSB;
    case MODE_FM: return FI_ROW_FM;
    case MODE_FMW: return FI_ROW_FMW;
    case MODE_AM: return FI_ROW_AM;
    case MODE_CW: return FI_ROW_CW;
    case MODE_RTTY: return FI_ROW_RTTY;
    default: return -1;
    }
}

// Any value other than normal or narrow, wide included, gives 0x01. This matches the three DSP
// filter bytes CivDecodeMode reads back.
int DspFilterByte(int filter) { return filter == FILTER_NORMAL ? 0x02 : (filter == FILTER_NARROW ? 0x03 : 0x01); }

// Appends to a frame; a frame keeps at most 99 bytes before its FD.
struct Writer {
    // The frame is written in place; Start must run first so that len begins at 0.
    CivFrame& f;
    Writer& operator<<(int b)
    {
        // Once 99 bytes are stored, later bytes are dropped without notice, CIV_END included. A
        // negative len also stops every write.
        if (f.len >= 0 && f.len < 99)
            f.bytes[f.len++] = static_cast<uint8_t>(b & 0xFF);
        return *this;
    }
};

// Every frame opens with FE-style preambles, then the destination (the radio, masked to one byte)
// and the source (this controller). CivDecode takes frames in this order as echoes of our own.
Writer Start(CivFrame& f, const CivRadio& radio)
{
    f.len = 0;
    Writer w {f};
    w << CIV_PREAMBLE << CIV_PREAMBLE << (radio.address & 0xFF) << CIV_CONTROLLER;
    return w;
}

// Lets a builder clear the frame and report that nothing was built in a single return statement.
bool None(CivFrame& f)
{
    f.len = 0;
    return false;
}

// The five BCD bytes of a frequency text, least significant first; false
// for a text that is no number (no frame is built of it).
bool FreqBcd(int bcd[5], const char* freqText)
{
    // FreqTextToBcd gets its own writable copy, and a null text counts as an empty one.
    char copy[16];
    StrCopy(copy, freqText ? freqText : "");
    return FreqTextToBcd(bcd, copy) != 0;
}

// The frequency bytes CivDecodeFreq reads for s[i] (s[i-4..i], or s[i-4..i-1]
// with four data bytes) are BCD: no nibble above 9.
bool FreqIsBcd(const int32_t* s, int i, const CivRadio& radio)
{
    // For a four-byte radio the top byte s[i] is not part of the frequency, so it is not checked.
    // For example, with i = 9 the bytes checked are s[5..8].
    const int last = radio.dataLen == 4 ? i - 1 : i;
    // Each byte must fit in 0..0xFF with both nibbles at most 9: 0x45 passes, while 0x4A or 0xA0
    // fails.
    for (int k = i - 4; k <= last; ++k)
        if (s[k] < 0 || s[k] > 0xFF || (s[k] >> 4) > 9 || (s[k] & 0x0F) > 9)
            return false;
    return true;
}

}  // namespace

int CivModeByte(int mode)
{
    static const int bytes[MODE_SKI] = {0x01, 0x00, 0x05, 0x06, 0x02, 0x03, 0x04, 0x07, 0x08};
    // The table is indexed by the mode value itself. Anything outside MODE_USB up to just before
    // MODE_SKI gives -1, and the set-mode builder then builds no frame.
    return (mode >= MODE_USB && mode < MODE_SKI) ? bytes[mode] : -1;
}

// Always succeeds. A body long enough to pass the 99-byte limit is cut short by Writer, not
// refused.
bool CivBuild(CivFrame& f, const CivRadio& radio, std::initializer_list<int> body)
{
    Writer w = Start(f, radio);
    for (int b : body)
        w << b;
    w << CIV_END;
    return true;
}

bool CivBuildLevel(CivFrame& f, const CivRadio& radio, std::initializer_list<int> head, int level)
{
    int hh, ll;
    // The level becomes two bytes, high then low, placed after the head bytes.
    LevelToBcd(level, hh, ll);
    Writer w = Start(f, radio);
    for (int b : head)
        w << b;
    w << hh << ll << CIV_END;
    return true;
}

bool CivBuildSetFreq(CivFrame& f, const CivRadio& radio, const char* freqText)
{
    int bcd[5];
    if (!FreqBcd(bcd, freqText))
        return None(f);
    Writer w = Start(f, radio);
    // The BCD bytes go least significant first. A radio whose dataLen is anything other than 5
    // gets only the lower four.
    w << CIV_CMD_SET_FREQ << bcd[0] << bcd[1] << bcd[2] << bcd[3];
    if (radio.dataLen == 5)
        w << bcd[4];
    w << CIV_END;
    return true;
}

bool CivBuildSetMode(CivFrame& f, const CivRadio& radio, int mode, int filter)
{
    int modeByte = CivModeByte(mode);
    if (modeByte < 0)
        return None(f);  // no mode byte for this index ("SKI")
    int filterByte = -1;
    // A DSP radio always gets a filter byte. Other radios get one only when their filterCodes
    // table has a code in 0..0xFF for this mode and filter.
    if (radio.dspFilters != 0) {
        filterByte = DspFilterByte(filter);
    } else {
        int row = FilterRowOf(mode);
        if (row >= 0 && filter >= FILTER_NORMAL && filter <= FILTER_WIDE && radio.filterCodes != nullptr) {
            // The table has three columns per row, one per filter value. For example, row 2 with
            // filter 1 reads entry 7; a code such as -1 leaves the frame without a filter byte.
            int code = radio.filterCodes[row * 3 + filter];
            if (code >= 0 && code <= 0xFF)
                filterByte = code;
        }
    }
    if (filterByte >= 0)
        return CivBuild(f, radio, {CIV_CMD_SET_MODE, modeByte, filterByte});
    return CivBuild(f, radio, {CIV_CMD_SET_MODE, modeByte});
}

bool CivBuildSetAtt(CivFrame& f, const CivRadio& radio, int index)
{
    int data;
    // This one radio knows only off (0) and on. Every other radio takes steps 0 to 3, each a
    // multiple of CIV_ATT_STEP.
    if (radio.address == CIV_ATT70_ADDRESS) {
        if (index == 0)
            data = 0x00;
        else if (index == 1)
            data = CIV_ATT70_ON;
        else
            return None(f);  // undefined for this radio
    } else {
        if (index < 0 || index > 3)
            return None(f);
        data = index * CIV_ATT_STEP;
    }
    return CivBuild(f, radio, {CIV_CMD_ATTENUATOR, data});
}

bool CivBuildSetDup(CivFrame& f, const CivRadio& radio, int index)
{
    if (index < 0 || index > 2)
        return None(f);  // no sub-command defined
    // Indices 0, 1 and 2 map to consecutive sub-commands that start at the simplex one.
    return CivBuild(f, radio, {CIV_CMD_DUPLEX, CIV_DUPLEX_SIMPLEX + index});
}

bool CivBuildWriteMemory(CivFrame& f, const CivRadio& radio, int bank, int channel, const char* freqText, int mode,
                         int filter, int dup, const char* name)
{
    int bcd[5];
    if (!FreqBcd(bcd, freqText))
        return None(f);
    int hh, ll;
    LevelToBcd(channel, hh, ll);
    int modeByte = CivModeByte(mode);
    // A mode with no byte of its own is stored with 0x01, the byte used for USB.
    if (modeByte < 0)
        modeByte = 0x01;
    // Wide FM always stores filter byte 0x01, whatever filter was asked for.
    int filterByte = (mode == MODE_FMW) ? 0x01 : DspFilterByte(filter);
    int dupByte = dup == DUP_MINUS ? 0x10 : (dup == DUP_PLUS ? 0x20 : 0x00);

    Writer w = Start(f, radio);
    // Layout: bank, the channel as two BCD bytes, a 0x00, two identical 17-byte blocks, the 9-byte
    // name, then FD. That makes 54 bytes with the header, well under Writer's limit. The frequency
    // always takes all five bytes here, whatever dataLen is.
    w << CIV_CMD_EXTENDED << CIV_EXT_MEMORY << bank << hh << ll << 0x00;
    for (int block = 0; block < 2; ++block) {
        for (int i = 0; i < 5; ++i)
            w << bcd[i];
        w << modeByte << filterByte << dupByte;
        for (int b : {0x00, 0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23})
            w << b;
    }
    const size_t nameLen = name != nullptr ? std::strlen(name) : 0;
    for (size_t i = 0; i < 9; ++i) {
        // The name is padded with spaces to exactly 9 characters, or cut to 9. Any byte above 0x7F
        // is sent as 0xFF.
        unsigned char c = i < nameLen ? static_cast<unsigned char>(name[i]) : ' ';
        w << (c > 0x7F ? 0xFF : c);
    }
    w << CIV_END;
    return true;
}

// s[i] is the most significant frequency byte and s[i-4] the least. Because the bytes are BCD,
// their hex digits are the decimal digits.
void CivDecodeFreq(const int32_t* s, int i, const CivRadio& radio, RadioStateValues& st)
{
    char hex[4];
    std::string digits;
    // A four-byte radio has no top byte, so its place is filled with two zeros.
    if (radio.dataLen == 4) {
        digits = "00";
    } else {
        ByteToHex2(hex, s[i]);
        digits = hex;
    }
    for (int k = 1; k <= 4; ++k) {
        ByteToHex2(hex, s[i - k]);
        digits += hex;
    }
    // Ten digits become MHz.kHz,Hz. For example, "0014250000" becomes "0014.250,000", and after
    // the loop below it reads "  14.250,000".
    digits.insert(4, 1, '.');
    digits.insert(8, 1, ',');
    // Only leading zeros turn into spaces; the '.' stops the loop, so a zero frequency keeps
    // ".000,000".
    for (char& c : digits) {
        if (c != '0')
            break;
        c = ' ';
    }
    SetCurFreqText(st, digits.c_str());
}

void CivDecodeMode(const int32_t* s, int m, int f, const CivRadio& radio, RadioStateValues& st)
{
    int mode;
    switch (s[m]) {
    case 0x00: mode = MODE_LSB; break;
    case 0x01: mode = MODE_USB; break;
    case 0x02: mode = MODE_AM; break;
    case 0x03: mode = MODE_CW; break;
    case 0x04: mode = MODE_RTTY; break;
    case 0x05: mode = MODE_FM; break;
    case 0x06: mode = MODE_FMW; break;
    case 0x07: mode = MODE_CW_R; break;
    case 0x08: mode = MODE_RTTY_R; break;
    // A mode byte not in the list is read as USB.
    default: mode = MODE_USB; break;
    }
    // If no filter byte matches, the filter stays at normal.
    int filter = FILTER_NORMAL;
    int fb = s[f];
    if (radio.dspFilters != 0) {
        if (fb == 0x01)
            filter = FILTER_WIDE;
        else if (fb == 0x02)
            filter = FILTER_NORMAL;
        else if (fb == 0x03)
            filter = FILTER_NARROW;
    } else if (mode <= MODE_CW && radio.filterCodes != nullptr) {
        // The RTTY row is not looked up when a mode frame is read.
        static const int rowOfMode[MODE_CW + 1] = {FI_ROW_SSB, FI_ROW_SSB, FI_ROW_FM, FI_ROW_FMW, FI_ROW_AM, FI_ROW_CW};
        // rowOfMode is indexed by the mode value, so only modes up to MODE_CW reach this lookup.
        int row = rowOfMode[mode];
        for (int col = 0; col < 3; ++col) {
            int code = radio.filterCodes[row * 3 + col];
            // All three columns are scanned, so when two columns share a code the later one wins.
            if (code != -1 && code == fb)
                filter = col;
        }
    }
    SetCurMode(st, mode);
    SetCurFilter(st, filter);
}

// s holds the frame's bytes one per slot, with its FD at s[n], so n counts the slots before FD.
// Each frame is sorted into echo, foreign, ack (FB/FA) or a data kind.
ReplyKind CivDecode(const int32_t* s, int n, const CivRadio& radio, RadioStateValues& st)
{
    const int addr = radio.address;
    // A frame addressed to the radio is our own command coming back on the shared bus.
    if (n >= 3 && s[0] == CIV_PREAMBLE && s[1] == CIV_PREAMBLE && s[2] == addr && s[n] == CIV_END)
        return RK_ECHO;
    if (n < 4 || s[0] != CIV_PREAMBLE || s[1] != CIV_PREAMBLE || s[3] != addr || s[n] != CIV_END)
        return RK_FOREIGN;
    // The radio's frames for us go to E0, its news to everybody (00); a
    // frame to another controller on the bus (a second one, an amplifier's)
    // is neither a reply nor news for us.
    if (s[2] != CIV_CONTROLLER && s[2] != CIV_TRANSCEIVE)
        return RK_FOREIGN;
    // The byte just before FD tells OK or NG, whatever the command.
    if (s[n - 1] == CIV_OK)
        return RK_FB;
    if (s[n - 1] == CIV_NG)
        return RK_FA;

    // Decoding reads only slots of this frame (before its FD); a data frame
    // too short for its command is not decoded.
    auto has = [n](int slot) { return slot < n; };
    // Data frames put the command at s[4] and any sub-command at s[5].
    switch (s[4]) {
    case CIV_CMD_TRANSCEIVE_FREQ:
    case CIV_CMD_READ_FREQ:
        // A frequency with a nibble above 9 is no frequency: not taken.
        if (!has(radio.dataLen == 4 ? 8 : 9) || !FreqIsBcd(s, 9, radio))
            return RK_UNKNOWN;
        // For a four-byte radio the frequency sits in s[5..8]. CivDecodeFreq skips s[9] and writes
        // zeros in its place.
        CivDecodeFreq(s, 9, radio, st);
        return RK_FREQ;
    case CIV_CMD_TRANSCEIVE_MODE:
    case CIV_CMD_READ_MODE:
        if (!has(5))
            return RK_UNKNOWN;
        CivDecodeMode(s, 5, 6, radio, st);
        return RK_MODE;
    case CIV_CMD_LEVEL: {
        if (!has(7))
            return RK_UNKNOWN;
        // The two BCD bytes after the sub-command form the level. A sub-command not in the list
        // stores nothing.
        int level = BcdToLevel(s[6], s[7]);
        switch (s[5]) {
        case CIV_LEVEL_AF: st.AfLevel = level; break;
        case CIV_LEVEL_RF: st.RfLevel = level; break;
        case CIV_LEVEL_SQL: st.SqlLevel = level; break;
        case CIV_LEVEL_NR: st.NrLevel = level; break;
        case CIV_LEVEL_PBT_H: st.PbtH = level; break;
        case CIV_LEVEL_PBT_L: st.PbtL = level; break;
        case CIV_LEVEL_TX_POWER: st.TxPower = level; break;
        case CIV_LEVEL_CW_SPEED: st.CwSpeed = level; break;
        case CIV_LEVEL_NB: st.NbLevel = level; break;
        default: return RK_UNKNOWN;
        }
        return RK_LEVEL;
    }
    case CIV_CMD_METER:
        if (s[5] == CIV_METER_SQL) {
            if (!has(6))
                return RK_UNKNOWN;
            st.SqlOpen = s[6] != 0 ? 1 : 0;
            return RK_SQL;
        }
        if (s[5] == CIV_METER_SMETER) {
            // The S-meter value may come as one byte (n == 7) or two (n == 8); any other length is
            // not taken.
            if (n == 7)
                st.SMeterRaw = BcdToLevel(0, s[6]);
            else if (n == 8)
                st.SMeterRaw = BcdToLevel(s[6], s[7]);
            else
                return RK_UNKNOWN;
            return RK_SMETER;
        }
        return RK_UNKNOWN;
    case CIV_CMD_EXTENDED:
        if (s[5] == CIV_EXT_MEMORY) {
            // The memory frame mirrors CivBuildWriteMemory's layout, with its frequency at
            // s[10..14], least significant first.
            if (!has(14) || !FreqIsBcd(s, 14, radio))
                return RK_UNKNOWN;
            CivDecodeFreq(s, 14, radio, st);
            return RK_MEMORY;
        }
        if (s[5] == CIV_EXT_SETTING && has(8)) {
            // The setting key is two bytes, s[6] high and s[7] low. Its value starts at s[8], and
            // keys that take two BCD bytes also need s[9].
            int key = (s[6] << 8) | s[7];
            bool two = has(9);
            switch (key) {
            case CIV_SET_TX_POWER:
                if (!two)
                    return RK_UNKNOWN;
                st.TxPower = BcdToLevel(s[8], s[9]);
                break;
            case CIV_SET_TWIN_PEAK: st.TwinPeak = s[8]; break;
            case CIV_SET_RTTY_MARK: st.RttyMark = s[8]; break;
            case CIV_SET_RTTY_SHIFT: st.RttyShift = s[8]; break;
            case CIV_SET_RTTY_KEYING: st.RttyKeying = s[8]; break;
            case CIV_SET_CW_SPEED:
                if (!two)
                    return RK_UNKNOWN;
                st.CwSpeed = BcdToLevel(s[8], s[9]);
                break;
            case CIV_SET_RTTY_NEW_LINE: st.RttyNewLine = s[8]; break;
            case CIV_SET_NB_WIDTH:
                if (!two)
                    return RK_UNKNOWN;
                st.NbWidth = BcdToLevel(s[8], s[9]);
                break;
            // A one-byte value is scaled by 255/15 in integer arithmetic, onto the same range as
            // the level sub-command.
            case CIV_SET_NR_LEVEL: st.NrLevel = BcdToLevel(0, s[8]) * 255 / 15; break;
            default: return RK_UNKNOWN;
            }
            return RK_MEMORY;
        }
        return RK_UNKNOWN;
    default: return RK_UNKNOWN;
    }
}
