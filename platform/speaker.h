// The PC speaker: a tone of a frequency and duration that blocks its caller.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

// Plays the tone on the speaker device where one is present and writable,
// else through the sound card, else waits silently; returns after
// durationMs in every case.
void SpeakerTone(uint32_t freqHz, uint32_t durationMs);

// Tests: replace the tone (the hook is called instead; empty restores).
using SpeakerHook = std::function<void(uint32_t freqHz, uint32_t durationMs)>;
void SetSpeakerHook(SpeakerHook hook);

}  // namespace plat
