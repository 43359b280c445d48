// The PC speaker: a tone of a frequency and duration that blocks its caller.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

// Plays the tone on the speaker device where one is present and writable,
// else through the sound card, else waits silently; returns after
// durationMs in every case.
void SpeakerTone(uint32_t freqHz, uint32_t durationMs);

// A speaker device that can sound is present and writable (the input
// device or the console's tone generator; a test's hook counts as one).
// Where none is, a caller that needs exact timing stands in for it on the
// sound card itself.
bool SpeakerDevicePresent();

// Tests: replace the tone (the hook is called instead; empty restores).
using SpeakerHook = std::function<void(uint32_t freqHz, uint32_t durationMs)>;
void SetSpeakerHook(SpeakerHook hook);
// Tests: replace the look for a speaker device (empty restores).
using SpeakerProbe = std::function<bool()>;
void SetSpeakerProbe(SpeakerProbe probe);

}  // namespace plat
