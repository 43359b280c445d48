// The sound-card path end to end through ALSA: the "default" device is an
// ALSA file plugin (in a temporary HOME's .asoundrc) whose samples are read
// back from its output file.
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

// Before anything can touch ALSA: a HOME whose .asoundrc makes the default
// device write its samples to a file.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    lutest::RunOnAlsaFileDevice(m, "lucw_alsa", g_Home, g_Raw);
});
