// Wave output: 8-bit unsigned mono PCM at 11025 Hz on the sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

// The device buffer asked for. A writer that keeps it full has this much
// sound in the sound server's hands, so that a busy machine (the writer not
// running for a while) does not leave the server without data.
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
    // Samples that can be written now without queueing beyond the device's
    // own buffer; -1 once the device has failed for good; NoRoomLimit for a
    // device without a buffer of its own (the writer then keeps its lead by
    // queued()).
    static constexpr long NoRoomLimit = -2;
    virtual long room() { return NoRoomLimit; }
    // A stream starts playing when its device buffer is full or here: the
    // writer starts it once it has queued what it wants ahead, so that the
    // first element reaches the server whole before playing begins.
    virtual void start() { }
    // Stops playing and drops what is queued, at once.
    virtual bool reset() = 0;
    // Stops the device and closes it.
    virtual void close() = 0;
};

std::unique_ptr<WaveOut> CreateWaveOut();
using WaveOutFactory = std::function<std::unique_ptr<WaveOut>()>;
void SetWaveOutFactory(WaveOutFactory factory);  // empty: the real one

}  // namespace plat
