#include "radio_ops.h"

#include <cstring>

#include "civ_frames.h"
#include "civ_receiver.h"
#include "common/msg.h"
#include "common/strings.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "radio_records.h"

namespace RadioOps {

namespace {

using Port = CIcomComPort;

int g_ActionDepth = 0;
bool g_ActionStopped = false;
// The action's last exchange without an answer showed the "Radio OFF"
// notice, and the radio has not answered since.
bool g_ActionTold = false;

// What a command with no state of its own puts into RadioState: nothing.
struct NoChange {
    void operator()() const { }
};

// The exchange of one command: the link brought in step first (what waits
// in the input dropped; after an answer that did not come in time, the
// resync), then the builder writes the frame, which tells whether it had one.
// change puts the command's values into RadioState once the frame may go (or
// has none to go): a command stopped before it (NotInStep, a probe the port
// refused) leaves RadioState as it was, the display included.
template <typename Build, typename Change = NoChange>
OpResult ExchangeInStep(Build build, int kind, Pace pace, Change change = {})
{
    // A command without a frame sends nothing, the probe of a resync neither.
    if (IcomPort.OutOfStep() && !IcomPort.HasFrame(build)) {
        change();
        return OpResult::NotSent;
    }
    switch (IcomPort.GetInStep()) {
    case Port::Step::InStep: break;
    case Port::Step::NotWritten: return OpResult::NotWritten;
    case Port::Step::Lost:
    case Port::Step::Busy: return OpResult::NotInStep;
    }
    change();
    if (!build())
        return OpResult::NotSent;
    // Nothing went out: no answer to wait for, and the box has told.
    if (IcomPort.m_WriteRefused)
        return OpResult::NotWritten;
    int ok = pace == Pace::CmdDelay ? IcomPort.WaitReply(kind) : IcomPort.WaitReplyNoDelay(kind);
    if (ok)
        return OpResult::Ok;
    return IcomPort.m_AwaitRefused ? OpResult::Refused : OpResult::TimedOut;
}

// Within an action (ActionScope) nothing more goes out once the radio was
// found gone.
template <typename Build, typename Change = NoChange>
OpResult Exchange(Build build, int kind, Pace pace, Change change = {})
{
    if (g_ActionDepth > 0 && g_ActionStopped)
        return OpResult::NotInStep;
    // A radio that has just not answered and is then found gone is told of
    // once: the resync after the time-out notice shows none of its own.
    const uint32_t notices = IcomPort.m_RadioOffNotices;
    const bool quiet = IcomPort.m_QuietLoss;
    IcomPort.m_QuietLoss = g_ActionDepth > 0 && g_ActionTold;
    const OpResult r = ExchangeInStep(build, kind, pace, change);
    IcomPort.m_QuietLoss = quiet;
    if (g_ActionDepth > 0) {
        if (r == OpResult::Ok || r == OpResult::Refused)
            g_ActionTold = false;  // the radio answered
        else if (IcomPort.m_RadioOffNotices != notices)
            g_ActionTold = true;
        if (r == OpResult::NotInStep)
            g_ActionStopped = true;
    }
    return r;
}

// The tables below have one row per value of their enum, in the enum's
// order, each row naming its value: a value added to an enum without its
// row, or rows out of order, stop the build.
template <typename Enum, typename Row, size_t N> constexpr bool OneRowPerValue(const Row (&rows)[N])
{
    if (N != static_cast<size_t>(Enum::Count))
        return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id != static_cast<Enum>(i))
            return false;
    return true;
}

struct LevelDef {
    Level id;
    int32_t* field;
    bool (Port::*read)();
    int kind;
    bool (Port::*set)(int);
};

constexpr LevelDef kLevelDefs[] = {
    {Level::Af, &RadioState.AfLevel, &Port::CmdReadAf, RK_LEVEL, &Port::CmdSetAf},
    {Level::Rf, &RadioState.RfLevel, &Port::CmdReadRf, RK_LEVEL, &Port::CmdSetRf},
    {Level::Sql, &RadioState.SqlLevel, &Port::CmdReadSqlLevel, RK_LEVEL, &Port::CmdSetSqlLevel},
    {Level::NrLevel, &RadioState.NrLevel, &Port::CmdReadNrLevel, RK_LEVEL, &Port::CmdSetNrLevel},
    {Level::PbtH, &RadioState.PbtH, &Port::CmdReadPbtH, RK_LEVEL, &Port::CmdSetPbtH},
    {Level::PbtL, &RadioState.PbtL, &Port::CmdReadPbtL, RK_LEVEL, &Port::CmdSetPbtL},
    {Level::NbLevel, &RadioState.NbLevel, &Port::CmdReadNbLevel, RK_LEVEL, &Port::CmdSetNbLevel},
    {Level::TxPower, &RadioState.TxPower, &Port::CmdReadTxPower, RK_LEVEL, &Port::CmdSetTxPower},
    {Level::CwSpeed, &RadioState.CwSpeed, &Port::CmdReadCwSpeed, RK_LEVEL, &Port::CmdSetCwSpeed},
    {Level::NbWidth, &RadioState.NbWidth, &Port::CmdReadNbWidth, RK_MEMORY, &Port::CmdSetNbWidth},
};
static_assert(OneRowPerValue<Level>(kLevelDefs), "one row per Level, in its order");

const LevelDef& DefOf(Level level) { return kLevelDefs[static_cast<int>(level)]; }

struct SwitchDef {
    Switch id;
    int32_t* field;
    int last;
    bool (Port::*set)(int);
};

constexpr SwitchDef kSwitchDefs[] = {
    {Switch::Ant, &RadioState.Ant, 1, &Port::CmdSetAnt},
    {Switch::Att, &RadioState.Att, 3, &Port::CmdSetAtt},
    {Switch::Preamp, &RadioState.Preamp, 2, &Port::CmdSetPreamp},
    {Switch::Dup, &RadioState.Dup, 2, &Port::CmdSetDup},
    {Switch::Agc, &RadioState.Agc, 3, &Port::CmdSetAgc},
    {Switch::Anf, &RadioState.AnfOn, 1, &Port::CmdSetAnf},
    {Switch::Nb, &RadioState.NbOn, 1, &Port::CmdSetNb},
    {Switch::Nr, &RadioState.NrOn, 1, &Port::CmdSetNr},
    {Switch::Vfo, &RadioState.VfoB, 1, &Port::CmdSelectVfo},
    {Switch::MemMode, &RadioState.MemMode, 1, &Port::CmdVfoMemMode},
};
static_assert(OneRowPerValue<Switch>(kSwitchDefs), "one row per Switch, in its order");

const SwitchDef& DefOf(Switch sw) { return kSwitchDefs[static_cast<int>(sw)]; }

struct RttyDef {
    RttySetting id;
    int32_t* field;
    bool (Port::*read)();
    bool (Port::*set)(int);
};

constexpr RttyDef kRttyDefs[] = {
    {RttySetting::Mark, &RadioState.RttyMark, &Port::CmdReadRttyMark, &Port::CmdSetRttyMark},
    {RttySetting::Shift, &RadioState.RttyShift, &Port::CmdReadRttyShift, &Port::CmdSetRttyShift},
    {RttySetting::Keying, &RadioState.RttyKeying, &Port::CmdReadRttyKeying, &Port::CmdSetRttyKeying},
    {RttySetting::NewLine, &RadioState.RttyNewLine, &Port::CmdReadRttyNewLine, &Port::CmdSetRttyNewLine},
    {RttySetting::TwinPeak, &RadioState.TwinPeak, &Port::CmdReadTwinPeak, &Port::CmdSetTwinPeak},
};
static_assert(OneRowPerValue<RttySetting>(kRttyDefs), "one row per RttySetting, in its order");

const RttyDef& DefOf(RttySetting setting) { return kRttyDefs[static_cast<int>(setting)]; }

void CmdDelay() { DelayMs(static_cast<uint32_t>(CmdDel > 0 ? CmdDel : 0)); }

// A set command's one field: value goes in once the frame may go. When the
// port then refused the frame, or (keepUnconfirmed) the radio refused it or
// did not answer, the field gets back the value it had, unless something
// else set it meanwhile (a handler that ran during the wait).
template <typename Build> OpResult SetField(int32_t& field, int value, bool keepUnconfirmed, Pace pace, Build build)
{
    int32_t had = field;
    bool changed = false;
    auto change = [&] {
        had = field;
        field = value;
        changed = true;
    };
    const OpResult r = Exchange(build, RK_FB, pace, change);
    const bool unconfirmed = r == OpResult::Refused || r == OpResult::TimedOut;
    if (changed && field == value && (r == OpResult::NotWritten || (keepUnconfirmed && unconfirmed)))
        field = had;
    return r;
}

// A frequency change: the current frequency and, with SaveLast::Yes, the
// last state go in once the frame may go, and back when the port refused it.
template <typename SetCurrent>
OpResult ChangeFrequency(const char* sent, SaveLast save, Pace pace, SetCurrent setCurrent)
{
    struct {
        char freqText[16];
        FreqHz freqHz;
        char lastFreqText[16];
        int32_t lastMode, lastFilter;
    } had {};
    bool changed = false;
    auto change = [&] {
        StrCopy(had.freqText, CurFreqText);
        had.freqHz = CurFreqHz;
        StrCopy(had.lastFreqText, LastFreqText);
        had.lastMode = LastMode;
        had.lastFilter = LastFilter;
        if (save == SaveLast::Yes)
            SaveLastState();
        setCurrent();
        changed = true;
    };
    const OpResult r = Exchange([&] { return IcomPort.CmdSetFreq(sent); }, RK_FB, pace, change);
    if (changed && r == OpResult::NotWritten && std::strcmp(CurFreqText, sent) == 0) {
        StrCopy(CurFreqText, had.freqText);
        CurFreqHz = had.freqHz;
        StrCopy(LastFreqText, had.lastFreqText);
        LastMode = had.lastMode;
        LastFilter = had.lastFilter;
    }
    return r;
}

}  // namespace

