// The sending loops without a window: a view that records what it is told
// to show, a sound card that plays at once (so a run takes no time) and the
// tone oracle for what the stream must hold. What is shown, what is heard
// and what the control file gets must be the same characters, each shown
// when its sound starts, and a run ends where it should.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/msg.h"
#include "common/strings.h"
#include "cw_test_support.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_sender.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/speaker.h"

using namespace cwtest;
using Clock = std::chrono::steady_clock;

namespace {

const char KeyboardHeader[] = "**MODE = KEYBOARD****************************************";
const char RandomHeader[] = "**MODE = RANDOM CHARACTERS*******************************";
const char FileHeader[] = "**MODE = FILE********************************************";

// A character shown as the one keyed, and how much of the stream had been
// written then.
struct Shown {
    char ch;
    long written;
};

class RecordingView : public CwSenderView {
public:
    explicit RecordingView(const WaveLog& wave) : wave_(wave) { }
    void ModeChanged() override { modes.push_back(CW_Mode); }
    void Redraw() override
    {
        if (KeyBuffer[0] != 0)
            shown.push_back({KeyBuffer[0], wave_.written});
    }
    void Dispatch() override
    {
        PumpMessages();
        ++dispatches;
        if (onDispatch)
            onDispatch(dispatches);
    }
    bool ChooseTextFile(const char* initial, std::string& path) override
    {
        asked.push_back(initial);
        path = answer;
        return !answer.empty();
    }

    std::vector<int32_t> modes;
    std::vector<Shown> shown;
    int dispatches = 0;
    std::function<void(int)> onDispatch;
    std::vector<std::string> asked;
    std::string answer;

private:
    const WaveLog& wave_;
};

class CwSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCwSettings();
        KeyBuffer[0] = 0;
        SetMsgBoxHook([this](const std::string&, const std::string& text, int) {
            boxes.push_back(text);
            return IDOK;
        });
        CW_Audio = CW_AUDIO_SOUNDCARD;
        CW_Speed = 30;
        OpenWaveOut();
        ASSERT_TRUE(WaveOutHandle);
    }
    void TearDown() override
    {
        CloseWaveOut();
        WavePrepared = 0;
        plat::SetWaveOutFactory({});
        plat::SetSpeakerProbe({});
        SetMsgBoxHook({});
        ResetCwSettings();
    }
    std::string Log() { return ReadBytes(dir.file("CW_CTRL.txt")); }
    std::string ShownText() const
    {
        std::string s;
        for (const Shown& c : view.shown)
            s += c.ch;
        return s;
    }
    // Each character was shown when the stream had been written up to its
    // first element (the start's lead of silence included).
    void ExpectShownAtTheirOnsets(const std::vector<std::string>& codes, size_t lead)
    {
        const tone_oracle::Timeline timing = tone_oracle::ElementTiming(codes, 30, true);
        size_t k = 0;
        for (const Shown& c : view.shown) {
            if (c.ch == ' ')
                continue;  // a blank has no element
            ASSERT_LT(k, timing.firstOfChar.size());
            const long onset = tone_oracle::SampleAt(timing.onsetsMs[timing.firstOfChar[k++]]);
            EXPECT_EQ(c.written, long(lead) + onset) << "character " << k << " '" << c.ch << "'";
        }
        EXPECT_EQ(k, timing.firstOfChar.size());
    }

    TempDir dir;
    std::shared_ptr<WaveLog> wave = InstallFakeWaveOut();  // no rate: plays what it gets at once
    RecordingView view {*wave};
    CCwSender sender {view};
    std::vector<std::string> boxes;
};

std::vector<std::string> CodesOf(const std::string& text)
{
    std::vector<std::string> codes;
    for (char c : text)
        codes.push_back(c == ' ' ? " " : MorseCode(FindMorseIndex(c)));
    return codes;
}

}  // namespace

