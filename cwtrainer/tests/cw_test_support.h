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

#include "cwtrainer/morse.h"
#include "platform/wave_out.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tone_oracle.h"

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

// What the sound must be: the tone oracle shared with the benchmarks.
using tone_oracle::ExpectedStream;
using tone_oracle::ParisCodes;
using tone_oracle::ReferenceTone;
using tone_oracle::StreamFor;
using tone_oracle::StreamMismatch;

// The characters of text (letters of the table, no blanks) whose last
// element has sounded whole by ms into a sound-card run of it at speed.
inline std::string HeardWhole(const std::string& text, int speed, long ms)
{
    std::vector<std::string> codes;
    for (char c : text)
        codes.push_back(MorseCode(FindMorseIndex(c)));
    const tone_oracle::Timeline t = tone_oracle::ElementTiming(codes, speed, true);
    std::string heard;
    for (size_t k = 0; k < text.size(); ++k) {
        const size_t last = (k + 1 < text.size() ? t.firstOfChar[k + 1] : t.symbols.size()) - 1;
        if (t.onsetsMs[last] + (t.symbols[last] == '.' ? speed : 3 * speed) <= ms)
            heard += text[k];
    }
    return heard;
}

// Each header of the control file log begins a line of its own.
inline bool HeadersOnLinesOfTheirOwn(const std::string& log)
{
    for (size_t at = log.find("**MODE = "); at != std::string::npos; at = log.find("**MODE = ", at + 1)) {
        if (at != 0 && log[at - 1] != '\n')
            return false;
    }
    return true;
}

// A sound card that records what it is asked to do. With a rate it plays
// that many samples a second from its first write, on the steady clock,
// and notes how much was queued after each write and when it ran dry
// between writes; without one it plays whatever it is given at once.
struct WaveLog {
    bool openResult = true;
    std::string failure;  // the device's reason for a failed open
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
    std::string failureText() const override { return log_->failure; }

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
