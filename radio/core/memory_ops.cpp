#include "memory_ops.h"

#include <cctype>
#include <cstring>

#include "common/msg.h"
#include "freq_text.h"
#include "icom_port.h"
#include "icom_settings.h"

namespace MemoryOps {

using RadioOps::OpResult;
using RadioOps::Pace;
using RadioOps::Switch;

namespace {

constexpr int kHighestChannel = 299;

bool IsDigits(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(p[i])))
            return false;
    return true;
}

template <size_t N> void CopyText(char (&to)[N], const char* from, size_t maxLen)
{
    size_t len = std::strlen(from);
    if (len > maxLen)
        len = maxLen;
    if (len > N - 1)
        len = N - 1;
    std::memcpy(to, from, len);
    to[len] = '\0';
}

}  // namespace

LineKind ReadMemoryLine(const char* line, ChannelData& out)
{
    const size_t len = std::strlen(line);
    if (len < 8 || line[6] != '=')
        return LineKind::Malformed;
    if (line[7] == '-')
        return LineKind::Untouched;
    if (!IsDigits(line + 2, 4))
        return LineKind::Malformed;
    const int channel = (line[2] - '0') * 1000 + (line[3] - '0') * 100 + (line[4] - '0') * 10 + (line[5] - '0');
    if (channel > kHighestChannel)
        return LineKind::Malformed;

    // The content from character 7 on; ParseLineField cuts its copy at 478.
    char content[500];
    CopyText(content, line + 7, sizeof content - 1);
    ChannelData d;
    d.channel = channel;
    char mode[8];
    SplitListLine(d.freqText, mode, content);
    // A frequency or a mode that is no value (a letter among the digits, a
    // line one column off: " FM") would program a guess, 10 MHz or AM,
    // over the channel: the line is not used. A blank mode column is AM.
    if (!NormalizeFreqText(d.freqText, "") || !IsModeColumn(mode))
        return LineKind::Malformed;

    const auto saved = RadioState;
    // A number tag whose value is no number, or is cut off, would program a
    // guess (0, or a number wrapped): the line is not used.
    bool noNumber = false;
    auto parse = [&](int tag) { noNumber = ParseLineField(content, tag) < 0 || noNumber; };
    parse(TAG_FI);
    ModeNameToIndex(mode);
    parse(TAG_SF);
    NormalizeFreqText(StepText, ".001");
    Dup = DUP_SIMPLEX;
    parse(TAG_DUP);
    Att = 0;
    parse(TAG_ATT);
    Preamp = 0;
    parse(TAG_PAMP);
    MemName[0] = '\0';
    parse(TAG_TXT);
    MemName[9] = '\0';
    if (noNumber || CurMode < MODE_USB || CurMode > MODE_RTTY_R || Att < 0 || Att > RadioOps::SwitchLast(Switch::Att)
        || Preamp < 0 || Preamp > 2 || Dup < DUP_SIMPLEX || Dup > DUP_PLUS) {
        RadioState = saved;
        return LineKind::Malformed;
    }
    d.mode = CurMode;
    d.filter = CurFilter;
    d.stepCode = RadioOps::StepCodeOf(StepText);
    d.dup = Dup;
    d.att = Att;
    d.preamp = Preamp;
    CopyText(d.name, MemName, 9);
    out = d;
    return LineKind::Program;
}

namespace {

void CmdDelay() { DelayMs(static_cast<uint32_t>(CmdDel > 0 ? CmdDel : 0)); }

}  // namespace

bool SelectMemoryBank(int bank, BankStart start)
{
    if (start == BankStart::MemoryModeFirst && RadioOps::SendSwitch(Switch::MemMode, 1, Pace::NoDelay) != OpResult::Ok)
        return false;
    if (!IcomPort.IsOpen())
        return false;
    return RadioOps::SelectBank(bank) == OpResult::Ok;
}

ChannelResult ClearOneChannel(int channel)
{
    // A selection the radio did not take would let the 0B clear whichever
    // channel it has selected.
    const OpResult selected = RadioOps::SelectChannel(channel);
    if (!IcomPort.IsOpen())
        return ChannelResult::PortLost;
    if (selected == OpResult::NotInStep)
        return ChannelResult::RadioLost;
    if (selected != OpResult::Ok)
        return ChannelResult::NotConfirmed;
    CmdDelay();
    const OpResult cleared = RadioOps::ClearMemory();
    CmdDelay();
    if (!IcomPort.IsOpen())
        return ChannelResult::PortLost;
    if (cleared == OpResult::NotInStep)
        return ChannelResult::RadioLost;
    return cleared == OpResult::Ok ? ChannelResult::Done : ChannelResult::NotConfirmed;
}

namespace {

// The frames of one channel in turn, each after the one before has had its
// reply (or its time-out).
class ChannelSteps {
public:
    // One exchange, unless the channel has been given up. A frame marked
    // vital (the selections; the frequency before a 09) that is not
    // confirmed gives the channel up. The result of the exchange.
    template <typename Op> OpResult Step(Op op, bool vital = false)
    {
        if (m_GivenUp)
            return OpResult::NotSent;
        const OpResult r = op();
        const bool ok = r == OpResult::Ok;
        m_All = m_All && ok;
        if (!IcomPort.IsOpen())
            m_Lost = m_GivenUp = true;
        else if (r == OpResult::NotInStep)
            m_RadioLost = m_GivenUp = true;
        else if (vital && !ok)
            m_GivenUp = true;
        return r;
    }
    ChannelResult Result() const
    {
        if (m_Lost)
            return ChannelResult::PortLost;
        if (m_RadioLost)
            return ChannelResult::RadioLost;
        return m_All ? ChannelResult::Done : ChannelResult::NotConfirmed;
    }

private:
    bool m_All = true;
    bool m_GivenUp = false;
    bool m_Lost = false;
    bool m_RadioLost = false;
};

}  // namespace

ChannelResult ProgramChannel(int bank, RadioOps::StoreCommand command, ChannelData& d)
{
    ChannelSteps s;
    constexpr bool kVital = true;
    // With 09 the VFO's frequency is what the channel gets.
    const bool freqVital = command == RadioOps::StoreCommand::VfoToMemory;
    s.Step([&] { return RadioOps::SelectChannel(d.channel); }, kVital);
    s.Step([] { return RadioOps::SendSwitch(Switch::MemMode, 0, Pace::NoDelay); });
    s.Step([] { return RadioOps::SendSwitch(Switch::Vfo, 0, Pace::NoDelay); });
    s.Step([&] { return RadioOps::SendFrequency(d.freqText, Pace::NoDelay); }, freqVital);
    s.Step([&] { return RadioOps::SendModeFilter(d.mode, d.filter, Pace::NoDelay); });
    s.Step([&] { return RadioOps::SetStep(d.stepCode, Pace::NoDelay); });
    s.Step([&] { return RadioOps::SendSwitch(Switch::Dup, d.dup, Pace::NoDelay); });
    s.Step([&] { return RadioOps::SendSwitch(Switch::Att, d.att, Pace::NoDelay); });
    s.Step([&] { return RadioOps::SendSwitch(Switch::Preamp, d.preamp, Pace::NoDelay); });
    s.Step([] { return RadioOps::VfoEqual(Pace::NoDelay); });
    s.Step([&] { return RadioOps::SelectChannel(d.channel); }, kVital);
    s.Step(
        [&] { return RadioOps::StoreChannel(command, bank, d.channel, d.freqText, d.mode, d.filter, d.dup, d.name); });
    return s.Result();
}

}  // namespace MemoryOps
