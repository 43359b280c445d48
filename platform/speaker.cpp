// The PC speaker tone: the speaker input device, the console's tone
// generator, the sound card, or a silent wait, in that order. Whichever
// plays, the call returns after about the tone's duration.
#include "platform/speaker.h"

#include "platform/alsa_quiet.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace plat {
namespace {

// Guards both the hook and the probe. SpeakerTone and SpeakerDevicePresent copy them out under
// this lock and call the copy after unlocking, so a hook that blocks for a whole tone never holds
// the lock.
std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}

SpeakerHook& Hook()
{
    static SpeakerHook hook;
    return hook;
}

SpeakerProbe& Probe()
{
    static SpeakerProbe probe;
    return probe;
}

// The speaker's input device opens for writing.
bool InputDeviceWritable()
{
    glob_t g {};
    // glob also returns nonzero when nothing matches, so a machine without the speaker input
    // device ends here. globfree is still called in that case.
    if (glob("/dev/input/by-path/*-event-spkr", 0, nullptr, &g) != 0) {
        globfree(&g);
        return false;
    }
    bool ok = false;
    // Stops at the first path that opens for writing. The descriptor only proves access and is
    // closed at once.
    for (size_t i = 0; i < g.gl_pathc && !ok; ++i) {
        const int fd = ::open(g.gl_pathv[i], O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ok = true;
            ::close(fd);
        }
    }
    globfree(&g);
    return ok;
}

// The console's tone generator answers (asked to stay silent).
bool ConsoleToneWorks()
{
    const int fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A count of 0 switches the generator off, so this check makes no sound. Only the ioctl's
    // success is taken.
    const bool ok = ioctl(fd, KIOCSOUND, 0UL) == 0;
    ::close(fd);
    return ok;
}

int64_t NowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic milliseconds, so a change of the wall clock neither stretches nor cuts a tone. For
    // example, 5 s and 250000000 ns give 5250.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepUntil(int64_t deadline)
{
    // The remaining time is computed again on every pass, because poll can return before the
    // timeout. A deadline already past returns at once.
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return;
        ::poll(nullptr, 0, int(left));
    }
}