// F9 at the start of the third group: two whole groups of five, each heard,
// shown and logged with its line end, the pause after each; then the mode
// ends by itself.
TEST_F(CwSend, RandomGroupsEndAtTheGroupAfterF9)
{
    CW_MoCo = 1;
    view.onDispatch = [&](int n) {
        if (n == 3)
            sender.OnKeyDown(VK_F9);
    };
    sender.StartRandom();  // returns when the loop ends

    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(SendLoopDepth, 0);
    EXPECT_EQ(view.modes, (std::vector<int32_t> {CW_MODE_RANDOM, CW_MODE_IDLE}));
    EXPECT_EQ(view.dispatches, 3);
    const std::string shown = ShownText();
    ASSERT_EQ(shown.size(), 10u) << shown;
    std::string logged;
    for (size_t g = 0; g < 2; ++g) {
        for (char c : shown.substr(5 * g, 5)) {
            const int index = FindMorseIndex(c);
            EXPECT_GE(index, 0) << c;
            EXPECT_LE(index, 40) << c;  // only the most common characters
            logged += c == '*' ? " ERROR " : std::string(1, c);
        }
        logged += "\r\n\r\n";
    }
    EXPECT_EQ(Log(), std::string(RandomHeader) + "\r\n\r\n\r\n" + logged);

    std::vector<std::string> codes = CodesOf(shown.substr(0, 5));
    codes.push_back(" ");
    for (const std::string& c : CodesOf(shown.substr(5)))
        codes.push_back(c);
    codes.push_back(" ");
    const std::vector<uint8_t> got = wave->Stream();
    const tone_oracle::ExpectedStream want = StreamFor(codes, 30, 700);
    ASSERT_EQ(StreamMismatch(got, want, 11025 * 100 / 1000), "");
    ExpectShownAtTheirOnsets(codes, got.size() - want.samples.size());
    EXPECT_TRUE(boxes.empty());
}

// A file is keyed to its end, a line end as a word pause; the control file
// gets only the run's header, the file is remembered for the next run.
TEST_F(CwSend, FileRunsToItsEnd)
{
    WriteBytes(dir.file("qso.txt"), "cq de\r\nk");
    view.answer = dir.file("qso.txt");
    sender.StartFile();  // returns at the end of the file

    EXPECT_EQ(view.asked, std::vector<std::string> {"CW_TX.txt"});
    EXPECT_STREQ(CW_TX_File, view.answer.c_str());
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(view.modes, (std::vector<int32_t> {CW_MODE_FILE, CW_MODE_IDLE}));
    EXPECT_EQ(ShownText(), "CQ DEK");
    const std::vector<std::string> codes = CodesOf("CQ DE K");
    const std::vector<uint8_t> got = wave->Stream();
    const tone_oracle::ExpectedStream want = StreamFor(codes, 30, 700);
    ASSERT_EQ(StreamMismatch(got, want, 11025 * 100 / 1000), "");
    ExpectShownAtTheirOnsets(codes, got.size() - want.samples.size());
    EXPECT_EQ(Log(), std::string(FileHeader) + "\r\n\r\n\r\n");
    EXPECT_TRUE(boxes.empty());
}

// Stop from the menu or F9 before the third character: the two before it
// are all that is heard and shown, nothing is written after the stream is
// dropped, and the mode ends.
TEST_F(CwSend, FileRunEndsOnStop)
{
    struct Case {
        const char* name;
        std::function<void(CCwSender&)> stop;
    };
    const Case cases[] = {
        {"Stop", [](CCwSender& s) { s.Stop(); }},
        {"F9", [](CCwSender& s) { s.OnKeyDown(VK_F9); }},
    };
    WriteBytes(dir.file("long.txt"), "paris paris paris");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.shown.clear();
        view.modes.clear();
        view.dispatches = 0;
        view.answer = dir.file("long.txt");
        size_t callsAtStop = 0;
        view.onDispatch = [&](int n) {
            if (n == 3) {
                callsAtStop = wave->calls.size();
                c.stop(sender);
            }
        };
        const size_t writesBefore = wave->writes.size();
        sender.StartFile();

        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
        EXPECT_EQ(SendLoopDepth, 0);
        EXPECT_TRUE(sender.StopRequested());
        ASSERT_FALSE(view.modes.empty());
        EXPECT_EQ(view.modes.front(), CW_MODE_FILE);
        EXPECT_EQ(view.modes.back(), CW_MODE_IDLE);
        EXPECT_EQ(ShownText(), "PA");
        EXPECT_EQ(KeyBuffer[0], 0);
        ASSERT_GT(wave->calls.size(), callsAtStop);
        EXPECT_EQ(wave->calls[callsAtStop], "reset");
        EXPECT_EQ(std::count(wave->calls.begin() + long(callsAtStop), wave->calls.end(), "write"), 0);
        std::vector<uint8_t> got;
        for (size_t w = writesBefore; w < wave->writes.size(); ++w)
            got.insert(got.end(), wave->writes[w].begin(), wave->writes[w].end());
        EXPECT_EQ(StreamMismatch(got, StreamFor(CodesOf("PA"), 30, 700), 11025 * 100 / 1000), "");
    }
    EXPECT_TRUE(boxes.empty());
}

