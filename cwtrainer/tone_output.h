// Keying one character through the PC speaker or the sound card, and the
// sound-card device with its two tone buffers.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wave_out.h"

constexpr int32_t ToneSampleRate = 11025;
constexpr uint8_t ToneSilence = 127;

extern std::unique_ptr<plat::WaveOut> WaveOutHandle;  // null while none is open
extern int32_t WavePrepared;                          // set by every opening attempt, cleared by CloseWaveOut
extern int32_t DotSamples, DashSamples;
extern int32_t DotPeriods, DashPeriods;
extern uint8_t* DotBuffer;
extern uint8_t* DashBuffer;
extern double TonePhase;

// Keys one character with its pauses and logs it to the control file.
void SendMorseChar(char ch);

// A sending run: everything keyed from its start to its end keeps to one
// timeline, each element starting where the element timing puts it after
// the run's start, so that late wake-ups do not add up; on the sound card
// the run is one unbroken stream of tones and silence, paced so that only
// WaveLeadSamples are queued ahead. Runs nest (the outermost one counts); a
// character keyed outside any run is a run of its own.
void BeginSendRun();
void EndSendRun();
struct SendRun {
    SendRun() { BeginSendRun(); }
    ~SendRun() { EndSendRun(); }
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;
};
// A pause of ms on the run's timeline (silence on the sound card).
void SendPause(int32_t ms);
// Samples the sound-card stream keeps queued ahead (50 ms).
constexpr int32_t WaveLeadSamples = ToneSampleRate * 50 / 1000;
// Set when the sound card failed during the current run; the device is then
// closed, the error box has been shown, and the sending loops end the run.
extern bool WaveOutLost;
// Opens the sound card and builds both buffers (once per opening).
void OpenWaveOut();
// Stops and closes the device, then releases the buffers.
void CloseWaveOut();
// kind 1 dot, 2 dash.
void BuildToneBuffer(uint8_t* buffer, int kind);
void PlayBeep(int32_t freqHz, int32_t durationMs);
// Plays "cq" on the PC speaker (the options dialog's test).
void OnCwTest();
