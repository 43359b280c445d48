#include "cwtrainer/tone_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <new>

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

using Clock = std::chrono::steady_clock;
constexpr int64_t FineWaitUs = 4000;

// Waits until the deadline while dispatching events: DelayMs for the bulk,
// then short sleeps between event passes for the last milliseconds, so that
// the pauses keep to the millisecond also when a timer wakes late.
static void WaitUntil(Clock::time_point deadline)
{
    for (;;) {
        const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (leftUs <= 0)
            return;
        if (leftUs > FineWaitUs + 1000) {
            DelayMs(static_cast<uint32_t>((leftUs - FineWaitUs) / 1000));
            continue;
        }
        PumpMessages();
        const auto restUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (restUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(restUs, 200)));
    }
}

static Clock::time_point After(Clock::time_point from, int32_t ms)
{
    return from + std::chrono::milliseconds(ms > 0 ? ms : 0);
}

static void Wait(int32_t ms)
{
    if (ms > 0)
        WaitUntil(After(Clock::now(), ms));
}

void PlayBeep(int32_t freqHz, int32_t durationMs)
{
    plat::SpeakerTone(freqHz > 0 ? static_cast<uint32_t>(freqHz) : 0u,
                      durationMs > 0 ? static_cast<uint32_t>(durationMs) : 0u);
}

void SendMorseChar(char ch)
{
    if (ch == ' ') {
        Wait(WordGapMs);
        LogSentChar(' ');
        return;
    }
    if (ch == '\n' || ch == '\r') {
        Wait(WordGapMs);
        LogLine("\n");
        return;
    }
    const char u = ToUpperChar(ch);
    const char* code = MorseCode(FindMorseIndex(u));

    // Each pause is timed from the start of its element, so that neither
    // the tone's own length nor the write add to the element's time.
    Clock::time_point next = Clock::now();
    if (CW_Audio == 0) {
        for (const char* p = code; *p; ++p) {
            if (*p != '.' && *p != '-')
                continue;
            const int32_t length = *p == '.' ? DotMs : DashMs;
            const Clock::time_point start = Clock::now();
            PlayBeep(CW_Pitch, length);
            next = After(After(start, length), ElementGapMs);
            WaitUntil(next);
        }
    } else if (CW_Audio == 1) {
        for (const char* p = code; *p; ++p) {
            if (*p != '.' && *p != '-')
                continue;
            const bool dot = *p == '.';
            const Clock::time_point start = Clock::now();
            if (WaveOutHandle && DotBuffer && DashBuffer) {
                if (dot)
                    WaveOutHandle->write(DotBuffer, static_cast<size_t>(DotSamples));
                else
                    WaveOutHandle->write(DashBuffer, static_cast<size_t>(DashSamples));
            }
            WaitUntil(After(start, dot ? WaveDotWaitMs : WaveDashWaitMs));
            next = After(After(start, dot ? WaveDotWaitMs : WaveDashWaitMs), ElementGapMs);
            WaitUntil(next);
        }
    }
    WaitUntil(After(next, CharGapMs));
    LogSentChar(u);
}

static void ReleaseToneBuffers()
{
    delete[] DotBuffer;
    delete[] DashBuffer;
    DotBuffer = nullptr;
    DashBuffer = nullptr;
}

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
        MsgBox("LuCW", "Error allocating memory!", 3);
        return;
    }

    WaveOutHandle = plat::CreateWaveOut();
    if (!WaveOutHandle || !WaveOutHandle->open()) {
        WaveOutHandle.reset();
        ReleaseToneBuffers();
        MsgBox("LuCW", "Error opening waveform audio device!", 3);
        return;
    }
    BuildToneBuffer(DotBuffer, 1);
    BuildToneBuffer(DashBuffer, 2);
}

void BuildToneBuffer(uint8_t* buffer, int kind)
{
    TonePhase = 0.0;
    const int32_t ramp = static_cast<int32_t>(DotSamples * 0.25);
    const double step = 1.0 / ramp;

    int32_t length = 0;
    int32_t periods = 0;
    if (kind == 1) {
        length = DotSamples;
        periods = DotPeriods;
    } else if (kind == 2) {
        length = DashSamples;
        periods = DashPeriods;
    }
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
    if (CW_Audio == 1) {
        CW_Audio = 0;
        switched = true;
    }
    if (CW_Audio == 0) {
        for (const char* p = "cq"; *p; ++p) {
            KeyBuffer[0] = *p;
            KeyBuffer[1] = 0;
            SendMorseChar(*p);
        }
    }
    if (switched)
        CW_Audio = 1;
}
