// Wave output: 8-bit unsigned mono PCM at 11025 Hz on the sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Opens the "default" device for 8-bit unsigned mono at 11025 Hz.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Queues a buffer for playing and returns without waiting for it to play.
    // The caller keeps the buffer alive until reset or close.
    virtual bool write(const uint8_t* samples, size_t count) = 0;
    // Stops playing and drops what is queued.
    virtual bool reset() = 0;
    // Stops the device and closes it.
    virtual void close() = 0;
};

std::unique_ptr<WaveOut> CreateWaveOut();
using WaveOutFactory = std::function<std::unique_ptr<WaveOut>()>;
void SetWaveOutFactory(WaveOutFactory factory);  // empty: the real one

}  // namespace plat
