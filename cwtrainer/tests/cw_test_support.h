// Helpers shared by the trainer's tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/wave_out.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace cwtest {

// A fresh directory that becomes the current one; the old one comes back.
class TempDir {
public:
    TempDir()
    {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    lutest::TempDir dir_ {"lucw_test"};
    std::string path_ = dir_.Path();
    std::filesystem::path old_;
};

// The tone synthesis written out once more from its definition: ramp over a
// quarter of the dot buffer at both ends, phase step pitch * 2pi' / 11025
// with 2pi' = 6.283184, silence (127) from the sample that completes the
// last whole period that fits the element.
inline std::vector<uint8_t> ReferenceTone(int elementMs, int dotMs, int pitch)
{
    const int length = 11025 * elementMs / 1000;
    const int dotSamples = 11025 * dotMs / 1000;
    const int periods = static_cast<int>(elementMs * 0.001 * pitch);
    const int ramp = static_cast<int>(dotSamples * 0.25);
    const double twoPi = 6.283184;
    std::vector<uint8_t> out(length > 0 ? length : 0);
    double phase = 0, gain = 0;
    int completed = 0;
    for (int i = 0; i < length; ++i) {
        if (i >= 1 && i <= ramp)
            gain = std::min(1.0, gain + 1.0 / ramp);
        if (i > length - ramp - 1)
            gain = std::max(0.0, gain - 1.0 / ramp);
        int sample = static_cast<int>(std::sin(phase) * 127.0 * gain + 127.0);
        phase += pitch * twoPi / 11025;
        if (phase > twoPi) {
            phase -= twoPi;
            ++completed;
        }
        out[i] = static_cast<uint8_t>(completed >= periods ? 127 : sample);
    }
    return out;
}

// The sound-card stream of one sending run, worked out from the element
// timing: with s the dot length in ms, a dot takes s + 5 + s ms, a dash
// 3s + 5 + s, every character 3s more after its last element, a blank 7s.
// Element k starts T_k ms after the run's start, at sample
// 11025 * T_k / 1000 (whole samples, rounded down); there its tone buffer
// begins, and silence (127) fills up to the next element's start; the
// stream ends where the last character's pause does. `codes` holds one
// entry a character (dots and dashes; " " a blank).
struct StreamRun {
    bool tone;
    long length;
};
struct ExpectedStream {
    std::vector<uint8_t> samples;
    std::vector<StreamRun> runs;  // tone buffers and the silence after each
};

inline ExpectedStream StreamFor(const std::vector<std::string>& codes, int speed, int pitch)
{
    const std::vector<uint8_t> dot = ReferenceTone(speed, speed, pitch);
    const std::vector<uint8_t> dash = ReferenceTone(3 * speed, speed, pitch);
    ExpectedStream out;
    long ms = 0;
    auto fillTo = [&](long atMs) {
        const size_t at = static_cast<size_t>(11025L * atMs / 1000);
        if (at > out.samples.size()) {
            out.runs.push_back({false, static_cast<long>(at - out.samples.size())});
            out.samples.resize(at, 127);
        }
    };
    for (const std::string& code : codes) {
        if (code == " ") {
            ms += 7 * speed;
            continue;
        }
        for (char sym : code) {
            fillTo(ms);
            const auto& b = sym == '.' ? dot : dash;
            out.samples.insert(out.samples.end(), b.begin(), b.end());
            out.runs.push_back({true, static_cast<long>(b.size())});
            ms += (sym == '.' ? speed : 3 * speed) + 5 + speed;
        }
        ms += 3 * speed;
    }
    fillTo(ms);
    return out;
}

// "" when got is the expected stream after a lead of at most maxLead
// samples of silence; else where it first differs, and in which run.
inline std::string StreamMismatch(const std::vector<uint8_t>& got, const ExpectedStream& want, size_t maxLead)
{
    if (got.size() < want.samples.size())
        return "the stream is " + std::to_string(got.size()) + " samples, the timing gives "
            + std::to_string(want.samples.size());
    const size_t lead = got.size() - want.samples.size();
    if (lead > maxLead)
        return "the stream is " + std::to_string(lead) + " samples longer than the timing gives";
    for (size_t i = 0; i < lead; ++i) {
        if (got[i] != 127)
            return "sample " + std::to_string(i) + " of the leading silence is " + std::to_string(got[i]);
    }
    size_t at = 0;
    for (size_t r = 0; r < want.runs.size(); ++r) {
        for (long i = 0; i < want.runs[r].length; ++i, ++at) {
            if (got[lead + at] != want.samples[at])
                return "run " + std::to_string(r) + " (" + (want.runs[r].tone ? "tone" : "silence") + " of "
                    + std::to_string(want.runs[r].length) + " samples) differs at its sample " + std::to_string(i);
        }
    }
    return "";
}

inline const std::vector<std::string> ParisCodes = {".--.", ".-", ".-.", "..", "..."};

// A sound card that records what it is asked to do. With a rate it plays
// that many samples a second from its first write, on the steady clock,
// and notes how much was queued after each write and when it ran dry
// between writes; without one it plays whatever it is given at once.
struct WaveLog {
    bool openResult = true;
    int opens = 0;
    std::vector<std::string> calls;            // "open", "write", "reset", "close"
    std::vector<std::vector<uint8_t>> writes;  // the samples of each write
    std::vector<std::chrono::steady_clock::time_point> writeTimes;
    double rate = 0;      // samples a second; 0: at once
    long failAfter = -1;  // samples taken before the device is gone
    long written = 0;
    long maxQueued = 0;  // after a write
    int dry = 0;         // writes that found it played out
    std::function<void()> onWrite;
    std::chrono::steady_clock::time_point first;

