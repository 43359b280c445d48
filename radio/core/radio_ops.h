// Radio operations: the user-level steps of LuICOM on the selected radio,
// each one frame (or a short fixed sequence of frames) together with its
// command delay, its wait for the reply and the state it changes, in that
// order. The Remote dialog, the frequency display, the Extended dialog, the
// scan engine and the memory operations call these instead of a frame
// builder (civ_frames.h) followed by a wait of their own (civ_receiver.h).
//
// Every operation works on IcomPort, RadioState and the active radio
// (ActivateRadio, radio_records.h); none opens a window itself. What the
// exchange underneath does is unchanged:
//
//   * Pace::CmdDelay (the default) is WaitReply: ExchangeBusy.StartExchange(),
//     DelayMs(CmdDel) (which dispatches events, so another handler may run
//     inside it), then AwaitReply for at most 200 ms.
//     Pace::NoDelay is WaitReplyNoDelay: the same without the delay (the
//     memory operations' "wait FB").
//   * A reply that does not come shows the timed notice "ERROR: Radio
//     OFF/NOT equipped with this function" (the exchange does that, not the
//     caller) and the operation returns OpResult::TimedOut, or
//     OpResult::Refused when the radio answered FA instead during the wait.
//   * Before its frame every operation gets the link in step
//     (IcomPort.GetInStep, civ_receiver.h): what waits in the input is
//     dropped, and after a reply that did not come the radio's late answers
//     are read off first. A read's reply is taken only when it answers that
//     read (its command and sub-commands). Without the radio back in step
//     nothing is sent: OpResult::NotInStep.
//   * A command that has no frame (no radio selected, attenuator index 2 or
//     3 on the radio at address 70, a mode index outside 0..8, a duplex
//     index outside 0..2) sends nothing, waits for nothing, shows nothing
//     and returns OpResult::NotSent. State that the operation sets is set
//     all the same (it is the user's choice, kept for the next frame).
//
// Set commands wait for FB (251); reads wait for their reply kind, which the
// receiver has decoded into RadioState by the time they return Ok:
//
//   ReadFrequency   03     -> CurFreqText, CurFreqHz
//   ReadMode        04     -> CurMode, CurModeName, CurFilter, CurFilterName
//   ReadSMeter      15 02  -> SMeterRaw
//   ReadSquelch     15 01  -> SqlOpen   (or the RI line, by the SQL-SH rule)
//   ReadLevel       14 nn / 1A 05 .. -> the level's field (LevelField)
//   ReadRtty        1A 05 .. -> the setting's field (RttyField)
//
// "Set..." operations also store the value in RadioState, once the link is
// in step and the frame may go: one that was never sent (NotInStep, or
// NotWritten: the port refused it) leaves RadioState as it was, so the
// display and the settings keep what the radio has. A switch (SetSwitch,
// CycleSwitch) also keeps its value when the radio refused the frame or did
// not confirm it (Refused, TimedOut): it shows what the radio last
// confirmed. A frequency, mode, level or RTTY setting keeps the new value
// then. Values something else set during the wait are never taken back.
// "Send..." operations only send the frame and leave RadioState as it is (the scan
// engine tunes its steps, the memory operations program channels, TUNE
// switches mode and power for a moment: none of them changes the current
// values the display shows).
//
// Results are for the caller to branch on (redraw only on Ok, as the Remote
// dialog does); callers that go on whatever the radio says may ignore them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radio_state.h"

