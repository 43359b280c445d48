#include "cwtrainer/tone_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/msg.h"
#include "common/strings.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "platform/speaker.h"

std::unique_ptr<plat::WaveOut> WaveOutHandle;
int32_t WavePrepared = 0;
int32_t DotSamples = 0, DashSamples = 0;
int32_t DotPeriods = 0, DashPeriods = 0;
uint8_t* DotBuffer = nullptr;
uint8_t* DashBuffer = nullptr;
double TonePhase = 0.0;

bool WaveOutLost = false;

using Clock = std::chrono::steady_clock;
constexpr int64_t FineWaitUs = 4000;
// Smallest piece written while the stream is paced (10 ms), the silence a
// stream that has stopped starts with, and the longest wait between two
// looks at what has played (so that what is shown follows the sound).
constexpr int64_t WaveChunkSamples = ToneSampleRate * 10 / 1000;
constexpr int64_t WavePrimeSamples = ToneSampleRate * plat::WaveOutPrimeMs / 1000;
constexpr uint32_t WaveLookMs = 4;
// Less than this still to play when a run starts (the end of the last run's
// silence, or what a device reports once it has played out): the stream is
// started afresh.
constexpr long WaveSettledSamples = ToneSampleRate * 20 / 1000;
// An element due longer ago than this (the loop was held up, for example by
// a message box) moves the rest of the run's timeline instead of rushing it.
constexpr int64_t TimelineSlipMs = 100;
// The longest a wait on the clock goes on after a stop.
constexpr int64_t StopLookMs = 10;

namespace {

// The current run. Its deadline is `ms` of element timing after `start`
// (speaker, and a sound card without a device); on a stream the deadline is
// sample ms * 11025 / 1000 of the run's stream, of which `written` samples
// have been queued. The stream goes to `device` with the tone buffers `dot`
// and `dash`: the sound card's, or the speaker's stand-in's. `speaker`: the
// tones go to a speaker device, which blocks for each and cannot be cut; any
// other run can be stopped. `stopped`: the stream was dropped (or the
// silent waits were cut short), the rest of the run writes, waits and shows
// nothing.
struct Timeline {
    int depth = 0;
    bool stream = false;
    bool standIn = false;
    bool speaker = false;
    bool stopped = false;
    Clock::time_point start;
    int64_t ms = 0;
    int64_t written = 0;
    plat::WaveOut* device = nullptr;
    const uint8_t* dot = nullptr;
    const uint8_t* dash = nullptr;
    int64_t dotSamples = 0, dashSamples = 0;
} Run;

// Waits until the deadline while dispatching events: DelayMs for the bulk,
// in slices of at most StopLookMs so that a stop ends the wait at once,
// then short sleeps between event passes for the last milliseconds, so that
// the pauses keep to the millisecond also when a timer wakes late.
void WaitUntil(Clock::time_point deadline)
{
    for (;;) {
        if (Run.stopped)
            return;
        const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (leftUs <= 0)
            return;
        if (leftUs > FineWaitUs + 1000) {
            DelayMs(static_cast<uint32_t>(std::min<int64_t>((leftUs - FineWaitUs) / 1000, StopLookMs)));
            continue;
        }
        PumpMessages();
        const auto restUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (restUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(restUs, 200)));
    }
}

// The PC speaker's stand-in where no speaker device is present: the sound
// card, opened for a run and closed at its end, with tone buffers of the
// speaker's element lengths, so that its tones go out as one stream on the
// element timing as the sound card's do.
struct SpeakerStandIn {
    std::unique_ptr<plat::WaveOut> device;
    std::vector<uint8_t> dot, dash;
} StandIn;

// What is to happen when the stream has played up to a sample of the run.
struct SoundAction {
    int64_t at;
    std::function<void()> fn;
};
std::deque<SoundAction> Actions;

// The device went away during a run; the next run opens it again.
bool WaveOutGone = false;

int64_t StreamSamplesAt(int64_t ms) { return ms * ToneSampleRate / 1000; }

Clock::time_point Deadline() { return Run.start + std::chrono::milliseconds(Run.ms); }

void ReleaseToneBuffers()
{
    delete[] DotBuffer;
    delete[] DashBuffer;
    DotBuffer = nullptr;
    DashBuffer = nullptr;
}

void RunAllActions()
{
    while (!Actions.empty()) {
        std::function<void()> fn = std::move(Actions.front().fn);
        Actions.pop_front();
        fn();
    }
}

