#include "memory_ops.h"

#include <cctype>
#include <cstring>

#include "common/msg.h"
#include "freq_text.h"
#include "icom_settings.h"

namespace MemoryOps {

using RadioOps::OpResult;
using RadioOps::Pace;
using RadioOps::Switch;

namespace {

constexpr int kHighestChannel = 299;
constexpr const char* kFallbackFreq = "  10.000,000";  // 10 MHz, as a FreqText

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
    NormalizeFreqText(d.freqText, kFallbackFreq);

    const auto saved = RadioState;
    ParseLineField(content, TAG_FI);
    ModeNameToIndex(mode);
    ParseLineField(content, TAG_SF);
    NormalizeFreqText(StepText, ".001");
    Dup = 0;
    ParseLineField(content, TAG_DUP);
    Att = 0;
    ParseLineField(content, TAG_ATT);
    Preamp = 0;
    ParseLineField(content, TAG_PAMP);
    MemName[0] = '\0';
    ParseLineField(content, TAG_TXT);
    MemName[9] = '\0';
    if (CurMode < 0 || CurMode > 8 || Att < 0 || Att > RadioOps::SwitchLast(Switch::Att) || Preamp < 0 || Preamp > 2
        || Dup < 0 || Dup > 2) {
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

bool SelectMemoryBank(int bank)
{
    const bool memMode = RadioOps::SendSwitch(Switch::MemMode, 1, Pace::NoDelay) == OpResult::Ok;
    const bool selected = RadioOps::SelectBank(bank) == OpResult::Ok;
    return memMode && selected;
}

bool ClearOneChannel(int channel)
{
    const bool selected = RadioOps::SelectChannel(channel) == OpResult::Ok;
    DelayMs(static_cast<uint32_t>(CmdDel));
    const bool cleared = RadioOps::ClearMemory() == OpResult::Ok;
    DelayMs(static_cast<uint32_t>(CmdDel));
    return selected && cleared;
}

bool ProgramChannel(int bank, RadioOps::StoreCommand command, ChannelData& d)
{
    bool all = true;
    auto take = [&all](OpResult r) { all = all && r == OpResult::Ok; };
    take(RadioOps::SelectChannel(d.channel));
    take(RadioOps::SendSwitch(Switch::MemMode, 0, Pace::NoDelay));
    take(RadioOps::SendSwitch(Switch::Vfo, 0, Pace::NoDelay));
    take(RadioOps::SendFrequency(d.freqText, Pace::NoDelay));
    take(RadioOps::SendModeFilter(d.mode, d.filter, Pace::NoDelay));
    take(RadioOps::SetStep(d.stepCode, Pace::NoDelay));
    take(RadioOps::SendSwitch(Switch::Dup, d.dup, Pace::NoDelay));
    take(RadioOps::SendSwitch(Switch::Att, d.att, Pace::NoDelay));
    take(RadioOps::SendSwitch(Switch::Preamp, d.preamp, Pace::NoDelay));
    take(RadioOps::VfoEqual(Pace::NoDelay));
    take(RadioOps::SelectChannel(d.channel));
    take(RadioOps::StoreChannel(command, bank, d.channel, d.freqText, d.mode, d.filter, d.dup, d.name));
    return all;
}

}  // namespace MemoryOps
