// The radio-memory runs' steps on the selected radio, built on the radio
// operations (radio_ops.h): reading one line of a memory file, clearing one
// channel and programming one channel, each reporting whether the radio
// confirmed every frame.
//
// Memory file line (characters from 0): "M_", four decimal digits of the
// channel (0..299, the most CI-V 08 hh ll can code), "=", then "-" (the
// channel is left alone) or a frequency-file line (freq_text.h): frequency
// text, blank, mode name, tags ">FI=", ">SF=", ">DUP=", ">ATT=", ">PAMP=",
// ">TXT=" (the name's first 9 characters). ">OF=" is not used.
#pragma once

#include <cstdint>

#include "radio_ops.h"

namespace MemoryOps {

enum class LineKind {
    Program,    // a channel to program (data filled in)
    Untouched,  // "-" after the "=": nothing is sent for it
    Malformed,  // not of the layout, or a value no frame is defined for
};

// One channel as a line programs it.
struct ChannelData {
    int channel = 0;
    char freqText[16] = "";  // a FreqText
    int mode = MODE_AM;      // MODE_USB..MODE_RTTY_R
    int filter = FILTER_NORMAL;
    int stepCode = 2;  // CI-V 10 code 0..9
    int dup = DUP_SIMPLEX, att = 0, preamp = 0;
    char name[16] = "";  // at most 9 characters (padded to 9 when stored by 1A 00)
};

// Reads one line. For Program the line's values also pass through
// RadioState as the file's readers keep them: CurMode, CurFilter (from
// ">FI=", else as it was), StepText (from ">SF=", else the one before,
// normalised), Dup, Att, Preamp (0 without their tags), MemName. For the
// other kinds RadioState is left as it was. Malformed: shorter than 8
// characters, no "=" at 6, a channel that is not four digits or above 299,
// a frequency text that is no frequency, a mode column that holds text but
// no mode name (a blank one is AM), the mode "SKI" (no CI-V mode byte), an
// ">ATT=" or ">PAMP=" that is no
// whole number or is cut off (no ';' behind it), an attenuator index beyond
// the active radio's steps (SwitchLast) or a preamplifier setting outside
// 0..2.
LineKind ReadMemoryLine(const char* line, ChannelData& out);

// Every exchange of a run keeps the radio in step (civ_receiver.h): input
// that waits before a frame is dropped, and after a frame the radio did not
// answer in time the next exchange first reads the late answers off up to
// the answer of a probe, so that no answer is taken for a later frame's.
// When the radio does not answer the probe either, it counts as gone: the
// run sends nothing more (ChannelResult::RadioLost).

// How the bank is selected: the clearing switches to memory mode first (08),
// the writing selects the bank only (its channels switch between memory and
// VFO themselves).
enum class BankStart { MemoryModeFirst, BankOnly };
// [08 memory mode,] then 08 A0 bank (1..5); FB without delay after each.
// True when each was confirmed; a memory mode not confirmed sends no bank
// selection. A run whose bank is not confirmed sends nothing more (also
// when the radio could not be brought in step for them).
bool SelectMemoryBank(int bank, BankStart start);

// What became of one channel.
enum class ChannelResult {
    Done,          // every frame confirmed
    NotConfirmed,  // a frame refused or unanswered
    PortLost,      // the port went away meanwhile (IcomPort no longer holds it)
    RadioLost,     // the radio could not be brought back in step: nothing more may be sent
};

// 08 + channel, FB without delay, DelayMs(CmdDel), 0B, FB without delay,
// DelayMs(CmdDel). A selection the radio did not confirm sends no 0B: the
// clear would hit the channel selected before.
ChannelResult ClearOneChannel(int channel);

// The twelve frames of one channel: 08 channel, 07, 07 00, 05 frequency,
// 06 mode [filter], 10 step, 0F duplex, 11 attenuator, 16 02 preamplifier,
// 07 A0, 08 channel, then 09 (command VfoToMemory) or 1A 00 with bank,
// channel, frequency, mode, filter, duplex and name (WriteMemory); FB
// without delay after each. A frame of the VFO's settings that is not
// confirmed does not stop the channel (a radio refuses a function it
// lacks, such as the preamplifier), but neither 08 does: after a selection
// the radio did not confirm nothing more is sent for the channel (the store
// would overwrite the channel selected before). With 09 neither does the
// frequency: the store would put the VFO's frequency before, another
// channel's, into this one, so after a frequency the radio did not confirm
// (a frequency outside its range) nothing more is sent for the channel and
// it keeps what it held; 1A 00 carries the frequency itself and its own
// answer decides. Once the port has gone, or the radio is out of step for
// good, nothing more is sent either.
ChannelResult ProgramChannel(int bank, RadioOps::StoreCommand command, ChannelData& data);

}  // namespace MemoryOps