ActionScope::ActionScope()
{
    if (g_ActionDepth++ == 0)
        g_ActionStopped = g_ActionTold = false;
}

ActionScope::~ActionScope()
{
    if (g_ActionDepth > 0 && --g_ActionDepth == 0)
        g_ActionStopped = g_ActionTold = false;
}

bool ActionStopped() { return g_ActionDepth > 0 && g_ActionStopped; }

// ---- port

int OpenRadioPort() { return IcomPort.Open(COM_PORT, COM_BAUD, COM_DATA, COM_STOP, COM_PARI, COM_PROT, 1000, 1000); }

void CloseRadioPort()
{
    IcomPort.ClrRXBuf();
    IcomPort.ClrTXBuf();
    IcomPort.Close();
}

void DropInput() { IcomPort.ClrRXBuf(); }

// ---- frequency

OpResult SetFrequency(const char* freqText, SaveLast save, Pace pace)
{
    // A copy: the caller's text may be one of the fields that change.
    char sent[16];
    StrCopy(sent, freqText ? freqText : "");
    return ChangeFrequency(sent, save, pace, [&] { SetCurFreqText(sent); });
}

OpResult SetFrequencyHz(FreqHz hz, SaveLast save, Pace pace)
{
    char sent[16];
    HzToFreqText(sent, static_cast<uint64_t>(hz < 0 ? 0 : hz));
    return ChangeFrequency(sent, save, pace, [&] { SetCurFreqHz(hz); });
}