// The sound card's error box, with the device's reason on a line of its own
// (also on standard error). It comes up by itself, often at a key typed for
// a run: keys typed after it do not dismiss it unread.
std::function<void()> WaveOutErrorHook;

void ShowWaveOutError(const std::string& reason)
{
    std::string text = "Error opening waveform audio device!";
    if (!reason.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
        text += "\n\n" + reason;
    }
    if (WaveOutErrorHook)
        WaveOutErrorHook();
    MsgBoxUnbidden("LuCW", text.c_str(), BOX_ERROR);
}

void CloseStandIn()
{
    if (StandIn.device) {
        StandIn.device->reset();
        StandIn.device->close();
        StandIn.device.reset();
    }
}

// The device failed while sending: close it, say so once, and let the rest
// of the run keep its time silently until the loops end it.
void LoseWaveOut()
{
    std::string reason;
    if (Run.standIn) {
        if (StandIn.device)
            reason = StandIn.device->failureText();
        CloseStandIn();
    } else if (WaveOutHandle) {
        reason = WaveOutHandle->failureText();
        WaveOutHandle->reset();
        WaveOutHandle->close();
        WaveOutHandle.reset();
        ReleaseToneBuffers();
        WavePrepared = 0;  // the next opening tries again
        WaveOutGone = true;
    }
    Run.stream = false;
    Run.device = nullptr;
    Run.start = Clock::now() - std::chrono::milliseconds(Run.ms);
    RunAllActions();
    if (!WaveOutLost) {
        WaveOutLost = true;
        ShowWaveOutError(reason);
    }
}

// What the device still has to play: `known` when this pass has asked it
// already, else asked now; -1 with the device lost (it is then closed).
long QueuedSamples(long known = -1)
{
    if (known >= 0)
        return known;
    const long queued = Run.device ? Run.device->queued() : -1;
    if (queued < 0)
        LoseWaveOut();
    return queued;
}

// Runs the actions whose sample has started to play; the milliseconds to
// the next one (or `idle` when none waits). `queued`: what the device
// reported on the way, -1 when it was not asked.
uint32_t ServiceActions(uint32_t idle, long& queued)
{
    queued = -1;
    if (!Run.stream) {
        RunAllActions();
        return idle;
    }
    if (Actions.empty())
        return idle;
    queued = QueuedSamples();
    if (queued < 0)
        return idle;
    const int64_t played = Run.written - queued;
    while (!Actions.empty() && Actions.front().at <= played) {
        std::function<void()> fn = std::move(Actions.front().fn);
        Actions.pop_front();
        fn();
        if (!Run.stream || Run.stopped)
            return idle;
    }
    if (Actions.empty())
        return idle;
    return static_cast<uint32_t>(std::max<int64_t>(1, (Actions.front().at - played) * 1000 / ToneSampleRate));
}

// Queues samples (null: silence) on the stream, keeping WaveLeadSamples
// queued (the device buffer full, the rest in memory); waits for
// room in DelayMs, so events are handled meanwhile, and runs what is due to
// be shown. False when the device failed (it is then closed) or the run was
// stopped.
bool StreamOut(const uint8_t* data, int64_t count, bool ofRun = true)
{
    static const std::vector<uint8_t> silence(WaveLeadSamples, ToneSilence);
    while (count > 0) {
        long known = -1;
        const uint32_t nextAction = ServiceActions(WaveLookMs, known);
        if (!Run.device || !Run.stream || Run.stopped)
            return false;
        const long queued = QueuedSamples(known);
        if (queued < 0)
            return false;
        const int64_t room = std::min<int64_t>(WaveLeadSamples - queued, static_cast<int64_t>(silence.size()));
        const int64_t want = std::min<int64_t>(count, WaveChunkSamples);
        if (room < want) {
            // As far ahead as it goes: let it play. A device that takes
            // nothing for a while (the machine is short of memory, the
            // server is busy) is waited for: only its own state (queued()
            // failing) tells that it has gone.
            Run.device->start();
            const int64_t forRoom = std::max<int64_t>(1, (want - room) * 1000 / ToneSampleRate);
            DelayMs(static_cast<uint32_t>(std::min<int64_t>({forRoom, nextAction, WaveLookMs})));
            continue;
        }
        const int64_t n = std::min(count, room);
        if (!Run.device->write(data ? data : silence.data(), static_cast<size_t>(n))) {
            LoseWaveOut();
            return false;
        }
        if (data)
            data += n;
        count -= n;
        if (ofRun)
            Run.written += n;
    }
    return true;
}

