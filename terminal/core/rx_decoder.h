// What the terminal makes of received bytes, by display mode: the entries of
// the receive list RxList (characters, cells or lines), the line being
// received, the byte counter and the bytes for the capture file. Where and
// how the entries are drawn is the receive view's business: it asks for one
// step at a time, as many entries as fit on the row it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class StdioFile;

extern std::string RxLine;  // the line being received in mode 3, without its line end
extern uint8_t RxPrevByte;  // previous byte handled in mode 3
extern int32_t RxCount;     // bytes received since the last reset

// Empties RxList, the line being received and the counter (RxPrevByte stays).
void ResetRxData();

// Characters of one list entry in a drawn mode: 1 (modes 0 and 3), 6
// (decimal cells), 5 (hexadecimal cells); 0 for the modes that draw nothing.
int RxEntryLength(int mode);

class RxDecoder {
public:
    enum class StepKind {
        Shown,     // text was listed (modes 0..2) or added to RxLine (mode 3): draw it at the cursor
        LineEnd,   // mode 3: a CR or LF ended the line (listed): the cursor goes to the next row
        LongLine,  // mode 3: text made RxLine longer than RX_MaxStr: draw it, then ask, then EndLongLine
        Unshown,   // taken without anything to draw (a second line end, modes 4, 5 and unknown modes)
    };
    struct Step {
        StepKind kind;
        size_t taken;           // bytes of the input handled by the step
        std::string_view text;  // Shown, LongLine: what to draw; valid until the next call
        size_t lineLength;      // mode 3 Shown, LongLine: the length of RxLine afterwards
    };

    // Handles bytes from the front of data (n > 0) by the display mode, with
    // room the most entries the caller can draw now (at least 1): in modes 0
    // to 2 it takes min(room, n) bytes, each listed as one entry and
    // counted; in mode 3 either one line end, or characters up to the next
    // line end, the line limit or room (RX_MaxStr is read at each call);
    // in modes 4 and 5 the whole block is counted, and in mode 5 also
    // written to capture unless that is null; any other mode drops the
    // block. A LongLine step leaves its bytes uncounted and RxPrevByte as
    // it was until EndLongLine.
    Step Next(int mode, const uint8_t* data, size_t n, size_t room, StdioFile* capture);

    // Ends the line that a LongLine step made too long: keep lists it, else
    // it is dropped; then its bytes are counted.
    void EndLongLine(bool keep);

private:
    Step Entries(int mode, const uint8_t* data, size_t k);
    Step LinePiece(const uint8_t* data, size_t n, size_t room);

    std::string m_text;          // the entries of the last step, reused
    bool m_longPending = false;  // a LongLine step waits for EndLongLine
    size_t m_longTaken = 0;
    uint8_t m_longLast = 0;
};
