// LuCW timing accuracy: "PARIS PARIS" at speeds 30, 50 and 120 through the
// speaker path (a tone that blocks for its length, as the speaker does) and
// through the sound card (ALSA, with a file plugin as the default device so
// the samples are read back). Prints the element-to-element times against
// the element timing and compares the samples with the tone formula.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/msg.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/speaker.h"
#include "platform/wave_out.h"

using Clock = std::chrono::steady_clock;

namespace {

const char Text[] = "PARIS PARIS";
std::vector<Clock::time_point> g_Starts;   // start of each element

// The expected time from each element's start to the next one's.
std::vector<double> ExpectedIntervals(bool soundCard)
{
    std::vector<double> out;
    double pending = -1;   // time since the last element's start, not yet closed
    for (const char* p = Text; *p; ++p) {
        if (*p == ' ') {
            pending += WordGapMs;
            continue;
        }
        const char* code = MorseCode(FindMorseIndex(*p));
        for (const char* s = code; *s; ++s) {
            if (pending >= 0)
                out.push_back(pending);
            const bool dot = *s == '.';
            const double length = soundCard ? (dot ? WaveDotWaitMs : WaveDashWaitMs) : (dot ? DotMs : DashMs);
            pending = length + ElementGapMs;
        }
        pending += CharGapMs;
    }
    return out;
}

struct Figures {
    double meanErr = 0, maxErr = 0, maxLate = 0, p90 = 0;
    size_t n = 0, worst = 0;
};

Figures Measure(const std::vector<double>& expected)
{
    Figures f;
    std::vector<double> errs;
    for (size_t i = 0; i + 1 < g_Starts.size() && i < expected.size(); ++i) {
        const double got = std::chrono::duration<double, std::milli>(g_Starts[i + 1] - g_Starts[i]).count();
        const double err = got - expected[i];
        errs.push_back(std::fabs(err));
        f.meanErr += err;
        if (std::fabs(err) > f.maxErr)
            f.worst = i;
        f.maxErr = std::max(f.maxErr, std::fabs(err));
        f.maxLate = std::max(f.maxLate, err);
        ++f.n;
    }
    if (f.n) {
        f.meanErr /= f.n;
        std::sort(errs.begin(), errs.end());
        f.p90 = errs[errs.size() * 9 / 10];
    }
    return f;
}

// Forwards to the real device and notes when each element is written.
class TimedWaveOut : public plat::WaveOut {
public:
    explicit TimedWaveOut(std::unique_ptr<plat::WaveOut> real) : real_(std::move(real)) {}
    bool open() override { return real_->open(); }
    bool isOpen() const override { return real_->isOpen(); }
    bool write(const uint8_t* s, size_t n) override
    {
        g_Starts.push_back(Clock::now());
        return real_->write(s, n);
    }
    bool reset() override { return real_->reset(); }
    void close() override { real_->close(); }

private:
    std::unique_ptr<plat::WaveOut> real_;
};

std::vector<uint8_t> ReferenceTone(int elementMs, int dotMs, int pitch)
{
    const int length = 11025 * elementMs / 1000;
    const int ramp = static_cast<int>((11025 * dotMs / 1000) * 0.25);
    const int periods = static_cast<int>(elementMs * 0.001 * pitch);
    const double twoPi = 6.283184;
    std::vector<uint8_t> out(length);
    double phase = 0, gain = 0;
    int completed = 0;
    for (int i = 0; i < length; ++i) {
        if (i >= 1 && i <= ramp)
            gain = std::min(1.0, gain + 1.0 / ramp);
        if (i > length - ramp - 1)
            gain = std::max(0.0, gain - 1.0 / ramp);
        const int sample = static_cast<int>(std::sin(phase) * 127.0 * gain + 127.0);
        phase += pitch * twoPi / 11025;
        if (phase > twoPi) {
            phase -= twoPi;
            ++completed;
        }
        out[i] = static_cast<uint8_t>(completed >= periods ? 127 : sample);
    }
    return out;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Print(const char* path, int speed, const Figures& f, double elementMs, double dashMs)
{
    std::printf("%-10s speed %3d  dot %7.3f ms  dash %7.3f ms  intervals %2zu  mean error %+6.3f ms"
                "  90%% within %5.3f ms  max |error| %6.3f ms (interval %zu)  %s\n",
                path, speed, elementMs, dashMs, f.n, f.meanErr, f.p90, f.maxErr, f.worst,
                f.maxErr <= 1.0 ? "all within 1 ms" : "NOT all within 1 ms");
}

}  // namespace

int main(int argc, char** argv)
{
    char tmpl[] = "/tmp/lucw_bench_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string raw = home + "/out.raw";
    {
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << raw << "\"\n  format \"raw\"\n}\n";
    }
    setenv("HOME", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::filesystem::current_path(home);
    SetMsgBoxHook([](const std::string&, const std::string& text, int) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    });

    // The speaker blocks for the tone's length.
    plat::SetSpeakerHook([](uint32_t, uint32_t ms) {
        const auto start = Clock::now();
        g_Starts.push_back(start);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
    });

    std::printf("LuCW timing, \"%s\": time from each element's start to the next one's\n", Text);
    bool allExact = true;
    for (int speed : {30, 50, 120}) {
        ResetCwSettings();
        CW_Mode = 2;   // the control file is written as in random mode
        CW_Speed = speed;
        CW_Pitch = 700;
        ComputeTiming();

        CW_Audio = 0;
        g_Starts.clear();
        for (const char* p = Text; *p; ++p)
            SendMorseChar(*p);
        Print("speaker", speed, Measure(ExpectedIntervals(false)), DotMs, DashMs);

        CW_Audio = 1;
        g_Starts.clear();
        std::filesystem::remove(raw);
        auto real = plat::CreateWaveOut();
        auto holder = std::make_shared<std::unique_ptr<plat::WaveOut>>(std::move(real));
        plat::SetWaveOutFactory([holder] { return std::make_unique<TimedWaveOut>(std::move(*holder)); });
        OpenWaveOut();
        if (!WaveOutHandle) {
            std::printf("soundcard speed %3d  no device\n", speed);
            plat::SetWaveOutFactory({});
            WavePrepared = 0;
            continue;
        }
        const int dotSamples = DotSamples, dashSamples = DashSamples;
        for (const char* p = Text; *p; ++p)
            SendMorseChar(*p);
        CloseWaveOut();
        plat::SetWaveOutFactory({});
        Print("soundcard", speed, Measure(ExpectedIntervals(true)), dotSamples * 1000.0 / 11025,
              dashSamples * 1000.0 / 11025);

        // The samples played, against the formula, element by element.
        const std::vector<uint8_t> dot = ReferenceTone(DotMs, DotMs, CW_Pitch);
        const std::vector<uint8_t> dash = ReferenceTone(DashMs, DotMs, CW_Pitch);
        std::vector<uint8_t> expected;
        for (const char* p = Text; *p; ++p) {
            for (const char* s = MorseCode(FindMorseIndex(*p)); *s; ++s) {
                const auto& b = *s == '.' ? dot : *s == '-' ? dash : std::vector<uint8_t>();
                expected.insert(expected.end(), b.begin(), b.end());
            }
        }
        const std::string got = ReadAll(raw);
        size_t differ = got.size() == expected.size() ? 0 : std::max(got.size(), expected.size());
        for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
            differ += static_cast<uint8_t>(got[i]) != expected[i];
        allExact = allExact && differ == 0;
        std::printf("soundcard speed %3d  dot buffer %d samples, dash buffer %d samples; samples played %zu,"
                    " expected %zu, differing %zu\n",
                    speed, dotSamples, dashSamples, got.size(), expected.size(), differ);
    }
    std::printf("tone buffers %s\n", allExact ? "exact to the sample" : "NOT exact");
    plat::SetSpeakerHook({});
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(home, ec);
    return 0;
}
