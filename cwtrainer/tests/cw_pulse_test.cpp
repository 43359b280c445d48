// The sound-card path through a paced sound server, as a desktop plays it: a
// private PulseAudio server with a null sink at 11025 Hz, 8-bit mono, is the
// ALSA default device (an ALSA configuration of the test's own), and the
// sink's monitor is recorded with parec. The recording is cut into tones
// where the signal stands out from the silence value, and each tone's length
// and start are compared with what was written. Skipped where no server can
// be started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include "common/msg.h"
#include "cw_pulse_support.h"
#include "cw_test_support.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/cw_view.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "tests/support/test_main.h"

using namespace cwtest;
using namespace cwpulse;

namespace {

Server* g_Pulse = nullptr;
std::string g_Skip;  // why no server could be started

template <class Body> std::vector<uint8_t> Record(Body body) { return g_Pulse->Record(body); }

class CwPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_Skip.empty() && g_Pulse->pid < 0 && !g_Pulse->Start())
            g_Skip = "the server could not be started again: " + g_Pulse->skip;
        if (!g_Skip.empty())
            GTEST_SKIP() << "no sound server in this test run: " << g_Skip;
        ResetCwSettings();
        SetMsgBoxHook([this](const std::string&, const std::string& text, int) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        CloseWaveOut();
        WavePrepared = 0;
        SetMsgBoxHook({});
        ResetCwSettings();
    }
    TempDir dir;
    std::vector<std::string> boxes;
};

}  // namespace

// A text at a 50 ms dot: every tone arrives with the length it was written
// with (within a few samples), and no tone comes closer to the one before
// than the element timing puts it. (A loaded machine may let the stream run
// dry for a moment, which delays what follows but cuts nothing.)
TEST_F(CwPulse, EveryElementArrivesWholeAndOnTime)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 50;
    CW_Pitch = 700;
    CW_Mode = CW_MODE_RANDOM;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle) << (boxes.empty() ? "" : boxes[0]);
    const std::vector<std::string> codes = {"-.-.", "--.-", " ", "-..", ".", " ", "...--"};  // CQ DE 3
    const std::vector<uint8_t> got = Record([&] {
        SendRun run;
        for (char c : std::string("CQ DE 3"))
            SendMorseChar(c);
    });
    CloseWaveOut();
    ASSERT_FALSE(got.empty()) << "parec recorded nothing";

    const std::vector<Tone> want = TonesIn(StreamFor(codes, 50, 700).samples);
    const std::vector<Tone> heard = TonesIn(got);
    ASSERT_EQ(want.size(), 17u);
    std::string seen;
    for (const Tone& t : heard)
        seen += std::to_string(t.start) + "+" + std::to_string(t.length) + " ";
    ASSERT_EQ(heard.size(), want.size()) << seen;
    int late = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(heard[k].length, want[k].length, 3) << "element " << k;
        if (k == 0)
            continue;
        // Never closer than written (nothing skipped); later only where the
        // stream ran dry for a moment.
        const long interval = heard[k].start - heard[k - 1].start;
        const long written = want[k].start - want[k - 1].start;
        EXPECT_GE(interval, written - 3) << "element " << k;
        late += interval > written + 3;
    }
    if (late > 0)
        std::printf("note: %d of %zu elements came late (the machine let the stream run dry)\n", late, want.size() - 1);
    EXPECT_TRUE(boxes.empty());
}

// The stream runs dry between two runs (the device underruns and stops):
// the next run starts whole.
TEST_F(CwPulse, AStreamThatRanDryStartsAgainWhole)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 50;
    CW_Pitch = 700;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    const std::vector<uint8_t> got = Record([&] {
        SendMorseChar('t');
        DelayMs(600);  // far more than the stream keeps queued
        SendMorseChar('t');
    });
    CloseWaveOut();
    const std::vector<Tone> want = TonesIn(StreamFor({"-"}, 50, 700).samples);
    const std::vector<Tone> heard = TonesIn(got);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(heard.size(), 2u);
    for (const Tone& t : heard)
        EXPECT_NEAR(t.length, want[0].length, 3);
    EXPECT_TRUE(boxes.empty());
}

// The server stops for 2.5 s in the middle of a run (as a machine short of
// memory may hold it up): the run waits for it and goes on, with no box
// and the device kept.
TEST_F(CwPulse, AServerThatStallsIsWaitedForNotTakenAsGone)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    CW_Mode = CW_MODE_RANDOM;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    std::thread resume;
    {
        SendRun run;
        for (char c : std::string("PARIS PARIS")) {
            if (c == 'R' && !resume.joinable()) {
                kill(g_Pulse->pid, SIGSTOP);
                resume = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                    kill(g_Pulse->pid, SIGCONT);
                });
            }
            SendMorseChar(c);
        }
    }
    resume.join();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(WaveOutLost);
    EXPECT_TRUE(WaveOutHandle);
    EXPECT_EQ(ReadBytes(dir.file("CW_CTRL.txt")), "PARIS PARIS");
}

// The server goes away in the middle of a run: the error box once, with
// the device and ALSA's reason on a line of its own, the device closed;
// nothing hangs.
TEST_F(CwPulse, ServerEndingMidRunShowsTheBoxOnce)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    const auto start = std::chrono::steady_clock::now();
    {
        SendRun run;
        for (char c : std::string("PARIS PARIS")) {
            if (c == 'R')
                Stop(g_Pulse->pid);
            SendMorseChar(c);
        }
    }
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(WaveOutLost);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string head = "Error opening waveform audio device!\n\nALSA device \"default\": ";
    EXPECT_EQ(boxes[0].compare(0, head.size(), head), 0) << boxes[0];
    EXPECT_GT(boxes[0].size(), head.size() + 10) << boxes[0];  // the reason follows
    EXPECT_FALSE(WaveOutHandle);
    EXPECT_LT(ms, 20000);
}

