// LuCW through a sound server: "PARIS " five times at a 50 ms dot in file
// mode, played into a private PulseAudio null sink and recorded from its
// monitor, ten runs on a quiet machine and ten with stress-ng beside it
// (processor, memory and disk pressure, as a build makes), on the sound card
// and on the PC speaker's stand-in (speaker mode with no speaker device).
// For each run: the stretches where the sink got no data (in the monitor the
// server's own silence is 128, LuCW's silence 127), the element lengths
// against the tone buffers' and the element starts against the element
// timing, how long the sound goes on after Stop, how long after F9 in
// keyboard mode (after an earlier Stop) the sound ends and whether the mode
// and buffer are idle then, and how far the shown character is from its
// first element's start.
//
//   cw_pulse_bench [--runs N] [--quiet-only] [--lags]
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/msg.h"
#include "common/strings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/cw_view.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tests/cw_pulse_support.h"
#include "cwtrainer/tone_output.h"
#include "platform/speaker.h"
#include "tests/support/tone_oracle.h"

using namespace cwpulse;

namespace {

constexpr int Speed = 50;
const char Text[] = "PARIS PARIS PARIS PARIS PARIS ";
constexpr double Rate = 11025.0;
bool g_PrintLags = false;  // --lags: each character's lag, before its run's line

struct RunFigures {
    std::vector<std::pair<long, long>> dropouts;  // start, length in samples
    size_t elements = 0, expected = 0, within3 = 0;
    long worstElement = 0;     // samples
    size_t onsetsWithin3 = 0;  // element starts (from the first) on the element timing
    long worstOnset = 0;       // samples
    double stopMs = NAN;
    double f9Ms = NAN;      // F9 in keyboard mode to silence
    bool f9Idle = false;    // the mode idle and the buffer empty after it
    double maxLagMs = NAN;  // largest |lag|; not known when elements were split or lost
    size_t shown = 0, chars = 0;
};

// The text in file mode; standIn: in speaker mode with no speaker device.
void SendFile(Server& pulse, const std::string& path, RunFigures& f, bool standIn)
{
    SetCwFileDialogHook([&](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = path;
        return true;
    });
    if (standIn) {
        CW_Audio = CW_AUDIO_SPEAKER;
        plat::SetSpeakerProbe([] { return false; });
    }
    CCwView view;
    view.PreCreateWindow();
    if (!standIn && !WaveOutHandle) {
        std::printf("no sound-card device\n");
        return;
    }
    std::vector<std::pair<char, long>> shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (KeyBuffer[0] != 0 && (shown.empty() || shown.back().first != KeyBuffer[0]))
            shown.push_back({KeyBuffer[0], FileSize(pulse.MonitorFile())});
    });
    const std::vector<uint8_t> got = pulse.Record([&] {
        poll.start(1);
        view.OnStartFile();
        poll.stop();
    });
    SetCwFileDialogHook({});
    CloseWaveOut();
    WavePrepared = 0;
    if (standIn) {
        plat::SetSpeakerProbe({});
        CW_Audio = CW_AUDIO_SOUNDCARD;
    }

    f.dropouts = tone_oracle::Dropouts(got);
    const long dot = tone_oracle::HeardLength('.', Speed, CW_Pitch);
    const long dash = tone_oracle::HeardLength('-', Speed, CW_Pitch);
    std::vector<long> want;
    std::vector<size_t> firstOf;  // index of each character's first element
    std::vector<std::string> codes;
    std::string chars;
    for (const char* p = Text; *p; ++p) {
        codes.push_back(*p == ' ' ? std::string(" ") : std::string(MorseCode(FindMorseIndex(*p))));
        if (*p == ' ')
            continue;
        firstOf.push_back(want.size());
        chars += *p;
        for (const char* c = MorseCode(FindMorseIndex(*p)); *c; ++c)
            want.push_back(*c == '.' ? dot : dash);
    }
    const tone_oracle::Timeline timing = tone_oracle::ElementTiming(codes, Speed, !standIn);
    const std::vector<Tone> heard = TonesIn(got);
    f.expected = want.size();
    f.elements = heard.size();
    for (size_t k = 0; k < std::min(heard.size(), want.size()); ++k) {
        const long err = std::labs(heard[k].length - want[k]);
        f.within3 += err <= 3;
        f.worstElement = std::max(f.worstElement, err);
        const long onsetErr = std::labs((heard[k].start - heard[0].start)
                                        - (tone_oracle::SampleAt(timing.onsetsMs[k]) - tone_oracle::SampleAt(0)));
        f.onsetsWithin3 += onsetErr <= 3;
        f.worstOnset = std::max(f.worstOnset, onsetErr);
    }
    std::vector<std::pair<char, long>> letters;
    for (const auto& s : shown) {
        if (s.first != ' ')
            letters.push_back(s);
    }
    f.chars = chars.size();
    f.shown = letters.size();
    if (heard.size() == want.size()) {
        f.maxLagMs = 0;
        for (size_t k = 0; k < std::min(letters.size(), chars.size()); ++k) {
            const double lag = (letters[k].second - heard[firstOf[k]].start) * 1000.0 / Rate;
            f.maxLagMs = std::max(f.maxLagMs, std::fabs(lag));
            if (g_PrintLags)
                std::printf("%c %+.1f  ", letters[k].first, lag);
        }
    }
}

