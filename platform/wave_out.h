// Wave output: 8-bit unsigned mono PCM at 11025 Hz on the sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// The device buffer asked for: a writer that keeps more than this queued
// (the rest waits in memory, passed on by a thread of its own) has this much
// sound in the sound server's hands, so that a busy machine does not leave
// the server without data.
constexpr unsigned WaveOutBufferMs = 400;
// The silence a stream that starts (after opening, a reset, or once it has
// played out) begins with, so that the server's start settles on silence.
constexpr unsigned WaveOutPrimeMs = 100;

class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Opens the "default" device for 8-bit unsigned mono at 11025 Hz.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Queues samples for playing right after those written before, and
    // returns without waiting for them to play (they are copied). False once
    // the device has failed for good.
    virtual bool write(const uint8_t* samples, size_t count) = 0;
    // Samples written and not yet played (queued here and in the device), so
    // that a writer can keep a steady amount ahead; -1 once the device has
    // failed for good (unplugged, sound server gone).
    virtual long queued() = 0;
    // A stream starts playing when its device buffer is full or here: the
    // writer starts it once it has queued what it wants ahead, so that the
    // first element reaches the server whole before playing begins.
    virtual void start() { }
    // Stops playing and drops what is queued, at once.
    virtual bool reset() = 0;
    // Stops the device and closes it.
    virtual void close() = 0;
    // Why the last open() failed or the device failed for good, as one line
    // naming the device with the system's reason and what to try; "" when
    // there is none to tell.
    virtual std::string failureText() const { return {}; }
};

std::unique_ptr<WaveOut> CreateWaveOut();
using WaveOutFactory = std::function<std::unique_ptr<WaveOut>()>;
void SetWaveOutFactory(WaveOutFactory factory);  // empty: the real one

}  // namespace plat