    std::vector<uint8_t> Stream() const
    {
        std::vector<uint8_t> all;
        for (const auto& w : writes)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
    // What is queued is dropped: everything written counts as played.
    void Drop()
    {
        if (rate > 0)
            first = std::chrono::steady_clock::now()
                - std::chrono::microseconds(static_cast<long>(std::ceil(written / rate * 1e6)));
    }
    long Queued() const
    {
        if (rate <= 0 || written == 0)
            return 0;
        const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count() * rate;
        return std::max(0L, written - static_cast<long>(played));
    }
};

class FakeWaveOut : public plat::WaveOut {
public:
    explicit FakeWaveOut(std::shared_ptr<WaveLog> log) : log_(std::move(log)) { }
    bool open() override
    {
        ++log_->opens;
        log_->calls.push_back("open");
        open_ = log_->openResult;
        return open_;
    }
    bool isOpen() const override { return open_; }
    bool write(const uint8_t* samples, size_t count) override
    {
        if (gone())
            return false;
        log_->calls.push_back("write");
        log_->writes.emplace_back(samples, samples + count);
        const auto now = std::chrono::steady_clock::now();
        log_->writeTimes.push_back(now);
        if (log_->written == 0) {
            log_->first = now;
        } else if (log_->rate > 0 && log_->Queued() == 0) {
            // Played out: it starts again from here.
            ++log_->dry;
            log_->first
                = now - std::chrono::microseconds(static_cast<long>(std::ceil(log_->written / log_->rate * 1e6)));
        }
        log_->written += static_cast<long>(count);
        log_->maxQueued = std::max(log_->maxQueued, log_->Queued());
        if (log_->onWrite)
            log_->onWrite();
        return open_;
    }
    long queued() override { return gone() ? -1 : open_ ? log_->Queued() : -1; }
    bool reset() override
    {
        log_->calls.push_back("reset");
        log_->Drop();
        return true;
    }
    void close() override
    {
        log_->calls.push_back("close");
        open_ = false;
    }

private:
    bool gone() const { return log_->failAfter >= 0 && log_->written >= log_->failAfter; }
    std::shared_ptr<WaveLog> log_;
    bool open_ = false;
};

inline std::shared_ptr<WaveLog> InstallFakeWaveOut()
{
    auto log = std::make_shared<WaveLog>();
    plat::SetWaveOutFactory([log] { return std::make_unique<FakeWaveOut>(log); });
    return log;
}

}  // namespace cwtest