// Moves the deadline on by ms and waits for it: on the stream by queueing
// the silence up to it, else on the clock.
void Advance(int32_t ms)
{
    if (Run.stopped)
        return;
    Run.ms += ms > 0 ? ms : 0;
    if (Run.stream) {
        const int64_t gap = StreamSamplesAt(Run.ms) - Run.written;
        if (gap > 0 && StreamOut(nullptr, gap))
            return;
        if (Run.stream || Run.stopped)
            return;
    }
    WaitUntil(Deadline());
}

// An element is due: on the clock, a run that was held up long past its
// deadline goes on from now.
void CatchUp()
{
    const Clock::time_point now = Clock::now();
    if (now - Deadline() > std::chrono::milliseconds(TimelineSlipMs))
        Run.start = now - std::chrono::milliseconds(Run.ms);
    WaitUntil(Deadline());
}

// After the device went away, a run opens it again itself (and says so when
// that fails, every run, rather than keying silently).
void ReopenLostWaveOut()
{
    WavePrepared = 0;
    OpenWaveOut();
    if (!WaveOutHandle)
        WaveOutLost = true;
}

// Fills buffer with a tone of length samples by the synthesis of
// BuildToneBuffer: whole periods only, ramps of a quarter of the dot.
void SynthesizeTone(uint8_t* buffer, int32_t length, int32_t periods, int32_t dotSamples)
{
    TonePhase = 0.0;
    const int32_t ramp = static_cast<int32_t>(dotSamples * 0.25);
    const double step = 1.0 / ramp;
    if (length < 1 || !buffer)
        return;
    double gain = 0.0;
    int32_t completed = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (i >= 1 && i <= ramp) {
            gain += step;
            if (gain > 1.0)
                gain = 1.0;
        }
        if (i > length - ramp - 1) {
            gain -= step;
            if (gain < 0.0)
                gain = 0.0;
        }
        buffer[i] = static_cast<uint8_t>(static_cast<int>(std::sin(TonePhase) * 127.0 * gain + 127.0));
        TonePhase = TonePhase + CW_Pitch * TwoPi / ToneSampleRate;
        if (TonePhase > TwoPi) {
            TonePhase -= TwoPi;
            ++completed;
        }
        if (completed >= periods)
            buffer[i] = ToneSilence;
    }
}

// A speaker run with no speaker device: the stand-in is opened with its tone
// buffers at the current speed and pitch. False where the sound card cannot
// be had either; the run then keeps its time silently, and the reason goes
// to standard error once.
bool OpenStandIn()
{
    ComputeTiming();
    const int32_t dotSamples = ToneSampleRate * DotMs / 1000;
    const int32_t dashSamples = ToneSampleRate * DashMs / 1000;
    StandIn.dot.assign(static_cast<size_t>(std::max(dotSamples, 0)), ToneSilence);
    StandIn.dash.assign(static_cast<size_t>(std::max(dashSamples, 0)), ToneSilence);
    SynthesizeTone(StandIn.dot.data(), dotSamples, static_cast<int32_t>(DotMs * 0.001 * CW_Pitch), dotSamples);
    SynthesizeTone(StandIn.dash.data(), dashSamples, static_cast<int32_t>(DashMs * 0.001 * CW_Pitch), dotSamples);
    StandIn.device = plat::CreateWaveOut();
    if (StandIn.device && StandIn.device->open())
        return true;
    static bool told = false;
    if (!told) {
        told = true;
        const std::string reason = StandIn.device ? StandIn.device->failureText() : std::string();
        std::fprintf(stderr, "%s: no PC speaker device and no sound card: the tones are silent pauses%s%s\n",
                     program_invocation_short_name, reason.empty() ? "" : ": ", reason.c_str());
    }
    StandIn.device.reset();
    return false;
}

}  // namespace

