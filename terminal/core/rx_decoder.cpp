/*
 * Turns received bytes into receive-list entries, the line being received, the byte counter and
 * capture writes, one step per call according to the display mode. Next sends modes 0 to 2 to
 * Entries and mode 3 to LinePiece, and only counts modes 4 and 5. A LongLine step from LinePiece
 * holds back its count and RxPrevByte in the m_long fields until EndLongLine applies them. Each
 * step's text lives in the reused m_text, so it stays valid only until the next call.
 */
#include "rx_decoder.h"

#include <algorithm>

#include "common/stdio_file.h"
#include "term_lists.h"
#include "term_settings.h"

std::string RxLine;
uint8_t RxPrevByte = 0;
int32_t RxCount = 0;

// RxPrevByte is kept, so a line end that arrives first after a reset still follows the byte before
// the reset.
void ResetRxData()
{
    ListClear(RxList);
    RxLine.clear();
    RxCount = 0;
}

int RxEntryLength(int mode)
{
    switch (mode) {
    case RX_MODE_CHARS:
    case RX_MODE_LINES: return 1;
    case RX_MODE_DEC_CELLS: return 6;
    case RX_MODE_HEX_CELLS: return 5;
    default: return 0;
    }
}

namespace {

// The character a byte is shown as: a byte 0 as a blank.
inline char Shown(uint8_t b) { return b == 0 ? ' ' : static_cast<char>(b); }

inline bool IsLineEnd(uint8_t b) { return b == 10 || b == 13; }

// The cell of byte b: "A(065)" (dec) or "A(41)".
inline void FormatCell(char* cell, uint8_t b, bool dec)
{
    static const char kHex[] = "0123456789ABCDEF";
    int k = 0;
    cell[k++] = Shown(b);
    cell[k++] = '(';
    // Dec cells take six characters and hex cells five, with no terminator, matching
    // RxEntryLength: 65 gives "A(065)" or "A(41)".
    if (dec) {
        cell[k++] = static_cast<char>('0' + b / 100);
        cell[k++] = static_cast<char>('0' + b / 10 % 10);
        cell[k++] = static_cast<char>('0' + b % 10);
    } else {
        cell[k++] = kHex[b >> 4];
        cell[k++] = kHex[b & 15];
    }
    cell[k] = ')';
}

}  // namespace

RxDecoder::Step RxDecoder::Next(int mode, const uint8_t* data, size_t n, size_t room, StdioFile* capture)
{
    switch (mode) {
    case RX_MODE_CHARS:
    case RX_MODE_DEC_CELLS:
    // Room is raised to 1 so that every call takes at least one byte: with room 0 and n 10, one
    // entry is taken.
    case RX_MODE_HEX_CELLS: return Entries(mode, data, std::min(std::max<size_t>(room, 1), n));
    case RX_MODE_LINES: return LinePiece(data, n, std::max<size_t>(room, 1));
    case RX_MODE_COUNT: RxCount += static_cast<int32_t>(n); break;
    case RX_MODE_CAPTURE:
        RxCount += static_cast<int32_t>(n);
        if (capture)
            capture->WriteBytes(data, n);
        break;
    default: break;  // dropped
    }
    return {StepKind::Unshown, n, {}, 0};
}

// Modes 0 to 2: k bytes, each one entry.
RxDecoder::Step RxDecoder::Entries(int mode, const uint8_t* data, size_t k)
{
    const size_t entryLen = static_cast<size_t>(RxEntryLength(mode));
    // Entries lie back to back, entryLen characters each: three hex cells take 15 characters.
    m_text.resize(k * entryLen);
    char* out = m_text.data();
    if (mode == RX_MODE_CHARS)
        for (size_t m = 0; m < k; ++m)
            out[m] = Shown(data[m]);
    else
        for (size_t m = 0; m < k; ++m)
            FormatCell(out + m * entryLen, data[m], mode == RX_MODE_DEC_CELLS);
    RxCount += static_cast<int32_t>(k);
    RxList.AppendPieces(m_text, entryLen);
    return {StepKind::Shown, k, m_text, 0};
}

// Mode 3: one line end, or the characters up to the next line end, the
// line-length limit or room.
RxDecoder::Step RxDecoder::LinePiece(const uint8_t* data, size_t n, size_t room)
{
    const uint8_t b = data[0];
    if (IsLineEnd(b)) {
        // A line end right after a line end ends no line: CR LF, LF CR and
        // CR CR end one.
        const bool ends = !IsLineEnd(RxPrevByte);
        if (ends) {
            ListAdd(RxList, RxLine);
            RxLine.clear();
        }
        // Every line end is counted, including one that ends no line.
        ++RxCount;
        RxPrevByte = b;
        return {ends ? StepKind::LineEnd : StepKind::Unshown, 1, {}, 0};
    }
    const size_t before = RxLine.size();
    // The limit is signed because RxLine may already exceed RX_MaxStr. Example: with RX_MaxStr 80
    // and 78 held, 2 bytes are taken (length 80). The next call has limit 0, takes 1 byte, and 81
    // gives LongLine.
    const long long limit = static_cast<long long>(RX_MaxStr) - static_cast<long long>(before);
    size_t k = 1;
    while (k < n && k < room && static_cast<long long>(k) < limit && !IsLineEnd(data[k]))
        ++k;
    m_text.resize(k);
    for (size_t m = 0; m < k; ++m)
        m_text[m] = Shown(data[m]);
    RxLine += m_text;
    const size_t len = before + k;
    // The text is already in RxLine, but its count and last byte wait for EndLongLine.
    if (static_cast<long long>(len) > RX_MaxStr) {
        m_longPending = true;
        m_longTaken = k;
        m_longLast = data[k - 1];
        return {StepKind::LongLine, k, m_text, len};
    }
    RxCount += static_cast<int32_t>(k);
    RxPrevByte = data[k - 1];
    return {StepKind::Shown, k, m_text, len};
}

void RxDecoder::EndLongLine(bool keep)
{
    if (keep)
        ListAdd(RxList, RxLine);
    RxLine.clear();
    // Without a pending LongLine step, only the line is cleared.
    if (!m_longPending)
        return;
    m_longPending = false;
    RxCount += static_cast<int32_t>(m_longTaken);
    RxPrevByte = m_longLast;
}