// Keyboard mode, Stop while a tone sounds: samples of tone recorded after
// the recording had reached the moment of Stop.
void MeasureStop(Server& pulse, RunFigures& f)
{
    CCwView view;
    view.PreCreateWindow();
    if (!WaveOutHandle)
        return;
    CW_Mode = CW_MODE_KEYBOARD;
    long atStop = -1;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (atStop >= 0 || ++polls < 200 || !pulse.RecordingEndsInTone())
            return;
        atStop = FileSize(pulse.MonitorFile());
        view.OnStop();
    });
    const std::vector<uint8_t> got = pulse.Record([&] {
        poll.start(1);
        for (char c : std::string("000"))
            view.OnChar(c);
        poll.stop();
    });
    CW_Mode = CW_MODE_IDLE;
    CloseWaveOut();
    WavePrepared = 0;
    const std::vector<Tone> heard = TonesIn(got);
    if (atStop > 0 && !heard.empty())
        f.stopMs = std::max(0.0, (heard.back().start + heard.back().length - atStop) * 1000.0 / Rate);
}

// Keyboard mode after an earlier Stop (started and stopped with nothing
// sent), then "PARISPARIS" typed and F9 pressed while a tone sounds: how
// long the recording goes on in tone after it had reached the moment of F9,
// and whether F9 left the mode idle and the buffer empty.
void MeasureF9(Server& pulse, RunFigures& f)
{
    CCwView view;
    view.PreCreateWindow();
    if (!WaveOutHandle)
        return;
    view.OnStartKeyboard();
    view.OnStop();
    view.OnStartKeyboard();
    long atStop = -1;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (atStop >= 0 || ++polls < 600 || !pulse.RecordingEndsInTone())
            return;
        atStop = FileSize(pulse.MonitorFile());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        f.f9Idle = CW_Mode == CW_MODE_IDLE && KeyBuffer[0] == 0;
    });
    const std::vector<uint8_t> got = pulse.Record([&] {
        poll.start(1);
        StrCopy(KeyBuffer, "PARISPARI");
        view.OnChar('s');  // returns when the loop ends
        poll.stop();
    });
    f.f9Idle = f.f9Idle && CW_Mode == CW_MODE_IDLE && KeyBuffer[0] == 0;
    view.OnStop();
    CloseWaveOut();
    WavePrepared = 0;
    const std::vector<Tone> heard = TonesIn(got);
    if (atStop > 0 && !heard.empty())
        f.f9Ms = std::max(0.0, (heard.back().start + heard.back().length - atStop) * 1000.0 / Rate);
}

// withStop: the sound card's runs, which also measured Stop and F9.
void PrintRun(const char* name, int run, const RunFigures& f, bool withStop)
{
    std::string drops;
    for (const auto& d : f.dropouts)
        drops += " " + std::to_string(d.second * 1000.0 / Rate).substr(0, 5) + " ms at "
            + std::to_string(d.first / Rate).substr(0, 5) + " s;";
    char stops[160] = "";
    if (withStop)
        std::snprintf(stops, sizeof stops, "  Stop to silence %.1f ms  keyboard F9 to silence %.1f ms (%s)", f.stopMs,
                      f.f9Ms, f.f9Idle ? "idle, buffer empty" : "NOT idle");
    std::printf("%s run %2d: dropouts %zu%s  elements heard %zu/%zu, within 3 samples %zu (worst %ld), starts on"
                " the timing within 3 samples %zu (worst %ld)%s  display lag max %.1f ms (%zu/%zu shown)\n",
                name, run, f.dropouts.size(), drops.c_str(), f.elements, f.expected, f.within3, f.worstElement,
                f.onsetsWithin3, f.worstOnset, stops, f.maxLagMs, f.shown, f.chars);
}

