// Keying one character through the PC speaker or the sound card, and the
// sound-card device with its two tone buffers.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wave_out.h"

constexpr int32_t ToneSampleRate = 11025;
constexpr uint8_t ToneSilence = 127;

extern std::unique_ptr<plat::WaveOut> WaveOutHandle;  // null while none is open
extern int32_t WavePrepared;  // set by every opening attempt, cleared by CloseWaveOut
extern int32_t DotSamples, DashSamples;
extern int32_t DotPeriods, DashPeriods;
extern uint8_t* DotBuffer;
extern uint8_t* DashBuffer;
extern double TonePhase;

// Keys one character with its pauses and logs it to the control file.
void SendMorseChar(char ch);
// Opens the sound card and builds both buffers (once per opening).
void OpenWaveOut();
// Stops and closes the device, then releases the buffers.
void CloseWaveOut();
// kind 1 dot, 2 dash.
void BuildToneBuffer(uint8_t* buffer, int kind);
void PlayBeep(int32_t freqHz, int32_t durationMs);
// Plays "cq" on the PC speaker (the options dialog's test).
void OnCwTest();