void BeginSendRun()
{
    if (Run.depth++ > 0)
        return;
    WaveOutLost = false;
    Actions.clear();
    Run.stopped = false;
    Run.start = Clock::now();
    Run.ms = 0;
    Run.written = 0;
    Run.stream = false;
    Run.standIn = false;
    Run.speaker = false;
    Run.device = nullptr;
    if (CW_Audio == CW_AUDIO_SOUNDCARD) {
        if (!WaveOutHandle && WaveOutGone)
            ReopenLostWaveOut();
        if (WaveOutHandle && DotBuffer && DashBuffer) {
            Run.stream = true;
            Run.device = WaveOutHandle.get();
            Run.dot = DotBuffer;
            Run.dash = DashBuffer;
            Run.dotSamples = DotSamples;
            Run.dashSamples = DashSamples;
        }
    } else if (CW_Audio == CW_AUDIO_SPEAKER && plat::SpeakerDevicePresent()) {
        Run.speaker = true;
    } else if (CW_Audio == CW_AUDIO_SPEAKER) {
        Run.standIn = true;
        if (OpenStandIn()) {
            Run.stream = true;
            Run.device = StandIn.device.get();
            Run.dot = StandIn.dot.data();
            Run.dash = StandIn.dash.data();
            Run.dotSamples = static_cast<int64_t>(StandIn.dot.size());
            Run.dashSamples = static_cast<int64_t>(StandIn.dash.size());
        }
    }
    if (!Run.stream)
        return;
    // A stream still playing the end of the last run goes straight on. One
    // that has played out is started afresh (a sound server would otherwise
    // count the time it ran dry against the next samples and skip the start
    // of the first element), with silence first; it starts playing only
    // once its buffer is full or the run has nothing more to give, so the
    // first element is in the server before playing begins.
    const long queued = QueuedSamples();
    if (queued >= 0 && queued < WaveSettledSamples && Run.device) {
        Run.device->reset();
        StreamOut(nullptr, WavePrimeSamples, false);
    }
}

void AwaitSendRun(const std::function<bool()>& until)
{
    Clock::time_point endBy {};
    bool endKnown = false;
    while (Run.depth > 0 && Run.stream && !Run.stopped && Run.device) {
        if (until && until())
            return;
        Run.device->start();
        long known = -1;
        const uint32_t nextAction = ServiceActions(WaveLookMs, known);
        if (!Run.stream || Run.stopped)
            break;
        if (Actions.empty()) {
            // Everything shown; wait for the sound to end as well (a device
            // may keep reporting a little delay after it has played out).
            const long queued = QueuedSamples(known);
            if (queued < 0)
                break;
            const Clock::time_point now = Clock::now();
            if (!endKnown) {
                endBy = now + std::chrono::milliseconds(queued * 1000 / ToneSampleRate + 20);
                endKnown = true;
            }
            if (queued == 0 || now >= endBy)
                break;
        }
        DelayMs(std::min(nextAction, WaveLookMs));
    }
    if (!Run.stopped)
        RunAllActions();
}

void EndSendRun()
{
    if (Run.depth == 1)
        AwaitSendRun({});
    if (Run.depth > 0)
        --Run.depth;
    if (Run.depth == 0) {
        Actions.clear();
        if (Run.standIn) {
            CloseStandIn();
            Run.standIn = false;
            Run.stream = false;
            Run.device = nullptr;
        }
    }
}

void WhenSounding(std::function<void()> fn)
{
    if (Run.stopped)
        return;
    if (Run.depth == 0 || !Run.stream) {
        fn();
        return;
    }
    Actions.push_back({Run.written, std::move(fn)});
}

void StopSending()
{
    if (Run.depth == 0 || Run.speaker || Run.stopped)
        return;
    // What has played already is still shown and logged (a character whose
    // last element has sounded, Stop falling in the pause after it), after
    // the sound has been dropped.
    const long queued = Run.device ? Run.device->queued() : -1;
    Run.stopped = true;
    std::vector<std::function<void()>> played;
    while (queued >= 0 && !Actions.empty() && Actions.front().at <= Run.written - queued) {
        played.push_back(std::move(Actions.front().fn));
        Actions.pop_front();
    }
    Actions.clear();
    if (Run.device)
        Run.device->reset();
    for (const std::function<void()>& fn : played)
        fn();
}

bool SendStopped() { return Run.stopped; }

void SendPause(int32_t ms)
{
    SendRun run;
    Advance(ms);
}

void PlayBeep(int32_t freqHz, int32_t durationMs)
{
    plat::SpeakerTone(freqHz > 0 ? static_cast<uint32_t>(freqHz) : 0u,
                      durationMs > 0 ? static_cast<uint32_t>(durationMs) : 0u);
}

