// Keying one character through the PC speaker or the sound card, and the
// sound-card device with its two tone buffers.
#pragma once

#include <cstdint>
#include <functional>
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
// the run is one unbroken stream of tones and silence written ahead of the
// sound (WaveLeadSamples: the device buffer kept full and more in memory). What follows the sound (the character shown, the control file) is
// handed to WhenSounding. The outermost run ends when all it wrote has
// played. Runs nest (the outermost one counts); a character keyed outside
// any run is a run of its own.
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
// Samples the sound-card stream keeps queued ahead (one second: the device
// buffer and, beyond it, the memory queue its own thread passes on, so that
// the sound goes on while this thread is held up).
constexpr int32_t WaveLeadSamples = ToneSampleRate;
// Runs fn when what the run writes next starts to play; at once off the
// sound card's stream. Nothing after a stop.
void WhenSounding(std::function<void()> fn);
// Waits, handling events, until everything the run wrote has played and
// its WhenSounding work is done, or until `until` says so.
void AwaitSendRun(const std::function<bool()>& until);
// Stop: the stream drops what is queued at once (a run without sound cuts
// its silent wait short), and the rest of the run writes, waits and shows
// nothing. Not on a speaker device, whose tones cannot be cut.
void StopSending();
bool SendStopped();
// Set when the sound card failed during the current run; the device is then
// closed, the error box has been shown, and the sending loops end the run.
extern bool WaveOutLost;
// Runs just before the sound card's error box comes up, so that a run it
// ends is ended (the mode idle) under the box; the sending sets it.
void SetWaveOutErrorHook(std::function<void()> hook);
// Opens the sound card and builds both buffers (once per opening).
void OpenWaveOut();
// Stops and closes the device, then releases the buffers.
void CloseWaveOut();
// Which tone buffer BuildToneBuffer fills.
enum ToneKind : int { TONE_DOT = 1, TONE_DASH = 2 };
void BuildToneBuffer(uint8_t* buffer, int kind);
void PlayBeep(int32_t freqHz, int32_t durationMs);
// Plays "cq" on the PC speaker (the options dialog's test).
void OnCwTest();
