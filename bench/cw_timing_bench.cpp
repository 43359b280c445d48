// LuCW timing accuracy: "PARIS PARIS" at speeds 30, 50 and 120 through the
// speaker path (a tone that blocks for its length, as the speaker does) and
// through the sound card (ALSA, with a file plugin as the default device so
// the samples are read back): the element-to-element times against the
// element timing, and the tone buffers found whole in the samples.
// Then the stream measure of "PARIS PARIS PARIS PARIS PARIS": on the speaker
// path the whole length and the drift at the end; on a model sound card
// that plays in real time (silence when it has nothing) the tone and pause
// lengths in samples as they are played, the whole length and the drift;
// through ALSA the samples given to the device against the element timing.
#include <QCoreApplication>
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
#include "tests/support/alsa_file_device.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tone_oracle.h"

using Clock = std::chrono::steady_clock;

namespace {

const char Text[] = "PARIS PARIS";
std::vector<Clock::time_point> g_Starts;  // start of each element

// The codes of a text, from the program's table (' ' a blank).
std::vector<std::string> CodesOf(const char* text)
{
    std::vector<std::string> codes;
    for (const char* p = text; *p; ++p)
        codes.push_back(*p == ' ' ? std::string(" ") : std::string(MorseCode(FindMorseIndex(*p))));
    return codes;
}

// The expected time from each element's start to the next one's.
std::vector<double> ExpectedIntervals(bool soundCard)
{
    const tone_oracle::Timeline t = tone_oracle::ElementTiming(CodesOf(Text), CW_Speed, soundCard);
    std::vector<double> out;
    for (size_t k = 0; k + 1 < t.onsetsMs.size(); ++k)
        out.push_back(double(t.onsetsMs[k + 1] - t.onsetsMs[k]));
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

// ---------------------------------------------------------------------------
// The stream measure: "PARIS PARIS PARIS PARIS PARIS" as it leaves the
// program. The sound card is a model of a wave-out device that plays at
// 11025 samples a second on the steady clock and plays silence when it has
// nothing (as a Windows wave-out device does); the samples it plays are
// rebuilt, each element's tone buffer is found in them, and the tone and
// pause lengths are compared with the element timing.

const char StreamText[] = "PARIS PARIS PARIS PARIS PARIS";

struct PlayedWrite {
    double beginS;  // seconds from the model's start when the samples begin playing
    std::vector<uint8_t> data;
};

struct StreamModel {
    Clock::time_point origin = Clock::now();
    double endS = 0;  // when the last sample written has played
    std::vector<PlayedWrite> writes;
    double Now() const { return std::chrono::duration<double>(Clock::now() - origin).count(); }
};

class ModelWaveOut : public plat::WaveOut {
public:
    explicit ModelWaveOut(std::shared_ptr<StreamModel> m) : m_(std::move(m)) { }
    bool open() override { return open_ = true; }
    bool isOpen() const override { return open_; }
    bool write(const uint8_t* s, size_t n) override
    {
        const double begin = std::max(m_->Now(), m_->endS);
        m_->endS = begin + double(n) / 11025;
        m_->writes.push_back({begin, std::vector<uint8_t>(s, s + n)});
        return open_;
    }
    bool reset() override { return true; }
    void close() override { open_ = false; }
    long queued() override
    {
        const double left = (m_->endS - m_->Now()) * 11025;
        return left > 0 ? long(left) : 0;
    }

private:
    std::shared_ptr<StreamModel> m_;
    bool open_ = false;
};

// The element timing of a text at the current speed.
tone_oracle::Timeline TimelineOf(const char* text, bool soundCard)
{
    return tone_oracle::ElementTiming(CodesOf(text), CW_Speed, soundCard);
}

int64_t SamplesAt(int64_t ms) { return tone_oracle::SampleAt(long(ms)); }

// The text as one sending run, as the sending loops key it.
void RunText(const char* text)
{
    SendRun run;
    for (const char* p = text; *p; ++p)
        SendMorseChar(*p);
}

void MeasureSpeakerStream(int speed)
{
    const tone_oracle::Timeline part = TimelineOf(StreamText, false);
    g_Starts.clear();
    CW_Audio = CW_AUDIO_SPEAKER;
    const auto start = Clock::now();
    RunText(StreamText);
    const auto end = Clock::now();
    double maxErr = 0;
    for (size_t i = 0; i < g_Starts.size() && i < part.onsetsMs.size(); ++i) {
        const double at = std::chrono::duration<double, std::milli>(g_Starts[i] - g_Starts[0]).count();
        maxErr = std::max(maxErr, std::fabs(at - part.onsetsMs[i]));
    }
    const double lastOnset
        = g_Starts.empty() ? 0 : std::chrono::duration<double, std::milli>(g_Starts.back() - g_Starts[0]).count();
    const double total
        = std::chrono::duration<double, std::milli>(end - (g_Starts.empty() ? start : g_Starts[0])).count();
    std::printf("speaker    speed %3d  elements %3zu/%3zu  length %9.3f ms, element timing %6lld ms (%+7.3f ms)"
                "  end drift: last element %+7.3f ms  max onset error %6.3f ms\n",
                speed, g_Starts.size(), part.onsetsMs.size(), total, (long long)part.totalMs,
                total - double(part.totalMs), lastOnset - double(part.onsetsMs.back()), maxErr);
}

void MeasureSoundCardStream(int speed)
{
    const tone_oracle::Timeline part = TimelineOf(StreamText, true);
    auto model = std::make_shared<StreamModel>();
    plat::SetWaveOutFactory([model] { return std::make_unique<ModelWaveOut>(model); });
    CW_Audio = CW_AUDIO_SOUNDCARD;
    OpenWaveOut();
    if (!WaveOutHandle) {
        std::printf("soundcard speed %3d  no device\n", speed);
        plat::SetWaveOutFactory({});
        WavePrepared = 0;
        return;
    }
    const std::vector<uint8_t> dot(DotBuffer, DotBuffer + DotSamples);
    const std::vector<uint8_t> dash(DashBuffer, DashBuffer + DashSamples);
    model->origin = Clock::now();
    RunText(StreamText);
    const double returnS = model->Now();
    CloseWaveOut();
    plat::SetWaveOutFactory({});

    // The samples as played: what was written, with the silence the device
    // played while it had nothing (rounded to whole samples).
    std::vector<uint8_t> played;
    double at = model->writes.empty() ? 0 : model->writes[0].beginS;
    for (const PlayedWrite& w : model->writes) {
        const long idle = std::lround((w.beginS - at) * 11025);
        played.insert(played.end(), size_t(std::max(0L, idle)), ToneSilence);
        played.insert(played.end(), w.data.begin(), w.data.end());
        at = w.beginS + double(w.data.size()) / 11025;
    }
    const double endS = std::max(returnS, model->endS);
    const std::vector<long> onsets = tone_oracle::FindOnsets(played, part.symbols, dot, dash);
    size_t exactPauses = 0, pauses = 0;
    long maxPauseErr = 0;
    for (size_t k = 0; k + 1 < onsets.size(); ++k) {
        const long len = long(part.symbols[k] == '.' ? dot.size() : dash.size());
        const long pause = onsets[k + 1] - onsets[k] - len;
        const long want = long(SamplesAt(part.onsetsMs[k + 1]) - SamplesAt(part.onsetsMs[k])) - len;
        ++pauses;
        exactPauses += pause == want;
        maxPauseErr = std::max(maxPauseErr, std::labs(pause - want));
    }
    const double firstOnsetS
        = model->writes.empty() ? 0 : model->writes[0].beginS + (onsets.empty() ? 0 : double(onsets[0]) / 11025);
    const double lengthMs = (endS - firstOnsetS) * 1000;
    const long lengthSamples = long(played.size()) - (onsets.empty() ? 0 : onsets[0]);
    const double lastDrift
        = onsets.empty() ? 0 : double(onsets.back() - onsets[0]) * 1000 / 11025 - double(part.onsetsMs.back());
    std::printf(
        "soundcard  speed %3d  elements %3zu/%3zu  tone runs exact %3zu  pauses exact %3zu/%3zu (max error %5ld "
        "samples)"
        "  stream %7ld samples, element timing %7lld samples  length %9.3f ms, element timing %6lld ms (%+7.3f ms)"
        "  end drift: last element %+7.3f ms\n",
        speed, onsets.size(), part.symbols.size(), onsets.size(), exactPauses, pauses, maxPauseErr, lengthSamples,
        (long long)SamplesAt(part.totalMs), lengthMs, (long long)part.totalMs, lengthMs - double(part.totalMs),
        lastDrift);
}

// The same text through ALSA (the file plugin as the default device): the
// samples the device was given, against the element timing's length.
void MeasureAlsaStream(int speed, const std::string& raw)
{
    const tone_oracle::Timeline part = TimelineOf(StreamText, true);
    std::filesystem::remove(raw);
    CW_Audio = CW_AUDIO_SOUNDCARD;
    OpenWaveOut();
    if (!WaveOutHandle) {
        std::printf("alsa file  speed %3d  no device\n", speed);
        WavePrepared = 0;
        return;
    }
    const std::vector<uint8_t> dot(DotBuffer, DotBuffer + DotSamples);
    const std::vector<uint8_t> dash(DashBuffer, DashBuffer + DashSamples);
    const auto start = Clock::now();
    RunText(StreamText);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    CloseWaveOut();
    const std::string got = ReadAll(raw);
    // Expected: each tone buffer at its element's start, silence between.
    std::string want;
    for (size_t k = 0; k < part.symbols.size(); ++k) {
        const auto& b = part.symbols[k] == '.' ? dot : dash;
        const size_t at = size_t(SamplesAt(part.onsetsMs[k]));
        want.resize(at, char(ToneSilence));
        want.append(b.begin(), b.end());
    }
    want.resize(size_t(SamplesAt(part.totalMs)), char(ToneSilence));
    // Leading silence the device was primed with is not part of the text.
    size_t lead = 0;
    while (lead < got.size() && got.size() - lead > want.size() && uint8_t(got[lead]) == ToneSilence)
        ++lead;
    const bool exact = got.compare(lead, std::string::npos, want) == 0;
    std::printf("alsa file  speed %3d  samples %7zu (leading silence %4zu), element timing %7zu: %s;"
                " the call took %9.3f ms\n",
                speed, got.size() - lead, lead, want.size(), exact ? "exact to the sample" : "NOT the same", ms);
}

}  // namespace

int main(int argc, char** argv)
{
    static const lutest::TempDir homeDir("lucw_bench");  // goes after the program's end
    const std::string home = homeDir.Path();
    const std::string raw = home + "/out.raw";
    lutest::UseAlsaFileDevice(home, raw);
    QCoreApplication app(argc, argv);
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
        CW_Mode = CW_MODE_RANDOM;  // the control file is written as in random mode
        CW_Speed = speed;
        CW_Pitch = 700;
        ComputeTiming();

        CW_Audio = CW_AUDIO_SPEAKER;
        g_Starts.clear();
        RunText(Text);
        Print("speaker", speed, Measure(ExpectedIntervals(false)), DotMs, DashMs);

        // The sound card: the element starts are where the tone buffers lie
        // in the samples the device was given.
        CW_Audio = CW_AUDIO_SOUNDCARD;
        g_Starts.clear();
        std::filesystem::remove(raw);
        OpenWaveOut();
        if (!WaveOutHandle) {
            std::printf("soundcard speed %3d  no device\n", speed);
            WavePrepared = 0;
            continue;
        }
        const int dotSamples = DotSamples, dashSamples = DashSamples;
        RunText(Text);
        CloseWaveOut();
        const std::vector<uint8_t> dot = tone_oracle::ReferenceTone(DotMs, DotMs, CW_Pitch);
        const std::vector<uint8_t> dash = tone_oracle::ReferenceTone(DashMs, DotMs, CW_Pitch);
        const std::string got = ReadAll(raw);
        const tone_oracle::Timeline part = TimelineOf(Text, true);
        const std::vector<long> onsets
            = tone_oracle::FindOnsets(std::vector<uint8_t>(got.begin(), got.end()), part.symbols, dot, dash);
        const Clock::time_point origin = Clock::now();
        for (long at : onsets)
            g_Starts.push_back(origin + std::chrono::microseconds(at * 1000000L / 11025));
        Print("soundcard", speed, Measure(ExpectedIntervals(true)), dotSamples * 1000.0 / 11025,
              dashSamples * 1000.0 / 11025);
        allExact = allExact && onsets.size() == part.symbols.size();
        std::printf("soundcard speed %3d  dot buffer %d samples, dash buffer %d samples; samples played %zu,"
                    " tone buffers found whole %zu of %zu\n",
                    speed, dotSamples, dashSamples, got.size(), onsets.size(), part.symbols.size());
    }
    std::printf("tone buffers %s\n", allExact ? "exact to the sample" : "NOT exact");

    std::printf("\nLuCW stream, \"%s\": tone and pause lengths as they leave the program, whole length"
                " and drift against the element timing\n",
                StreamText);
    for (int speed : {30, 50, 120}) {
        ResetCwSettings();
        CW_Mode = CW_MODE_RANDOM;
        CW_Speed = speed;
        CW_Pitch = 700;
        ComputeTiming();
        MeasureSpeakerStream(speed);
        MeasureSoundCardStream(speed);
        MeasureAlsaStream(speed, raw);
    }
    plat::SetSpeakerHook({});
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(home, ec);
    return 0;
}