void SendMorseChar(char ch)
{
    SendRun run;
    if (ch == ' ') {
        Advance(WordGapMs);
        WhenSounding([] { LogSentChar(' '); });
        return;
    }
    if (ch == '\n' || ch == '\r') {
        Advance(WordGapMs);
        WhenSounding([] { LogLine("\n"); });
        return;
    }
    const char u = ToUpperChar(ch);
    const char* code = MorseCode(FindMorseIndex(u));
    const bool speaker = CW_Audio == CW_AUDIO_SPEAKER;
    const bool keys = speaker || CW_Audio == CW_AUDIO_SOUNDCARD;
    // The character is logged once its last element has sounded: a Stop in
    // the pause after it leaves it logged, as it was heard whole.
    const char* last = nullptr;
    for (const char* p = code; keys && *p; ++p) {
        if (*p == '.' || *p == '-')
            last = p;
    }
    for (const char* p = code; last && p <= last && !Run.stopped; ++p) {
        if (*p != '.' && *p != '-')
            continue;
        const bool dot = *p == '.';
        // The speaker's tone is followed by the element pause alone; the
        // sound card's buffer is waited for with its margin.
        const int32_t toneMs = dot ? DotMs : DashMs;
        const int32_t waitMs = speaker ? toneMs : dot ? WaveDotWaitMs : WaveDashWaitMs;
        if (Run.stream) {
            StreamOut(dot ? Run.dot : Run.dash, dot ? Run.dotSamples : Run.dashSamples);
        } else {
            CatchUp();
            if (Run.speaker)
                PlayBeep(CW_Pitch, toneMs);
            else  // the tone's time in silence, as the speaker would block for it
                WaitUntil(Deadline() + std::chrono::milliseconds(toneMs));
        }
        if (p == last)
            WhenSounding([u] { LogSentChar(u); });
        Advance(waitMs + ElementGapMs);
    }
    Advance(CharGapMs);
    if (!last)
        WhenSounding([u] { LogSentChar(u); });
}

void SetWaveOutErrorHook(std::function<void()> hook) { WaveOutErrorHook = std::move(hook); }

void OpenWaveOut()
{
    if (WavePrepared || WaveOutHandle)
        return;
    ComputeTiming();
    WavePrepared = 1;

    DotSamples = ToneSampleRate * DotMs / 1000;
    DashSamples = ToneSampleRate * DashMs / 1000;
    DotPeriods = static_cast<int32_t>(DotMs * 0.001 * CW_Pitch);
    DashPeriods = static_cast<int32_t>(DashMs * 0.001 * CW_Pitch);

    DotBuffer = new (std::nothrow) uint8_t[DotSamples > 0 ? DotSamples : 1];
    DashBuffer = new (std::nothrow) uint8_t[DashSamples > 0 ? DashSamples : 1];
    if (!DotBuffer || !DashBuffer) {
        ReleaseToneBuffers();
        MsgBox("LuCW", "Error allocating memory!", BOX_ERROR);
        return;
    }

    WaveOutHandle = plat::CreateWaveOut();
    if (!WaveOutHandle || !WaveOutHandle->open()) {
        const std::string reason = WaveOutHandle ? WaveOutHandle->failureText() : std::string();
        WaveOutHandle.reset();
        ReleaseToneBuffers();
        ShowWaveOutError(reason);
        return;
    }
    WaveOutGone = false;
    BuildToneBuffer(DotBuffer, TONE_DOT);
    BuildToneBuffer(DashBuffer, TONE_DASH);
}

void BuildToneBuffer(uint8_t* buffer, int kind)
{
    if (kind == TONE_DOT)
        SynthesizeTone(buffer, DotSamples, DotPeriods, DotSamples);
    else if (kind == TONE_DASH)
        SynthesizeTone(buffer, DashSamples, DashPeriods, DotSamples);
    else
        TonePhase = 0.0;
}

void CloseWaveOut()
{
    if (!WavePrepared || !WaveOutHandle)
        return;
    // The device may still read from a queued buffer: stop it first.
    WaveOutHandle->reset();
    WaveOutHandle->close();
    WaveOutHandle.reset();
    ReleaseToneBuffers();
    WavePrepared = 0;
}

void OnCwTest()
{
    bool switched = false;
    if (CW_Audio == CW_AUDIO_SOUNDCARD) {
        CW_Audio = CW_AUDIO_SPEAKER;
        switched = true;
    }
    if (CW_Audio == CW_AUDIO_SPEAKER) {
        SendRun run;
        for (const char* p = "cq"; *p; ++p) {
            KeyBuffer[0] = *p;
            KeyBuffer[1] = 0;
            SendMorseChar(*p);
        }
    }
    if (switched)
        CW_Audio = CW_AUDIO_SOUNDCARD;
}