OpResult SendFrequency(const char* freqText, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdSetFreq(freqText); }, RK_FB, pace);
}

OpResult ReadFrequency(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdReadFreq(); }, RK_FREQ, pace);
}

// ---- mode and filter

OpResult SetModeFilter(int mode, int filter, Pace pace)
{
    struct {
        int32_t mode, filter;
        char modeName[8], filterName[8];
    } had {};
    bool changed = false;
    auto change = [&] {
        had.mode = CurMode;
        had.filter = CurFilter;
        StrCopy(had.modeName, CurModeName);
        StrCopy(had.filterName, CurFilterName);
        SetCurMode(mode);
        SetCurFilter(filter);
        changed = true;
    };
    const OpResult r = Exchange([&] { return IcomPort.CmdSetMode(mode, filter); }, RK_FB, pace, change);
    if (changed && r == OpResult::NotWritten && CurMode == mode && CurFilter == filter) {
        CurMode = had.mode;
        CurFilter = had.filter;
        StrCopy(CurModeName, had.modeName);
        StrCopy(CurFilterName, had.filterName);
    }
    return r;
}

OpResult SendModeFilter(int mode, int filter, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdSetMode(mode, filter); }, RK_FB, pace);
}

OpResult ReadMode(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdReadMode(); }, RK_MODE, pace);
}

// ---- S-meter and squelch

OpResult ReadSMeter(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdReadSMeter(); }, RK_SMETER, pace);
}

SqlRule SqlRuleOf(int sqlSh)
{
    if (sqlSh == 0)
        return SqlRule::Frame;
    if (sqlSh == 1)
        return SqlRule::RiLine;
    return SqlRule::None;
}

SqlRule SelectedSqlRule()
{
    if (RadioSelection < 0 || RadioSelection > 3)
        return SqlRule::None;
    return SqlRuleOf(RadioTable[RadioSelection].SQL_SH);
}

OpResult ReadSquelch(SqlRule rule, int ringWaitMs, Pace pace)
{
    switch (rule) {
    case SqlRule::Frame: {
        const OpResult r = Exchange([&] { return IcomPort.CmdReadSql(); }, RK_SQL, pace);
        // Asked and not answered: the squelch is not known. Not asked
        // (NotInStep, NotWritten): the state stays as it was.
        if (r == OpResult::Refused || r == OpResult::TimedOut)
            SqlOpen = SQL_UNKNOWN;
        return r;
    }
    case SqlRule::RiLine:
        if (ringWaitMs > 0)
            DelayMs(static_cast<uint32_t>(ringWaitMs));
        IcomPort.SqlFromRing();
        // The line read tells the state even when it has not changed since
        // the read before.
        if (SqlOpen == SQL_UNKNOWN && IcomPort.IsOpen())
            SqlOpen = IcomPort.m_RING;
        return OpResult::Ok;
    case SqlRule::None: break;
    }
    return OpResult::NotSent;
}

