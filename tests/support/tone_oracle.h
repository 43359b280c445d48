// What LuCW's sound has to be, worked out from the element timing and the
// tone synthesis as they are defined (not by running the program's own
// code), and what a recording of it holds: where tones start and end, the
// element onsets found in a stream, the stretches a sound server filled with
// its own silence. Used by the trainer's tests and its benchmarks.
//
// Element timing, with s the dot length in ms: a dot sounds s, a dash 3s;
// each element is followed by s, each character by 3s more, a blank is 7s.
// On the sound card an element waits its tone and 5 ms more before that s.
// 11025 samples a second, LuCW's silence 127, a sound server's own 128.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tone_oracle {

constexpr long SampleRate = 11025;
constexpr uint8_t Silence = 127;
constexpr uint8_t ServerSilence = 128;

// The sample an instant ms after the run's start falls on (rounded down).
inline long SampleAt(long ms) { return SampleRate * ms / 1000; }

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

// The element timing of a text given as one code a character (dots and
// dashes; " " a blank): each element's start in ms from the run's start,
// its symbol, the index of each character's first element (a blank has
// none), and the whole length to the end of the last character's pause.
struct Timeline {
    std::vector<long> onsetsMs;
    std::vector<char> symbols;
    std::vector<size_t> firstOfChar;
    long totalMs = 0;
};

inline Timeline ElementTiming(const std::vector<std::string>& codes, int speed, bool soundCard)
{
    Timeline t;
    const long wait = soundCard ? 5 : 0;
    for (const std::string& code : codes) {
        if (code == " ") {
            t.totalMs += 7 * speed;
            continue;
        }
        t.firstOfChar.push_back(t.symbols.size());
        for (char sym : code) {
            t.onsetsMs.push_back(t.totalMs);
            t.symbols.push_back(sym);
            t.totalMs += (sym == '.' ? speed : 3 * speed) + wait + speed;
        }
        t.totalMs += 3 * speed;
    }
    return t;
}

// The sound-card stream of one sending run: each element's tone buffer at
// its onset's sample, silence (127) up to the next one, the stream ending
// where the last character's pause does. With soundCard false the same
// tones on the speaker's element timing (no margin after a tone), as the
// speaker's stand-in on the sound card plays them.
struct StreamRun {
    bool tone;
    long length;
};
struct ExpectedStream {
    std::vector<uint8_t> samples;
    std::vector<StreamRun> runs;  // tone buffers and the silence after each
};

inline ExpectedStream StreamFor(const std::vector<std::string>& codes, int speed, int pitch, bool soundCard = true)
{
    const std::vector<uint8_t> dot = ReferenceTone(speed, speed, pitch);
    const std::vector<uint8_t> dash = ReferenceTone(3 * speed, speed, pitch);
    const Timeline timing = ElementTiming(codes, speed, soundCard);
    ExpectedStream out;
    auto fillTo = [&](long atMs) {
        const size_t at = static_cast<size_t>(SampleAt(atMs));
        if (at > out.samples.size()) {
            out.runs.push_back({false, static_cast<long>(at - out.samples.size())});
            out.samples.resize(at, Silence);
        }
    };
    for (size_t k = 0; k < timing.symbols.size(); ++k) {
        fillTo(timing.onsetsMs[k]);
        const auto& b = timing.symbols[k] == '.' ? dot : dash;
        out.samples.insert(out.samples.end(), b.begin(), b.end());
        out.runs.push_back({true, static_cast<long>(b.size())});
    }
    fillTo(timing.totalMs);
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
        if (got[i] != Silence)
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

// A tone as a recording shows it: the first and the count of samples from
// the first to the last loud one.
struct Tone {
    long start, length;
};

// Tones where the signal is more than 8 away from the silence value; gaps
// shorter than two periods of the tone belong to the tone.
inline std::vector<Tone> TonesIn(const std::vector<uint8_t>& s)
{
    std::vector<Tone> out;
    long last = -1000;
    for (long i = 0; i < long(s.size()); ++i) {
        if (std::abs(int(s[size_t(i)]) - Silence) <= 8)
            continue;
        if (i - last > 32)
            out.push_back({i, 1});
        else
            out.back().length = i - out.back().start + 1;
        last = i;
    }
    return out;
}

// The length in samples a recording shows of one element ('.' or '-').
inline long HeardLength(char symbol, int speed, int pitch)
{
    return TonesIn(StreamFor({std::string(1, symbol)}, speed, pitch).samples)[0].length;
}

// The samples end in tone: one of the last 40 stands more than 40 away
// from the silence value.
inline bool EndsInTone(const std::string& raw)
{
    if (raw.size() < 40)
        return false;
    for (size_t i = raw.size() - 40; i < raw.size(); ++i) {
        if (std::abs(int(uint8_t(raw[i])) - Silence) > 40)
            return true;
    }
    return false;
}

// Stretches of a sound server's own silence (128: it had no data) of at
// least 1 ms between the first and the last sample of LuCW's (anything but
// 128); start (from LuCW's first sample) and length in samples.
inline std::vector<std::pair<long, long>> Dropouts(const std::vector<uint8_t>& s)
{
    std::vector<std::pair<long, long>> out;
    long first = -1, last = -1;
    for (long i = 0; i < long(s.size()); ++i) {
        if (s[size_t(i)] != ServerSilence) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    for (long i = first; first >= 0 && i <= last;) {
        if (s[size_t(i)] != ServerSilence) {
            ++i;
            continue;
        }
        long j = i;
        while (j <= last && s[size_t(j)] == ServerSilence)
            ++j;
        if (j - i >= SampleRate / 1000)
            out.push_back({i - first, j - i});
        i = j;
    }
    return out;
}

// Where each element's tone buffer lies in the samples, in order, as far as
// they are found whole.
inline std::vector<long> FindOnsets(const std::vector<uint8_t>& played, const std::vector<char>& symbols,
                                    const std::vector<uint8_t>& dot, const std::vector<uint8_t>& dash)
{
    std::vector<long> onsets;
    size_t pos = 0;
    for (char sym : symbols) {
        const auto& b = sym == '.' ? dot : dash;
        bool found = false;
        for (size_t i = pos; i + b.size() <= played.size(); ++i) {
            if (std::equal(b.begin(), b.end(), played.begin() + long(i))) {
                onsets.push_back(long(i));
                pos = i + b.size();
                found = true;
                break;
            }
        }
        if (!found)
            break;
    }
    return onsets;
}

}  // namespace tone_oracle