// Keyboard mode after two seconds of silence: the first element of a
// character typed then sounds whole, a dot as a dash, as inside a word.
TEST_F(CwPulse, FirstElementAfterAPauseInKeyboardModeIsWhole)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 50;
    CW_Pitch = 700;
    CCwView view;
    view.PreCreateWindow();
    ASSERT_TRUE(WaveOutHandle) << (boxes.empty() ? "" : boxes[0]);
    CW_Mode = CW_MODE_KEYBOARD;
    const std::string typed = "eter";
    const std::vector<uint8_t> got = Record([&] {
        for (char c : typed) {
            DelayMs(2000);
            view.OnChar(c);  // returns when it has sounded
        }
    });
    CW_Mode = CW_MODE_IDLE;
    const long dot = tone_oracle::HeardLength('.', 50, 700);
    const long dash = tone_oracle::HeardLength('-', 50, 700);
    const std::vector<long> want = {dot, dash, dot, dot, dash, dot};
    const std::vector<Tone> heard = TonesIn(got);
    ASSERT_EQ(heard.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(heard[k].length, want[k], 3) << "element " << k;
    EXPECT_TRUE(boxes.empty());
}

// Stop in the middle of a tone, with a second of sound written ahead:
// the sound ends within 60 ms (as far as the recording shows: the time the
// recorder takes to write what it hears counts against it).
TEST_F(CwPulse, StopEndsTheSoundAtOnce)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 50;
    CW_Pitch = 700;
    CCwView view;
    view.PreCreateWindow();
    ASSERT_TRUE(WaveOutHandle);
    CW_Mode = CW_MODE_KEYBOARD;
    long atStop = -1;
    QTimer poll;
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (atStop >= 0 || ++polls < 300 || !g_Pulse->RecordingEndsInTone())
            return;
        atStop = FileSize(g_Pulse->MonitorFile());
        view.OnStop();
    });
    const std::vector<uint8_t> got = Record([&] {
        poll.start(1);
        for (char c : std::string("00000"))
            view.OnChar(c);  // the first returns when the loop ends
        poll.stop();
    });
    ASSERT_GT(atStop, 0) << "never stopped";
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    const std::vector<Tone> heard = TonesIn(got);
    ASSERT_FALSE(heard.empty());
    const long end = heard.back().start + heard.back().length;
    std::printf("sound ended %.1f ms after Stop (as recorded)\n", (end - atStop) * 1000.0 / 11025);
    EXPECT_LE(end - atStop, 11025 * 60 / 1000);
    EXPECT_LT(heard.size(), 25u);  // it did stop before the end
}

// File mode: each character is shown when its first element starts to
// sound, within 20 ms, although its samples were written well ahead (the
// recorder's own lag of a few ms comes on top).
TEST_F(CwPulse, CharactersAreShownWhenTheyStartToSound)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 50;
    CW_Pitch = 700;
    WriteBytes(dir.file("paris.txt"), "PARIS");
    SetCwFileDialogHook([&](bool, const std::string&, const std::string&, std::string& chosen) {
        chosen = dir.file("paris.txt");
        return true;
    });
    CCwView view;
    view.PreCreateWindow();
    ASSERT_TRUE(WaveOutHandle);
    std::vector<std::pair<char, long>> shown;  // character, recorded samples then
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (KeyBuffer[0] != 0 && (shown.empty() || shown.back().first != KeyBuffer[0]))
            shown.push_back({KeyBuffer[0], FileSize(g_Pulse->MonitorFile())});
    });
    const std::vector<uint8_t> got = Record([&] {
        poll.start(1);
        view.OnStartFile();  // returns at the end of the file
        poll.stop();
    });
    SetCwFileDialogHook({});
    const std::vector<Tone> heard = TonesIn(got);
    ASSERT_EQ(heard.size(), 14u);
    ASSERT_EQ(shown.size(), 5u);
    const size_t firstElement[] = {0, 4, 6, 9, 11};  // P A R I S
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(shown[k].first, "PARIS"[k]);
        const double lagMs = (shown[k].second - heard[firstElement[k]].start) * 1000.0 / 11025;
        std::printf("%c shown %+.1f ms from its first element's start (as recorded)\n", shown[k].first, lagMs);
        EXPECT_LE(lagMs, 20.0) << k;
        EXPECT_GE(lagMs, -20.0 - 15.0) << k;
    }
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
}

// The sound server lives from before the application object to after it.
static std::unique_ptr<Server> g_Server;
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = [](int&, char**) {
        g_Server = std::make_unique<Server>();
        Server& pulse = *g_Server;
        g_Pulse = &pulse;
        if (!pulse.Start()) {
            g_Skip = pulse.skip;
        } else {
            auto probe = plat::CreateWaveOut();
            if (!probe->open())
                g_Skip = "ALSA cannot reach the server (is the ALSA pulse plugin, libasound2-plugins, installed?)";
            probe->close();
        }
        return lutest::kGoOn;
    };
    m.around = [](const std::function<int()>& runAll) {
        const int rc = runAll();
        g_Pulse = nullptr;
        return rc;
    };
    m.after = [] { g_Server.reset(); };
});