void Summary(const char* name, const std::vector<RunFigures>& runs, bool withStop)
{
    size_t clean = 0, exact = 0, f9Fast = 0;
    double stop = 0, lag = 0, longest = 0, f9 = 0;
    for (const RunFigures& f : runs) {
        clean += f.dropouts.empty();
        f9Fast += !std::isnan(f.f9Ms) && f.f9Ms <= 30 && f.f9Idle;
        f9 = std::max(f9, std::isnan(f.f9Ms) ? 1e9 : f.f9Ms);
        exact += f.elements == f.expected && f.within3 == f.expected && f.onsetsWithin3 == f.expected;
        stop = std::max(stop, std::isnan(f.stopMs) ? 1e9 : f.stopMs);
        lag = std::max(lag, std::isnan(f.maxLagMs) ? 1e9 : f.maxLagMs);
        for (const auto& d : f.dropouts)
            longest = std::max(longest, d.second * 1000.0 / Rate);
    }
    char stops[200] = "";
    if (withStop)
        std::snprintf(stops, sizeof stops,
                      " Stop to silence at most %.1f ms; keyboard F9 after an earlier Stop to silence <= 30 ms, idle,"
                      " in %zu of %zu (at most %.1f ms);",
                      stop, f9Fast, runs.size(), f9);
    const bool met = clean == runs.size() && exact == runs.size() && lag <= 20
        && (!withStop || (stop <= 60 && f9Fast == runs.size()));
    std::printf("%s: no dropout in %zu of %zu runs (longest %.1f ms); every element within 3 samples, in length and"
                " start, in %zu of %zu;%s display lag at most %.1f ms  [goal: all runs clean and exact,%s lag <= 20"
                " ms: %s]\n",
                name, clean, runs.size(), longest, exact, runs.size(), stops, lag,
                withStop ? " Stop <= 60 ms, F9 <= 30 ms in every run," : "", met ? "met" : "NOT met");
}

// The sound card's runs and the speaker stand-in's.
struct CaseFigures {
    std::vector<RunFigures> card, standIn;
};

CaseFigures RunCase(Server& pulse, const char* name, int runs, const std::string& textFile)
{
    CaseFigures all;
    const std::string standInName = std::string(name) + " stand-in";
    for (int r = 1; r <= runs; ++r) {
        RunFigures f;
        SendFile(pulse, textFile, f, false);
        MeasureStop(pulse, f);
        MeasureF9(pulse, f);
        PrintRun(name, r, f, true);
        std::fflush(stdout);
        all.card.push_back(f);
        RunFigures s;
        SendFile(pulse, textFile, s, true);
        PrintRun(standInName.c_str(), r, s, false);
        std::fflush(stdout);
        all.standIn.push_back(s);
    }
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    bool quietOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quiet-only"))
            quietOnly = true;
        else if (!std::strcmp(argv[i], "--lags"))
            g_PrintLags = true;
    }
    Server pulse;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!pulse.Start()) {
        std::printf("skipped: %s\n", pulse.skip.c_str());
        return 0;
    }
    std::filesystem::current_path(pulse.base);
    SetMsgBoxHook([](const std::string&, const std::string& text, int) {
        std::printf("message: %s\n", text.c_str());
        return IDOK;
    });
    ResetCwSettings();
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = Speed;
    CW_Pitch = 700;
    ComputeTiming();
    const std::string textFile = pulse.base + "/paris.txt";
    WriteBytes(textFile, Text);

    std::printf("LuCW through a PulseAudio null sink: \"%s\" at a %d ms dot, file mode, %d runs a case, on the sound"
                " card and on the PC speaker's stand-in\n",
                Text, Speed, runs);
    const CaseFigures quiet = RunCase(pulse, "quiet ", runs, textFile);

    CaseFigures loaded;
    if (quietOnly) {
        std::printf("loaded case left out (--quiet-only)\n");
    } else if (!OnPath("stress-ng")) {
        std::printf("loaded case skipped: stress-ng is not installed (tools/install-deps.sh installs it)\n");
    } else {
        // Bounded by its own timeout as well, so it never outlives the bench.
        const long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        const int timeoutS = runs * 45 + 30;
        pid_t stress = Spawn({"stress-ng", "--cpu", std::to_string(cpus), "--vm", "4", "--vm-bytes", "256M", "--iomix",
                              "2", "--temp-path", pulse.base, "--timeout", std::to_string(timeoutS) + "s"},
                             pulse.base + "/stress.log", pulse.ErrLog());
        if (stress < 0) {
            std::printf("loaded case skipped: stress-ng could not be started\n");
        } else {
            DelayMs(2000);  // let the load build up
            loaded = RunCase(pulse, "loaded", runs, textFile);
            Stop(stress);
        }
    }
    Summary("quiet ", quiet.card, true);
    Summary("quiet  stand-in", quiet.standIn, false);
    if (!loaded.card.empty()) {
        Summary("loaded", loaded.card, true);
        Summary("loaded stand-in", loaded.standIn, false);
    }
    SetMsgBoxHook({});
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    return 0;
}