// Keyboard mode on a card that plays in real time, stopped by Stop or F9
// in the last tone of the A of "PARIS" or in the pause after it: the
// control file holds each character whose last element had sounded when
// the stop came (the A in the pause after it, as it was heard whole), the
// mode is idle and the buffer empty.
TEST_F(CwSend, KeyboardStopLogsWhatWasHeardWhole)
{
    CloseWaveOut();
    WavePrepared = 0;
    CW_Speed = 60;  // wide windows for the stop to fall in
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    wave->rate = 11025;
    const tone_oracle::Timeline t = tone_oracle::ElementTiming(CodesOf("PARIS"), 60, true);
    const long aLastOnset = t.onsetsMs[t.firstOfChar[2] - 1];  // the A's dash
    const long aToneEnd = aLastOnset + 180;
    struct Case {
        const char* name;
        bool f9;
        long atMs;  // into the run
    };
    const Case cases[] = {
        {"Stop in the A's last tone", false, (aLastOnset + aToneEnd) / 2},
        {"Stop in the pause after the A", false, (aToneEnd + t.onsetsMs[t.firstOfChar[2]]) / 2},
        {"F9 in the A's last tone", true, (aLastOnset + aToneEnd) / 2},
        {"F9 in the pause after the A", true, (aToneEnd + t.onsetsMs[t.firstOfChar[2]]) / 2},
    };
    const long prime = tone_oracle::SampleAt(plat::WaveOutPrimeMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(dir.file("CW_CTRL.txt").c_str());
        sender.StartKeyboard();
        const long base = wave->written;
        auto runMs = [&] { return (wave->written - wave->Queued() - base - prime) * 1000 / 11025; };
        long stoppedAt = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (stoppedAt >= 0 || runMs() < c.atMs)
                return;
            stoppedAt = runMs();
            if (c.f9)
                sender.OnKeyDown(VK_F9);
            else
                sender.Stop();
        });
        poll.start(1);
        StrCopy(KeyBuffer, "PARI");
        sender.OnChar('s');  // returns when the loop ends
        poll.stop();

        ASSERT_GE(stoppedAt, 0) << "never stopped";
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
        EXPECT_EQ(KeyBuffer[0], 0);
        EXPECT_EQ(SendBusy, 0);
        EXPECT_EQ(wave->Queued(), 0);
        EXPECT_EQ(Log(), std::string(KeyboardHeader) + "\r\n\r\n\r\n" + HeardWhole("PARIS", 60, stoppedAt))
            << "stopped " << stoppedAt << " ms into the run";
    }
    EXPECT_TRUE(boxes.empty());
}

// Runs stopped in the middle of their line and runs that ended theirs, one
// after the other on one control file: every header begins a line of its
// own, and a line that was ended gets no empty line more. F7 with the file
// dialog cancelled still writes its header (the start is logged).
TEST_F(CwSend, HeadersBeginALineOfTheirOwnAfterAStoppedRun)
{
    // Keyboard mode stopped after two characters: "PA", no line end.
    sender.StartKeyboard();
    view.onDispatch = [&](int n) {
        if (n == 2)
            sender.OnKeyDown(VK_F9);
    };
    StrCopy(KeyBuffer, "PARI");
    sender.OnChar('s');
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    // File mode, the dialog cancelled.
    view.answer.clear();
    sender.StartFile();
    // Random mode, stopped by F9 as its second group starts: the first
    // group with its line ends.
    view.shown.clear();
    view.dispatches = 0;
    view.onDispatch = [&](int n) {
        if (n == 2)
            sender.OnKeyDown(VK_F9);
    };
    sender.StartRandom();
    const std::string group = ShownText();
    ASSERT_EQ(group.size(), 5u);
    std::string logged;
    for (char c : group)
        logged += c == '*' ? " ERROR " : std::string(1, c);
    // Keyboard mode stopped before it sent anything.
    view.onDispatch = nullptr;
    sender.StartKeyboard();
    sender.Stop();

    const std::string log = Log();
    EXPECT_EQ(log,
              std::string(KeyboardHeader) + "\r\n\r\n\r\nPA\r\n" + FileHeader + "\r\n\r\n\r\n" + RandomHeader
                  + "\r\n\r\n\r\n" + logged + "\r\n\r\n" + KeyboardHeader + "\r\n\r\n\r\n");
    EXPECT_TRUE(HeadersOnLinesOfTheirOwn(log));
    EXPECT_TRUE(boxes.empty());
}

