// Wave output on ALSA: "default" device, unsigned 8-bit mono at 11025 Hz.
//
// write() hands the samples to ALSA at once as far as the device buffer has
// room and queues the rest in memory; a feeder thread passes the queue on as
// room appears, so the caller never waits for the sound to play. queued()
// tells how much is still to play, for writers that pace themselves on the
// stream. An underrun (the device played everything it had) is recovered and
// the samples that met it are written again, none dropped; a device that
// has gone (unplugged, sound server ended) fails every later call. Every
// ALSA call on the handle is made under one mutex.
#include "platform/wave_out.h"

#include "platform/alsa_quiet.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) { }

}  // namespace

void QuietAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(SilentAlsaHandler); });
}

namespace {

constexpr unsigned kRate = 11025;
constexpr const char* kDevice = "default";

// One line for the user: the device, ALSA's text of the error and what to
// try.
std::string FailureText(int err)
{
    std::string text = std::string("ALSA device \"") + kDevice + "\": " + snd_strerror(err);
    switch (-err) {
    case EACCES:
    case EPERM:
        return text
            + " (this user may not use the sound card: add the user to the audio group, or run a sound server"
              " such as PulseAudio or PipeWire)";
    case EBUSY:
        return text
            + " (another program holds the sound card: a sound server such as PulseAudio or PipeWire lets"
              " programs share it)";
    default:
        return text + " (is a sound server such as PulseAudio or PipeWire running? Is the user in the audio group?)";
    }
}

class AlsaWaveOut final : public WaveOut {
public:
    ~AlsaWaveOut() override { close(); }

    bool open() override
    {
        if (pcm_)
            return true;
        QuietAlsaErrors();
        failure_.clear();
        snd_pcm_t* pcm = nullptr;
        int r = snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (r < 0) {
            failure_ = FailureText(r);
            return false;
        }
        if ((r = configure(pcm)) < 0) {
            failure_ = FailureText(r);
            snd_pcm_close(pcm);
            return false;
        }
        pcm_ = pcm;
        if (snd_pcm_get_params(pcm, &bufferFrames_, &periodFrames_) < 0)
            bufferFrames_ = periodFrames_ = 0;
        stop_ = false;
        failed_ = false;
        feeder_ = std::thread([this] { feedLoop(); });
        return true;
    }

    bool isOpen() const override { return pcm_ != nullptr; }

    bool write(const uint8_t* samples, size_t count) override
    {
        if (!pcm_ || (!samples && count))
            return false;
        std::lock_guard<std::mutex> lock(m_);
        if (failed_ || !feedLocked())
            return false;
        size_t taken = 0;
        if (queue_.size() == queuePos_) {
            long n = writeLocked(samples, count);
            if (n < 0)
                return false;
            taken = size_t(n);
        }
        if (taken < count) {
            queue_.insert(queue_.end(), samples + taken, samples + count);
            cv_.notify_one();
        }
        return true;
    }

    long queued() override
    {
        if (!pcm_)
            return -1;
        std::lock_guard<std::mutex> lock(m_);
        if (failed_)
            return -1;
        const long waiting = long(queue_.size() - queuePos_);
        switch (snd_pcm_state(pcm_)) {
        case SND_PCM_STATE_XRUN:
            // Played out. With nothing waiting the stream has simply ended:
            // make it ready to start again with the next write.
            if (waiting == 0) {
                const int r = snd_pcm_prepare(pcm_);
                if (r < 0)
                    return fail(r);
            }
            return waiting;
        case SND_PCM_STATE_DISCONNECTED: return fail(-ENODEV);
        case SND_PCM_STATE_OPEN:
        case SND_PCM_STATE_SETUP: return waiting;
        case SND_PCM_STATE_PREPARED:
            // Not started yet: what it holds waits for the start. Asking a
            // plugin for its delay now may unsettle it.
            return waiting + long(filledLocked());
        default: break;
        }
        snd_pcm_sframes_t delay = 0;
        const int r = snd_pcm_delay(pcm_, &delay);
        if (r == -EPIPE || r == -ESTRPIPE)
            return waiting;  // recovered by the next write
        if (r < 0)
            return fail(r);
        // The delay of a stream that has just started may be told short
        // (a sound server still settling its timing): what the device buffer
        // still holds, less the period a server takes at a time, has
        // certainly not played yet.
        const long held = long(filledLocked()) - long(periodFrames_);
        return waiting + std::max({delay > 0 ? long(delay) : 0L, held, 0L});
    }

    void start() override
    {
        if (!pcm_)
            return;
        std::lock_guard<std::mutex> lock(m_);
        if (!failed_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && filledLocked() > 0)
            snd_pcm_start(pcm_);
    }

    bool reset() override
    {
        if (!pcm_)
            return false;
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
        queuePos_ = 0;
        if (failed_)
            return false;
        snd_pcm_drop(pcm_);
        return snd_pcm_prepare(pcm_) >= 0;
    }