// ---- levels

int32_t& LevelField(Level level) { return *DefOf(level).field; }

OpResult ReadLevel(Level level, Pace pace)
{
    const LevelDef& d = DefOf(level);
    return Exchange([&] { return (IcomPort.*d.read)(); }, d.kind, pace);
}

OpResult SetLevel(Level level, int value, Pace pace)
{
    const LevelDef& d = DefOf(level);
    return SetField(*d.field, value, false, pace, [&] { return (IcomPort.*d.set)(value); });
}

OpResult SendLevel(Level level, int value, Pace pace)
{
    return Exchange([&] { return (IcomPort.*DefOf(level).set)(value); }, RK_FB, pace);
}

// ---- switches

int32_t& SwitchField(Switch sw) { return *DefOf(sw).field; }

int SwitchLast(Switch sw)
{
    if (sw == Switch::Att && CivAddress == 0x70)
        return 1;
    return DefOf(sw).last;
}

OpResult SetSwitch(Switch sw, int value, Pace pace)
{
    // A switch shows what the radio confirmed: one it refused or left
    // unanswered keeps its value, and the next press cycles on from there.
    const SwitchDef& d = DefOf(sw);
    return SetField(*d.field, value, true, pace, [&] { return (IcomPort.*d.set)(value); });
}

OpResult SendSwitch(Switch sw, int value, Pace pace)
{
    return Exchange([&] { return (IcomPort.*DefOf(sw).set)(value); }, RK_FB, pace);
}

int SwitchNext(Switch sw)
{
    int next = SwitchField(sw) + 1;
    return (next > SwitchLast(sw) || next < 1) ? 0 : next;
}

OpResult CycleSwitch(Switch sw, Pace pace) { return SetSwitch(sw, SwitchNext(sw), pace); }

OpResult VfoEqual(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdVfoEqual(); }, RK_FB, pace);
}

// ---- tuning step

int StepCodeOf(const char* stepText)
{
    char code[16];
    StrCopy(code, stepText ? stepText : "");
    NormalizeFreqText(code, ".001");
    StrTrimLeading(code, ' ');
    return StepTextToCode(code);
}

OpResult SetStep(int code, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdSetStep(code); }, RK_FB, pace);
}

// ---- RTTY settings

int32_t& RttyField(RttySetting setting) { return *DefOf(setting).field; }

OpResult ReadRtty(RttySetting setting, Pace pace)
{
    return Exchange([&] { return (IcomPort.*DefOf(setting).read)(); }, RK_MEMORY, pace);
}

OpResult SetRtty(RttySetting setting, int value, Pace pace)
{
    const RttyDef& d = DefOf(setting);
    return SetField(*d.field, value, false, pace, [&] { return (IcomPort.*d.set)(value); });
}

// ---- memory channels

OpResult SelectBank(int bank, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdSelectBank(bank); }, RK_FB, pace);
}

OpResult SelectChannel(int channel, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdSelectChannel(channel); }, RK_FB, pace);
}

OpResult VfoToMemory(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdVfoToMem(); }, RK_FB, pace);
}

OpResult ClearMemory(Pace pace)
{
    return Exchange([&] { return IcomPort.CmdClearMemory(); }, RK_FB, pace);
}

OpResult WriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup, char* name,
                     size_t nameSize, Pace pace)
{
    return Exchange([&] { return IcomPort.CmdWriteMemory(bank, channel, freqText, mode, filter, dup, name, nameSize); },
                    RK_FB, pace);
}

OpResult StoreChannel(StoreCommand command, int bank, int channel, const char* freqText, int mode, int filter, int dup,
                      char* name, size_t nameSize)
{
    if (command == StoreCommand::VfoToMemory)
        return VfoToMemory(Pace::NoDelay);
    return WriteMemory(bank, channel, freqText, mode, filter, dup, name, nameSize, Pace::NoDelay);
}

OpResult ClearChannel(int channel)
{
    // A selection the radio did not take would let the 0B clear whichever
    // channel it has selected.
    const OpResult selected = SelectChannel(channel, Pace::NoDelay);
    if (selected != OpResult::Ok)
        return selected;
    CmdDelay();
    OpResult r = ClearMemory(Pace::NoDelay);
    CmdDelay();
    return r;
}

}  // namespace RadioOps