// Without any sound (no speaker device and no sound card, or a sound card
// that could not be opened) every element is a silent pause of its length.
// F9 or Stop ends such a run at once, as on the sound card: nothing more is
// keyed or shown, the pause under way is cut short, a random group is not
// finished, and the control file holds only the characters whose last
// element had passed (the E, stopped in the 0 after it), no group end.
TEST_F(CwSend, SilentRunsEndAtOnceOnStop)
{
    CloseWaveOut();
    WavePrepared = 0;
    wave->openResult = false;                     // no sound card
    plat::SetSpeakerProbe([] { return false; });  // no speaker device
    CW_Speed = 100;                               // a dash 300 ms, a group of five at least 3.2 s
    WriteBytes(dir.file("zeros.txt"), "00");
    struct Case {
        const char* name;
        int32_t audio;
        int32_t mode;
        bool f9;
        int atMs;  // the stop, into the run
        const char* logged;
        const char* shown;
    };
    const Case cases[] = {
        {"random, speaker, F9", CW_AUDIO_SPEAKER, CW_MODE_RANDOM, true, 50, "", "?"},
        {"random, sound card, Stop", CW_AUDIO_SOUNDCARD, CW_MODE_RANDOM, false, 50, "", "?"},
        {"file, speaker, Stop", CW_AUDIO_SPEAKER, CW_MODE_FILE, false, 50, "", "0"},
        {"file, sound card, F9", CW_AUDIO_SOUNDCARD, CW_MODE_FILE, true, 50, "", "0"},
        {"keyboard, speaker, F9 in the 0 after an E", CW_AUDIO_SPEAKER, CW_MODE_KEYBOARD, true, 650, "E", nullptr},
    };
    const char* const headers[] = {"", KeyboardHeader, RandomHeader, FileHeader};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CW_Audio = c.audio;
        if (c.audio == CW_AUDIO_SOUNDCARD)
            OpenWaveOut();  // fails once with its box; later tries do nothing
        ASSERT_FALSE(WaveOutHandle);
        std::remove(dir.file("CW_CTRL.txt").c_str());
        view.shown.clear();
        view.modes.clear();
        view.answer = dir.file("zeros.txt");
        Clock::time_point stoppedAt {};
        QTimer::singleShot(c.atMs, [&] {
            stoppedAt = Clock::now();
            if (c.f9)
                sender.OnKeyDown(VK_F9);
            else
                sender.Stop();
        });
        if (c.mode == CW_MODE_RANDOM) {
            sender.StartRandom();  // returns when the loop ends
        } else if (c.mode == CW_MODE_FILE) {
            sender.StartFile();
        } else {
            sender.StartKeyboard();
            StrCopy(KeyBuffer, "E");
            sender.OnChar('0');
        }
        const auto end = Clock::now();

        ASSERT_NE(stoppedAt, Clock::time_point {}) << "never stopped";
        // At once: within a few slices of 10 ms. Going on to the end of the
        // character or group would take 1.6 s at least here; the
        // bound leaves room for a loaded machine.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(end - stoppedAt).count(), 1000);
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
        EXPECT_EQ(view.modes.back(), CW_MODE_IDLE);
        EXPECT_EQ(SendLoopDepth, 0);
        EXPECT_EQ(SendBusy, 0);
        EXPECT_EQ(KeyBuffer[0], 0);
        EXPECT_TRUE(sender.StopRequested());
        if (c.shown && std::string(c.shown) == "?") {
            EXPECT_EQ(ShownText().size(), 1u) << ShownText();  // the first character only
        } else if (c.shown) {
            EXPECT_EQ(ShownText(), c.shown);
        }
        EXPECT_EQ(Log(), std::string(headers[c.mode]) + "\r\n\r\n\r\n" + c.logged);
    }
    EXPECT_TRUE(wave->writes.empty());
    EXPECT_EQ(boxes.size(), 1u);  // the sound card's failed opening
}
