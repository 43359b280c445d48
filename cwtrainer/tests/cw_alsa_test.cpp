// The sound-card path end to end through ALSA: the "default" device is an
// ALSA file plugin (in an ALSA configuration of the test's own) whose
// samples are read back from its output file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/msg.h"
#include "cw_test_support.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/speaker.h"
#include "tests/support/alsa_file_device.h"

using namespace cwtest;

namespace {
std::string g_Home;
std::string g_Raw;
}  // namespace

// "PARIS" as one sending run reaches the device as one stream: every tone
// buffer and every pause in the element timing's sample counts.
TEST(CwAlsa, ParisRunReachesTheDeviceAsOneStreamOfTonesAndPauses)
{
    TempDir work;
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
        boxes.push_back(text);
        return IDOK;
    });
    for (int speed : {30, 50, 120}) {
        ResetCwSettings();
        CW_Audio = CW_AUDIO_SOUNDCARD;
        CW_Speed = speed;
        CW_Pitch = 700;
        CW_Mode = CW_MODE_RANDOM;
        std::remove(g_Raw.c_str());
        OpenWaveOut();
        ASSERT_TRUE(WaveOutHandle) << (boxes.empty() ? "" : boxes[0]);
        {
            SendRun run;
            for (char c : std::string("PARIS"))
                SendMorseChar(c);
        }
        CloseWaveOut();

        const std::string raw = ReadBytes(g_Raw);
        const std::vector<uint8_t> got(raw.begin(), raw.end());
        EXPECT_EQ(StreamMismatch(got, StreamFor(ParisCodes, speed, 700), 11025 * 100 / 1000), "") << speed;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadBytes(work.file("CW_CTRL.txt")), "PARISPARISPARIS");
    SetMsgBoxHook({});
}

// The PC speaker with no speaker device: the sound card stands in, and a
// sending run, as the options dialog's test ("cq", also with the sound card
// chosen), reaches it as one stream on the speaker's element timing, every
// tone at its sample; the audio choice is kept.
TEST(CwAlsa, SpeakerStandInKeysOneStreamOnTheSpeakersTiming)
{
    TempDir work;
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
        boxes.push_back(text);
        return IDOK;
    });
    plat::SetSpeakerProbe([] { return false; });
    struct Case {
        const char* name;
        int speed;
        int32_t audio;
        bool test;  // the options dialog's test, else a run of "PARIS"
    };
    const Case cases[] = {
        {"run at 30", 30, CW_AUDIO_SPEAKER, false},
        {"run at 50", 50, CW_AUDIO_SPEAKER, false},
        {"run at 120", 120, CW_AUDIO_SPEAKER, false},
        {"test, speaker chosen", 50, CW_AUDIO_SPEAKER, true},
        {"test, sound card chosen", 40, CW_AUDIO_SOUNDCARD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCwSettings();
        CW_Speed = c.speed;
        CW_Pitch = 650;
        CW_Audio = c.audio;
        ComputeTiming();
        std::remove(g_Raw.c_str());
        std::vector<std::string> codes = ParisCodes;
        if (c.test) {
            OnCwTest();
            codes = {"-.-.", "--.-"};
        } else {
            SendRun run;
            for (char ch : std::string("PARIS"))
                SendMorseChar(ch);
        }
        EXPECT_EQ(CW_Audio, c.audio);
        EXPECT_FALSE(WaveOutHandle);  // the sound card's own device stays closed

        const std::string raw = ReadBytes(g_Raw);
        const std::vector<uint8_t> got(raw.begin(), raw.end());
        EXPECT_EQ(StreamMismatch(got, StreamFor(codes, c.speed, 650, false), 11025 * 100 / 1000), "");
    }
    plat::SetSpeakerProbe({});
    EXPECT_TRUE(boxes.empty());
    SetMsgBoxHook({});
    ResetCwSettings();
}

// Before anything can touch ALSA: a configuration of the test's own makes
// the default device write its samples to a file.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    lutest::RunOnAlsaFileDevice(m, "lucw_alsa", g_Home, g_Raw);
});