// The speaker as an input device (pcspkr driver): EV_SND / SND_TONE.
bool ToneOnInputDevice(uint32_t freq, int64_t deadline)
{
    glob_t g {};
    if (glob("/dev/input/by-path/*-event-spkr", 0, nullptr, &g) != 0) {
        globfree(&g);
        return false;
    }
    int fd = -1;
    for (size_t i = 0; i < g.gl_pathc && fd < 0; ++i)
        fd = ::open(g.gl_pathv[i], O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    globfree(&g);
    if (fd < 0)
        return false;
    input_event ev {};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    // The input event carries the frequency in Hz as it is. A second event with value 0 stops the
    // tone, and that write's result is ignored.
    ev.value = int(freq);
    bool ok = ::write(fd, &ev, sizeof ev) == ssize_t(sizeof ev);
    if (ok) {
        SleepUntil(deadline);
        ev.value = 0;
        (void)!::write(fd, &ev, sizeof ev);
    }
    ::close(fd);
    return ok;
}

// The console's tone generator.
bool ToneOnConsole(uint32_t freq, int64_t deadline)
{
    int fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The console generator takes a divisor of a 1193180 Hz clock, not a frequency: 1000 Hz gives
    // 1193. SpeakerTone calls this only with 37 to 32767 Hz, so the divisor is never a division by
    // zero.
    bool ok = ioctl(fd, KIOCSOUND, (unsigned long)(1193180u / freq)) == 0;
    if (ok) {
        SleepUntil(deadline);
        ioctl(fd, KIOCSOUND, 0UL);
    }
    ::close(fd);
    return ok;
}

// The tone through the sound card; false if the device cannot be had.
bool ToneOnSoundCard(uint32_t freq, int64_t deadline)
{
    constexpr unsigned kRate = 22050;
    QuietAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    // Mono signed 16-bit samples at 22050 Hz, resampling allowed, with 40000 µs latency.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, 40000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // Start playing with the first period rather than a full buffer.
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm, &buffer, &period) == 0 && period > 0) {
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm, sw) == 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, period) == 0)
            snd_pcm_sw_params(pcm, sw);
    }

    int64_t left = deadline - NowMs();
    // The length comes from the time left, so time spent opening the card shortens the tone
    // instead of moving its end. For example, 250 ms left gives 5512 frames, and ramp is 22050/500
    // = 44 frames.
    const long total = left > 0 ? long(left * kRate / 1000) : 0;
    const long ramp = long(kRate / 500);  // 2 ms in and out, no clicks
    const double step = 2.0 * M_PI * double(freq) / kRate;
    // The writing and the tail both give up 60 ms after the deadline at the latest.
    const int64_t hardStop = deadline + 60;
    std::vector<int16_t> chunk(512);
    long made = 0;
    long pos = 0, fill = 0;
    while (made < total || pos < fill) {
        // A new chunk of at most 512 frames is made only when the last one is fully written, so
        // the final chunk may be shorter.
        if (pos == fill) {
            fill = std::min<long>(long(chunk.size()), total - made);
            for (long i = 0; i < fill; ++i) {
                long k = made + i;
                // The gain is 0.3 of full scale. It rises over the first 44 frames and falls over
                // the last 44. The phase uses the absolute frame k, so chunks join without a jump.
                double g = 0.3;
                if (k < ramp)
                    g *= double(k) / ramp;
                else if (total - k < ramp)
                    g *= double(total - k) / ramp;
                chunk[size_t(i)] = int16_t(std::lrint(32767.0 * g * std::sin(step * double(k))));
            }
            made += fill;
            pos = 0;
        }
        if (NowMs() >= hardStop)
            break;
        // A partial write advances pos. A full buffer (the device is non-blocking) waits up to 10
        // ms for room. Other errors are recovered quietly, and the loop stops if recovery fails.
        snd_pcm_sframes_t r = snd_pcm_writei(pcm, chunk.data() + pos, snd_pcm_uframes_t(fill - pos));
        if (r > 0) {
            pos += r;
        } else if (r == -EAGAIN || r == 0) {
            snd_pcm_wait(pcm, 10);
        } else if (snd_pcm_recover(pcm, int(r), 1) < 0) {
            break;
        }
    }
    // A tone shorter than the start threshold can leave the stream prepared but not running, so it
    // is started here.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm);
    // Let the tail play, but never much beyond the tone's end.
    while (NowMs() < hardStop) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
            break;
        // The queued frames are turned into milliseconds, for example 441 frames → 20 ms. Each
        // sleep is at most 10 ms and never past hardStop.
        int64_t ms = int64_t(delay) * 1000 / kRate;
        int64_t cap = hardStop - NowMs();
        ::poll(nullptr, 0, int(std::max<int64_t>(1, std::min<int64_t>({ms, cap, 10}))));
    }
    // Whatever is still unplayed at hardStop is dropped. The call returns true even if writing
    // broke off, since the card was opened.
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    return true;
}

}  // namespace

void SpeakerTone(uint32_t freqHz, uint32_t durationMs)
{
    SpeakerHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (hook) {
        // The hook replaces the whole tone, including the wait.
        hook(freqHz, durationMs);
        return;
    }
    // The deadline is taken before any device is opened, so every route ends at the same moment.
    const int64_t deadline = NowMs() + durationMs;
    if (durationMs == 0)
        return;
    // A frequency outside the speaker's range is kept as silence of the
    // same length.
    if (freqHz >= 37 && freqHz <= 32767 && !ToneOnInputDevice(freqHz, deadline) && !ToneOnConsole(freqHz, deadline))
        ToneOnSoundCard(freqHz, deadline);
    // Makes a silent or out-of-range tone, or a route that ended early, last until the deadline. A
    // route that already waited returns at once.
    SleepUntil(deadline);
}

bool SpeakerDevicePresent()
{
    SpeakerProbe probe;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        // A hook counts as a speaker. The probe is asked only when no hook is set.
        if (Hook())
            return true;
        probe = Probe();
    }
    if (probe)
        return probe();
    // Only the input device and the console count; the sound card is not checked.
    return InputDeviceWritable() || ConsoleToneWorks();
}

void SetSpeakerProbe(SpeakerProbe probe)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    // An empty function restores the real look, since an empty std::function tests false.
    Probe() = std::move(probe);
}

void SetSpeakerHook(SpeakerHook hook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace plat