    std::string failureText() const override
    {
        std::lock_guard<std::mutex> lock(m_);
        return failure_;
    }

    void close() override
    {
        if (!pcm_)
            return;
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            queue_.clear();
            queuePos_ = 0;
        }
        cv_.notify_one();
        if (feeder_.joinable())
            feeder_.join();
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    // 0, or the error of the step that failed.
    static int configure(snd_pcm_t* pcm)
    {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        int r = 0;
        if ((r = snd_pcm_hw_params_any(pcm, hw)) < 0
            || (r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0
            || (r = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_U8)) < 0
            || (r = snd_pcm_hw_params_set_channels(pcm, hw, 1)) < 0
            || (r = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1)) < 0
            || (r = snd_pcm_hw_params_set_rate(pcm, hw, kRate, 0)) < 0)
            return r;
        // A long buffer, so that what the writer keeps ahead sits in the
        // sound server, in short periods, so that room shows up steadily.
        unsigned bufferUs = WaveOutBufferMs * 1000;
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
        unsigned periodUs = 20000;
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
        if ((r = snd_pcm_hw_params(pcm, hw)) < 0)
            return r;
        snd_pcm_uframes_t buffer = 0, period = 0;
        if ((r = snd_pcm_get_params(pcm, &buffer, &period)) < 0)
            return r;
        if (buffer == 0)
            return -EINVAL;
        // The stream starts when the buffer is full or when the writer says
        // so (start()), never on the first few samples: a sound server that
        // starts on a sliver of data runs dry at once and skips ahead.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if ((r = snd_pcm_sw_params_current(pcm, sw)) < 0
            || (r = snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer)) < 0 || (r = snd_pcm_sw_params(pcm, sw)) < 0)
            return r;
        r = snd_pcm_prepare(pcm);
        return r < 0 ? r : 0;
    }

    // Samples the device holds and has not played (its buffer's fill).
    snd_pcm_uframes_t filledLocked()
    {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        return avail >= 0 && snd_pcm_uframes_t(avail) < bufferFrames_ ? bufferFrames_ - snd_pcm_uframes_t(avail) : 0;
    }

    // Device failure for good: every later call fails.
    long fail(int err)
    {
        if (!failed_)
            failure_ = FailureText(err);
        failed_ = true;
        queue_.clear();
        queuePos_ = 0;
        return -1;
    }

    // Writes what fits now; the count taken, or -1 on a failure that
    // recovery could not mend. After an underrun or a suspend the stream is
    // started again and the same samples are written, so none are lost.
    long writeLocked(const uint8_t* data, size_t count)
    {
        size_t done = 0;
        int fruitless = 0;  // recoveries in a row that let nothing through
        while (done < count) {
            snd_pcm_sframes_t r = snd_pcm_writei(pcm_, data + done, snd_pcm_uframes_t(count - done));
            if (r > 0) {
                done += size_t(r);
                fruitless = 0;
                continue;
            }
            if (r == -EAGAIN || r == 0)
                break;
            if (r == -EPIPE || r == -ESTRPIPE || r == -EINTR) {
                if (++fruitless <= 4 && snd_pcm_recover(pcm_, int(r), 1) >= 0)
                    continue;
            }
            fail(int(r));
            return -1;
        }
        return long(done);
    }

    // Passes on what waits in the queue; false on a device failure.
    bool feedLocked()
    {
        if (queuePos_ == queue_.size())
            return true;
        long n = writeLocked(queue_.data() + queuePos_, queue_.size() - queuePos_);
        if (n < 0)
            return false;
        queuePos_ += size_t(n);
        if (queuePos_ == queue_.size()) {
            queue_.clear();
            queuePos_ = 0;
        }
        return true;
    }

    void feedLoop()
    {
        std::unique_lock<std::mutex> lock(m_);
        while (!stop_) {
            if (queuePos_ == queue_.size()) {
                cv_.wait(lock, [this] { return stop_ || queuePos_ != queue_.size(); });
                continue;
            }
            if (!feedLocked())
                continue;  // failed: the queue is gone, wait for close
            if (queuePos_ != queue_.size())
                cv_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    snd_pcm_t* pcm_ = nullptr;
    mutable std::mutex m_;
    std::string failure_;  // under m_ once the feeder runs
    std::condition_variable cv_;
    std::vector<uint8_t> queue_;
    size_t queuePos_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
    std::thread feeder_;
};

WaveOutFactory& Factory()
{
    static WaveOutFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<WaveOut> CreateWaveOut()
{
    if (Factory())
        return Factory()();
    return std::make_unique<AlsaWaveOut>();
}

void SetWaveOutFactory(WaveOutFactory factory) { Factory() = std::move(factory); }

}  // namespace plat