namespace RadioOps {

// What became of one command.
enum class OpResult {
    Ok,        // the reply waited for came: FB for a set command, the data frame of a read
    Refused,   // no such reply within 200 ms, and the radio answered FA (250) meanwhile
    TimedOut,  // no such reply within 200 ms (the notice has been shown)
    NotSent,   // no frame is defined for this command: nothing sent, nothing waited, no notice
    // The port refused the frame (a held line, no room, a failed write)
    // after its "COM-ERROR" box: nothing waited, no notice. A user's action
    // stops at it, so that one press gives one box.
    NotWritten,
    // Nothing sent: an answer may still be owed for an earlier frame and the
    // radio did not answer the probe that brings it back in step
    // (civ_receiver.h; the notice has been shown), or that resync is under
    // way below on the stack. A user's action stops at it too.
    NotInStep,
};

// Whether an action of several frames goes on after r: not after a frame
// the port refused, nor once the radio is out of step for good.
inline bool GoesOn(OpResult r) { return r != OpResult::NotWritten && r != OpResult::NotInStep; }

// One user action (a handler of the Remote, Extended or scan windows and
// whatever runs inside its waits): once one of its operations finds the
// radio gone (NotInStep), every later one of the same action returns
// NotInStep at once, without a frame, a wait or a notice, so that one
// press costs one resync. A radio that goes silent is told of once per
// action: when an operation has just shown the time-out notice, the resync
// of the next one that finds the radio gone shows none of its own. Scopes
// nest; the outermost one is the action.
class ActionScope {
public:
    ActionScope();
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;
};
// The action under way has found the radio gone.
bool ActionStopped();

// How the reply is waited for (see above).
enum class Pace {
    CmdDelay,  // StartExchange, DelayMs(CmdDel), AwaitReply (WaitReply)
    NoDelay,   // StartExchange, AwaitReply (WaitReplyNoDelay)
};

// Whether a frequency change first keeps the current values as the last
// state (SaveLastState: LastFreqText, LastMode, LastFilter).
enum class SaveLast { No, Yes };

// ---- port -------------------------------------------------------------

// Opens IcomPort with the controller's settings (COM_PORT, COM_BAUD,
// COM_DATA, COM_STOP, COM_PARI, COM_PROT) and queues of 1000 bytes; the open
// purges both sides. 1 opened, 0 failed (after the "COM-ERROR" box; the
// operations then go on without a port and time out).
int OpenRadioPort();
// Purges the receive and transmit sides and closes IcomPort.
void CloseRadioPort();
// Drops whatever waits in the receive queue (TUNE does this first).
void DropInput();

// ---- frequency --------------------------------------------------------

// SaveLastState when save is Yes; CurFreqText = freqText as given (callers
// normalise first) and CurFreqHz from it; CI-V 05 with CurFreqText; FB.
OpResult SetFrequency(const char* freqText, SaveLast save, Pace pace = Pace::CmdDelay);
// The same with the frequency in hertz (CurFreqText becomes its FreqText).
OpResult SetFrequencyHz(FreqHz hz, SaveLast save, Pace pace = Pace::CmdDelay);
// CI-V 05 with freqText; FB. RadioState is not touched.
OpResult SendFrequency(const char* freqText, Pace pace = Pace::CmdDelay);
// CI-V 03; reply kind 3 (CurFreqText, CurFreqHz).
OpResult ReadFrequency(Pace pace = Pace::CmdDelay);

// ---- mode and filter --------------------------------------------------

// CurMode/CurModeName = mode, CurFilter/CurFilterName = filter; CI-V 06
// with them; FB. A mode without a mode byte (index 9 "SKI") sends nothing.
OpResult SetModeFilter(int mode, int filter, Pace pace = Pace::CmdDelay);
// CI-V 06 with mode and filter; FB. RadioState is not touched.
OpResult SendModeFilter(int mode, int filter, Pace pace = Pace::CmdDelay);
// CI-V 04; reply kind 4 (CurMode, CurModeName, CurFilter, CurFilterName).
OpResult ReadMode(Pace pace = Pace::CmdDelay);

// ---- S-meter and squelch ----------------------------------------------

// CI-V 15 02; reply kind 22 (SMeterRaw). SMeterTextBuf is not changed
// (SMeterText does that where a display shows it).
OpResult ReadSMeter(Pace pace = Pace::CmdDelay);

// Squelch source of a radio record's SQL-SH value.
enum class SqlRule {
    Frame,   // SQL-SH 0: CI-V 15 01, reply kind 21
    RiLine,  // SQL-SH 1: the port's RI line, no frame
    None,    // any other value: the squelch is not read
};
SqlRule SqlRuleOf(int sqlSh);
// The rule of the selected radio's record; None when no radio is selected.
SqlRule SelectedSqlRule();
// Reads SqlOpen by rule. Frame: CI-V 15 01 and its reply (Ok, Refused,
// TimedOut; without a reply SqlOpen = SQL_UNKNOWN). RiLine: DelayMs(ringWaitMs) when
// ringWaitMs > 0 (the scan waits 10 ms, the Remote dialog none), then
// SqlFromRing (an unknown state takes the line as read); Ok. None: nothing;
// NotSent.
OpResult ReadSquelch(SqlRule rule, int ringWaitMs = 0, Pace pace = Pace::CmdDelay);

// ---- levels (the Extended dialog's bars, TX power) --------------------

enum class Level {
    Af,       // 14 01            AfLevel
    Rf,       // 14 02            RfLevel
    Sql,      // 14 03            SqlLevel
    NrLevel,  // 14 06            NrLevel
    PbtH,     // 14 07            PbtH
    PbtL,     // 14 08            PbtL
    NbLevel,  // 14 12            NbLevel
    TxPower,  // read 14 0A, set 1A 05 00 01   TxPower
    CwSpeed,  // read 14 0C, set 1A 05 00 13   CwSpeed
    NbWidth,  // 1A 05 01 13 (reply kind 26)   NbWidth
    Count,    // the number of levels above, not a level
};
// The RadioState field of a level.
int32_t& LevelField(Level level);
// Reads the level; reply kind 20 (26 for NbWidth) sets its field.
OpResult ReadLevel(Level level, Pace pace = Pace::CmdDelay);
// field = value (see "Set..." above), the set frame with value (0..255,
// sent as hh ll); FB.
OpResult SetLevel(Level level, int value, Pace pace = Pace::CmdDelay);
// The set frame only; the field is not touched.
OpResult SendLevel(Level level, int value, Pace pace = Pace::CmdDelay);

// ---- switches ---------------------------------------------------------

enum class Switch {
    Ant,      // 12 n                          Ant     0..1
    Att,      // 11 00|10|20|30 (address 70: 00|12)  Att  0..3 (address 70: 0..1)
    Preamp,   // 16 02 n                       Preamp  0..2
    Dup,      // 0F 10|11|12                   Dup     0..2
    Agc,      // 16 12 n                       Agc     0..3
    Anf,      // 16 41 n                       AnfOn   0..1
    Nb,       // 16 22 n                       NbOn    0..1
    Nr,       // 16 40 n                       NrOn    0..1
    Vfo,      // 07 00|01                      VfoB    0..1
    MemMode,  // 07 (VFO) | 08 (memory)        MemMode 0..1
    Count,    // the number of switches above, not a switch
};
// The RadioState field of a switch.
int32_t& SwitchField(Switch sw);
// Highest value of the switch's cycle on the active radio (the attenuator
// of the radio at address 70 has two steps, so its cycle runs 0, 1, 0).
int SwitchLast(Switch sw);
// field = value, its frame; FB. The field keeps its old value unless the
// radio confirmed (see "Set..." above). A value without a frame sends
// nothing and is kept (NotSent).
OpResult SetSwitch(Switch sw, int value, Pace pace = Pace::CmdDelay);
// The frame only; the field is not touched (the memory operations switch
// VFO and memory mode without changing the Remote dialog's toggles).
OpResult SendSwitch(Switch sw, int value, Pace pace = Pace::CmdDelay);
// The value after the field's in the switch's cycle: field + 1, back to 0
// after SwitchLast (or from a value outside the cycle).
int SwitchNext(Switch sw);
// One press of the switch's button: SetSwitch(sw, SwitchNext(sw)).
OpResult CycleSwitch(Switch sw, Pace pace = Pace::CmdDelay);
// CI-V 07 A0 (VFO B = VFO A); FB.
OpResult VfoEqual(Pace pace = Pace::CmdDelay);

// ---- tuning step ------------------------------------------------------

// The CI-V tuning-step code (0..9) of a step text: normalised with the
// fallback ".001", leading blanks dropped, StepTextToCode. stepText is not
// changed.
int StepCodeOf(const char* stepText);
// CI-V 10 code; FB.
OpResult SetStep(int code, Pace pace = Pace::CmdDelay);

// ---- RTTY settings (1A 05, reply kind 26) -----------------------------

enum class RttySetting {
    Mark,      // 1A 05 00 10   RttyMark
    Shift,     // 1A 05 00 11   RttyShift
    Keying,    // 1A 05 00 12   RttyKeying
    NewLine,   // 1A 05 01 07   RttyNewLine
    TwinPeak,  // 1A 05 00 09   TwinPeak
    Count,     // the number of settings above, not a setting
};
int32_t& RttyField(RttySetting setting);
// Reads the setting; reply kind 26 sets its field.
OpResult ReadRtty(RttySetting setting, Pace pace = Pace::CmdDelay);
// field = value; the set frame; FB.
OpResult SetRtty(RttySetting setting, int value, Pace pace = Pace::CmdDelay);

// ---- memory channels --------------------------------------------------
// The memory operations wait with Pace::NoDelay; the defaults below are
// that pace.

// CI-V 08 A0 bank (bank 1..5); FB.
OpResult SelectBank(int bank, Pace pace = Pace::NoDelay);
// CI-V 08 hh ll (channel as two BCD bytes, 1 -> 00 01); FB.
OpResult SelectChannel(int channel, Pace pace = Pace::NoDelay);
// CI-V 09: the VFO into the selected channel; FB.
OpResult VfoToMemory(Pace pace = Pace::NoDelay);
// CI-V 0B: clears the selected channel; FB.
OpResult ClearMemory(Pace pace = Pace::NoDelay);
// CI-V 1A 00 bank channel + the channel's data (CmdWriteMemory); FB.
// name is padded with blanks to 9 characters in the caller's buffer.
OpResult WriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup, char* name,
                     size_t nameSize, Pace pace = Pace::NoDelay);

// How a memory channel is stored (the memory command dialog's choice).
enum class StoreCommand {
    VfoToMemory = 0,  // CI-V 09: the VFO as it was programmed; the name is not sent
    WriteMemory = 1,  // CI-V 1A 00: frequency, mode, filter, duplex and name in one frame
};
// The last frame of writing one channel: VfoToMemory or WriteMemory with the
// arguments; FB without delay.
OpResult StoreChannel(StoreCommand command, int bank, int channel, const char* freqText, int mode, int filter, int dup,
                      char* name, size_t nameSize);
template <size_t N>
OpResult StoreChannel(StoreCommand command, int bank, int channel, const char* freqText, int mode, int filter, int dup,
                      char (&name)[N])
{
    return StoreChannel(command, bank, channel, freqText, mode, filter, dup, name, N);
}
// Clearing one channel: SelectChannel(channel), FB without delay,
// DelayMs(CmdDel), ClearMemory, FB without delay, DelayMs(CmdDel). When the
// selection is not confirmed (FA, no reply, or NotSent when no radio is
// selected) nothing more is sent and its result is returned; else the
// clear's result.
OpResult ClearChannel(int channel);

}  // namespace RadioOps
