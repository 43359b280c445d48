// Morse table, timing, tone buffers, the speaker and sound-card paths,
// the control file and CW.INI.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/ini_list.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "cw_test_support.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_settings.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "file_access.h"
#include "platform/speaker.h"

using namespace cwtest;
using Clock = std::chrono::steady_clock;

namespace {

struct Tone {
    uint32_t freq;
    uint32_t ms;
    Clock::time_point at;
};

// Each test: its own directory, default settings, fakes for the speaker,
// the sound card and the message boxes.
class CwCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCwSettings();
        SentCount = 0;
        KeyBuffer[0] = 0;
        plat::SetSpeakerHook([this](uint32_t f, uint32_t ms) { tones.push_back({f, ms, Clock::now()}); });
        wave = InstallFakeWaveOut();
        SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
            boxes.push_back(caption + "|" + text + "|" + std::to_string(kind));
            return IDOK;
        });
    }
    void TearDown() override
    {
        CloseWaveOut();
        WavePrepared = 0;
        plat::SetSpeakerHook({});
        plat::SetWaveOutFactory({});
        SetMsgBoxHook({});
        ResetCwSettings();
    }
    std::string Log() { return ReadBytes(dir.file("CW_CTRL.txt")); }

    TempDir dir;
    std::vector<Tone> tones;
    std::shared_ptr<WaveLog> wave;
    std::vector<std::string> boxes;
};

std::string Durations(const std::vector<Tone>& tones)
{
    std::string s;
    for (const Tone& t : tones)
        s += std::to_string(t.ms) + " ";
    return s;
}

}  // namespace

TEST(MorseTable, LookupOrderAndCodes)
{
    struct Case {
        char ch;
        int index;
        const char* code;
    };
    const Case cases[] = {
        {'A', 0, ".-"},      {'S', 18, "..."},   {'Z', 25, "--.."},   {'0', 26, "-----"},    {'9', 35, "----."},
        {'.', 36, ".-.-.-"}, {'=', 37, "-...-"}, {'?', 39, "..--.."}, {'*', 40, "........"}, {',', 41, "--..--"},
        {')', 46, "-.--.-"}, {'+', 47, ".-.-."}, {'#', 48, "...-.-"}, {' ', 49, " "},        {'a', -1, ""},
        {'!', -1, ""},       {'\xC4', -1, ""},   {'\0', -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindMorseIndex(c.ch), c.index) << "char " << int(c.ch);
        EXPECT_STREQ(MorseCode(FindMorseIndex(c.ch)), c.code) << "char " << int(c.ch);
    }
    // Every character has its own code, of dots and dashes only.
    std::set<std::string> codes;
    for (int i = 0; i < 49; ++i) {
        const std::string code = MorseTable.codes[i];
        EXPECT_EQ(code.find_first_not_of(".-"), std::string::npos) << i;
        EXPECT_TRUE(codes.insert(code).second) << "duplicate code at " << i;
    }
    EXPECT_EQ(MorseTable.characters[50], 0);
}

TEST(MorseTiming, ValuesAtSpeedsAndRange)
{
    struct Case {
        int speed, dot, dash, element, chr, word, waveDot, waveDash;
    };
    const Case cases[] = {
        {30, 30, 90, 30, 90, 210, 35, 95},
        {50, 50, 150, 50, 150, 350, 55, 155},
        {200, 200, 600, 200, 600, 1400, 205, 605},
        // Out of range, as CW.INI may hold it: brought to 30..200.
        {-5, 30, 90, 30, 90, 210, 35, 95},
        {0, 30, 90, 30, 90, 210, 35, 95},
        {2000000000, 200, 600, 200, 600, 1400, 205, 605},
    };
    for (const Case& c : cases) {
        CW_Speed = c.speed;
        ComputeTiming();
        EXPECT_EQ(DotMs, c.dot) << c.speed;
        EXPECT_EQ(DashMs, c.dash) << c.speed;
        EXPECT_EQ(ElementGapMs, c.element) << c.speed;
        EXPECT_EQ(CharGapMs, c.chr) << c.speed;
        EXPECT_EQ(WordGapMs, c.word) << c.speed;
        EXPECT_EQ(WaveDotWaitMs, c.waveDot) << c.speed;
        EXPECT_EQ(WaveDashWaitMs, c.waveDash) << c.speed;
    }
    EXPECT_EQ(PitchSliderMin, 400);
    EXPECT_EQ(PitchSliderMax, 1000);
    EXPECT_DOUBLE_EQ(TwoPi, 6.283184);
    CW_Speed = 50;
    ComputeTiming();
}

TEST_F(CwCore, ToneBuffersAtFiftyMsAndSevenHundredHz)
{
    CW_Speed = 50;
    CW_Pitch = 700;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    EXPECT_EQ(DotSamples, 551);
    EXPECT_EQ(DashSamples, 1653);
    EXPECT_EQ(DotPeriods, 35);
    EXPECT_EQ(DashPeriods, 105);

    const std::vector<uint8_t> dot(DotBuffer, DotBuffer + DotSamples);
    const std::vector<uint8_t> dash(DashBuffer, DashBuffer + DashSamples);
    EXPECT_EQ(dot, ReferenceTone(50, 50, 700));
    EXPECT_EQ(dash, ReferenceTone(150, 50, 700));
    for (const auto* buf : {&dot, &dash}) {
        // Starts at the silence value, rises over the ramp of 137 samples.
        EXPECT_EQ((*buf)[0], 127);
        EXPECT_EQ((*buf)[1], 127);
        // sin(2 * step) * 127 * (2 / 137) + 127, truncated.
        EXPECT_EQ((*buf)[2], 127 + int(std::sin(2 * 700 * 6.283184 / 11025) * 127.0 * (2.0 / 137)));
        // No whole period is cut here: the tone reaches the end, falling
        // with the ramp to silence in the very last sample.
        EXPECT_EQ((*buf)[buf->size() - 3], 125);
        EXPECT_EQ((*buf)[buf->size() - 2], 126);
        EXPECT_EQ(buf->back(), 127);
        int maxSample = 0;
        for (uint8_t s : *buf)
            maxSample = std::max<int>(maxSample, s);
        EXPECT_EQ(maxSample, 253);
    }
}

TEST_F(CwCore, ToneIsCutAfterTheLastWholePeriod)
{
    // 441 Hz is 25 samples a period: 44 whole periods fit the 1102 samples
    // of a 100 ms dot; the samples from the one that completes the 44th on
    // are silence.
    CW_Speed = 100;
    CW_Pitch = 441;
    OpenWaveOut();
    ASSERT_TRUE(DotBuffer);
    ASSERT_EQ(DotSamples, 1102);
    ASSERT_EQ(DotPeriods, 44);
    const std::vector<uint8_t> dot(DotBuffer, DotBuffer + DotSamples);
    EXPECT_EQ(dot, ReferenceTone(100, 100, 441));
    int firstCut = DotSamples;
    while (firstCut > 0 && dot[firstCut - 1] == 127)
        --firstCut;
    EXPECT_GE(firstCut, 1098);
    EXPECT_LE(firstCut, 1100);
}

TEST_F(CwCore, SpeakerPathKeysElementsWithTheirPauses)
{
    CW_Speed = 30;
    CW_Pitch = 650;
    CW_Mode = CW_MODE_RANDOM;  // random mode logs every character
    ComputeTiming();

    const auto start = Clock::now();
    for (char c : std::string("pa"))
        SendMorseChar(c);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

    // P .--.  A .-
    EXPECT_EQ(Durations(tones), "30 90 90 30 30 90 ");
    for (const Tone& t : tones)
        EXPECT_EQ(t.freq, 650u);
    // Element gaps after each element and a character gap after each char.
    auto gap = [&](int i) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(tones[i + 1].at - tones[i].at).count();
    };
    EXPECT_GE(gap(0), 30);       // dot (the fake does not block) + gap
    EXPECT_GE(gap(3), 30 + 90);  // last element of P: gap + char gap
    EXPECT_GE(ms, 4 * 30 + 90 + 2 * 30 + 90);
    EXPECT_EQ(Log(), "PA");
}

TEST_F(CwCore, SpecialCharactersSpacesAndLineEnds)
{
    CW_Speed = 30;
    CW_Mode = CW_MODE_RANDOM;
    ComputeTiming();
    struct Case {
        char ch;
        const char* durations;
        int minMs;
        const char* logged;
    };
    const Case cases[] = {
        {'e', "30 ", 30 + 90, "E"},
        {'!', "", 90, "!"},
        {'*', "30 30 30 30 30 30 30 30 ", 8 * 30 + 90, " ERROR "},
        {' ', "", 210, " "},
        {'\n', "", 210, "\r\n\r\n"},
        {'\r', "", 210, "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        tones.clear();
        std::remove(dir.file("CW_CTRL.txt").c_str());
        const auto start = Clock::now();
        SendMorseChar(c.ch);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(Durations(tones), c.durations) << int(c.ch);
        EXPECT_GE(ms, c.minMs) << int(c.ch);
        EXPECT_LT(ms, c.minMs + 2000) << int(c.ch);
        EXPECT_EQ(Log(), c.logged) << int(c.ch);
    }
}

TEST_F(CwCore, SoundCardPathWritesBuffersInOrderAndClosesInOrder)
{
    wave->rate = 11025;  // plays in real time
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    EXPECT_EQ(std::vector<uint8_t>(DotBuffer, DotBuffer + DotSamples), ReferenceTone(30, 30, 700));

    const auto start = Clock::now();
    SendMorseChar('r');  // .-.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Dot, dash, dot with their silences, after at most 100 ms of silence
    // that starts the stream.
    EXPECT_EQ(StreamMismatch(wave->Stream(), StreamFor({".-."}, 30, 700), 11025 * 100 / 1000), "");
    EXPECT_TRUE(tones.empty());
    // 35 + 30, 95 + 30, 35 + 30, then 90 of element timing, less what is
    // still queued when the call returns.
    EXPECT_GE(ms, 65 + 125 + 65 + 90 - 50);
    EXPECT_LE(wave->maxQueued, WaveLeadSamples);

    CloseWaveOut();
    // Opened, started afresh, written, stopped and closed.
    ASSERT_GE(wave->calls.size(), 5u);
    EXPECT_EQ(wave->calls[0], "open");
    EXPECT_EQ(wave->calls[1], "reset");
    EXPECT_EQ(std::count(wave->calls.begin() + 2, wave->calls.end() - 2, "write"), long(wave->calls.size()) - 4);
    EXPECT_EQ(wave->calls[wave->calls.size() - 2], "reset");
    EXPECT_EQ(wave->calls.back(), "close");
    EXPECT_FALSE(WaveOutHandle);
    EXPECT_EQ(DotBuffer, nullptr);
    EXPECT_EQ(WavePrepared, 0);
    EXPECT_TRUE(boxes.empty());
}

// One run of "PARIS", as the sending loops key it: a single stream with
// every tone buffer and every pause in the element timing's sample counts,
// written at least 300 ms ahead of the sound (and no further than the lead).
TEST_F(CwCore, SoundCardRunIsOneStreamOfTonesAndPausesInTheirCounts)
{
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Mode = CW_MODE_RANDOM;
    for (int speed : {30, 50, 120}) {
        wave = InstallFakeWaveOut();
        wave->rate = 4 * 11025;  // plays four times as fast: the pacing, but quicker
        CW_Speed = speed;
        OpenWaveOut();
        ASSERT_TRUE(WaveOutHandle) << speed;
        {
            SendRun run;
            for (char c : std::string("PARIS"))
                SendMorseChar(c);
        }
        CloseWaveOut();
        const ExpectedStream want = StreamFor(ParisCodes, speed, 700);
        EXPECT_EQ(want.runs.size(), 2u * 14) << speed;  // 14 elements, each with its pause
        EXPECT_EQ(StreamMismatch(wave->Stream(), want, 11025 * 100 / 1000), "") << speed;
        EXPECT_LE(wave->maxQueued, WaveLeadSamples) << speed;
        EXPECT_GE(wave->maxQueued, 11025 * 300 / 1000) << speed;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Log(), "PARISPARISPARIS");
}

// The device goes away in the middle of a run: one error box, the device is
// closed, the run is told to end and the rest keeps its time silently; the
// next opening finds the device again.
TEST_F(CwCore, SoundCardThatVanishesMidRunShowsTheBoxOnce)
{
    wave->rate = 4 * 11025;
    wave->failAfter = 3000;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    CW_Mode = CW_MODE_RANDOM;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    {
        SendRun run;
        for (char c : std::string("PARIS"))
            SendMorseChar(c);
    }
    EXPECT_TRUE(WaveOutLost);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "LuCW|Error opening waveform audio device!|3");
    EXPECT_FALSE(WaveOutHandle);
    EXPECT_EQ(WavePrepared, 0);
    EXPECT_EQ(Log(), "PARIS");
    ASSERT_FALSE(wave->writes.empty());
    // Nothing was taken after the write that reached the end.
    EXPECT_LT(wave->written - long(wave->writes.back().size()), 3000);

    wave->failAfter = -1;
    wave->written = 0;
    OpenWaveOut();
    EXPECT_TRUE(WaveOutHandle);
    EXPECT_EQ(wave->opens, 2);
    EXPECT_EQ(boxes.size(), 1u);
}

// After the device went away, the next run opens it again by itself; while
// it cannot be opened, every run says so instead of keying silently.
TEST_F(CwCore, ARunAfterALostDeviceOpensItAgainAndSaysWhenItCannot)
{
    wave->rate = 4 * 11025;
    wave->failAfter = 2000;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    CW_Mode = CW_MODE_RANDOM;
    OpenWaveOut();
    ASSERT_TRUE(WaveOutHandle);
    SendMorseChar('p');
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(WaveOutHandle);

    struct Step {
        const char* what;
        long failAfter;  // -2: gone from the start of the run
        bool openResult;
        int opens;
        size_t boxes;
        bool sounding;
    };
    const Step steps[] = {
        {"back: opened again", -1, true, 2, 1, true}, {"gone again", -2, true, 2, 2, false},
        {"cannot be opened", -1, false, 3, 3, false}, {"still cannot be opened", -1, false, 4, 4, false},
        {"back once more", -1, true, 5, 4, true},
    };
    for (const Step& step : steps) {
        wave->failAfter = step.failAfter == -2 ? wave->written : step.failAfter;
        wave->openResult = step.openResult;
        const size_t before = wave->writes.size();
        SendMorseChar('e');
        EXPECT_EQ(wave->opens, step.opens) << step.what;
        ASSERT_EQ(boxes.size(), step.boxes) << step.what;
        EXPECT_EQ(boxes.back(), "LuCW|Error opening waveform audio device!|3") << step.what;
        EXPECT_EQ(bool(WaveOutHandle), step.sounding) << step.what;
        EXPECT_EQ(WaveOutLost, !step.sounding) << step.what;
        if (step.sounding) {
            EXPECT_GT(wave->writes.size(), before) << step.what;
        }
    }
    EXPECT_EQ(Log(), "PEEEEE");
}

// The box gives the device's reason on a line of its own, and standard
// error gets it too.
TEST_F(CwCore, SoundCardThatCannotOpenIsReportedOnceAndStaysTimed)
{
    wave->openResult = false;
    wave->failure = "ALSA device \"default\": Connection refused (is a sound server running?)";
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 30;
    testing::internal::CaptureStderr();
    OpenWaveOut();
    OpenWaveOut();  // a second try does nothing after a failure
    CloseWaveOut();
    OpenWaveOut();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "LuCW|Error opening waveform audio device!\n\n" + wave->failure + "|3");
    EXPECT_NE(err.find(": " + wave->failure + "\n"), std::string::npos) << err;
    EXPECT_EQ(wave->opens, 1);
    EXPECT_FALSE(WaveOutHandle);
    EXPECT_EQ(DotBuffer, nullptr);

    const auto start = Clock::now();
    SendMorseChar('e');
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(ms, 35 + 30 + 90);
    EXPECT_TRUE(wave->writes.empty());
}

TEST_F(CwCore, TestPlaysCqOnTheSpeakerAndKeepsTheAudioChoice)
{
    CW_Speed = 30;
    ComputeTiming();
    for (int audio : {0, 1, 2}) {
        tones.clear();
        CW_Audio = audio;
        OnCwTest();
        EXPECT_EQ(CW_Audio, audio);
        // C -.-.  Q --.-
        EXPECT_EQ(Durations(tones), audio == 2 ? "" : "90 30 90 30 90 90 30 90 ") << audio;
        EXPECT_TRUE(wave->writes.empty());
    }
    EXPECT_STREQ(KeyBuffer, "q");
    // No mode: nothing logged, but the file is there.
    EXPECT_TRUE(std::filesystem::exists(dir.file("CW_CTRL.txt")));
    EXPECT_EQ(Log(), "");
}

TEST_F(CwCore, ControlFileKeyboardLinesAndSpelledSigns)
{
    CW_Mode = CW_MODE_KEYBOARD;
    for (int i = 0; i < 61; ++i)
        LogSentChar('A');
    LogSentChar('B');
    EXPECT_EQ(Log(), std::string(61, 'A') + "\r\nB");
    EXPECT_EQ(SentCount, 1);

    // A count carried over from an earlier run: 30 on the line, 31 more.
    std::remove(dir.file("CW_CTRL.txt").c_str());
    SentCount = 30;
    for (int i = 0; i < 31; ++i)
        LogSentChar('*');
    LogSentChar('#');
    std::string expected;
    for (int i = 0; i < 31; ++i)
        expected += " ERROR ";
    EXPECT_EQ(Log(), expected + "\r\n End of work ");

    // File mode logs no characters; LogLine always writes.
    std::remove(dir.file("CW_CTRL.txt").c_str());
    CW_Mode = CW_MODE_FILE;
    LogSentChar('A');
    LogLine("**MODE = FILE**");
    LogLine("\n");
    EXPECT_EQ(Log(), "**MODE = FILE**\r\n\r\n\r\n");

    // No control file: nothing anywhere.
    CW_CTRL_File[0] = 0;
    CW_Mode = CW_MODE_KEYBOARD;
    LogSentChar('A');
    LogLine("x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// On a full disk every piece of the control file lands whole or not at all;
// the first failure of a sending run is told, and the rest of the run
// writes nothing, so the file never shows the run with a gap in it.
TEST_F(CwCore, ControlFileOnAFullDiskKeepsWholePiecesAndNoGap)
{
    WriteBytes(dir.file("CW_CTRL.txt"), "old\r\n");
    const std::string told = "LuCW|Write ERROR: " + dir.file("CW_CTRL.txt")
        + "\nNo space left on device\nNothing was added; the file is as it was.|3";
    CW_Mode = CW_MODE_KEYBOARD;
    LogRunStart("**MODE = KEYBOARD**");
    SentCount = 60;
    {
        ScopedWriteFault full(2);
        LogSentChar('A');  // with its line end it needs 3 bytes
        LogSentChar('B');
    }
    const std::string run = "old\r\n**MODE = KEYBOARD**\r\n\r\n\r\n";
    EXPECT_EQ(Log(), run);
    EXPECT_EQ(SentCount, 60);  // what is not in the file is not counted
    EXPECT_EQ(boxes, std::vector<std::string> {told});
    // Room again, but this run stays cut off where the failure was.
    LogSentChar('C');
    LogLine("\n");
    EXPECT_EQ(Log(), run);
    EXPECT_EQ(boxes.size(), 1u);

    // The next run writes again, its header whole or not at all.
    {
        ScopedWriteFault full(10);
        LogRunStart("**MODE = RANDOM**");
    }
    EXPECT_EQ(Log(), run);
    EXPECT_EQ(boxes, (std::vector<std::string> {told, told}));
    LogRunStart("**MODE = RANDOM**");
    CW_Mode = CW_MODE_RANDOM;
    LogSentChar('Q');
    EXPECT_EQ(Log(), run + "**MODE = RANDOM**\r\n\r\n\r\nQ");
}

TEST_F(CwCore, UnreadableOrReadOnlySettingsFileSurvivesStartAndExit)
{
    const std::string user = "[DIV]\r\nCW_Speed=120\r\n";
    const std::string path = dir.file("CW.INI");
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "read-only" : "unreadable");
        ResetCwSettings();
        WriteBytes(path, user);
        {
            WithoutFileOverride plainUser;
            if (readable)
                ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            else if (!MakeUnreadable(path))
                GTEST_SKIP() << "this process reads a file of mode 000 all the same";
            EXPECT_EQ(LoadCwSettings(), readable ? 1 : 0);
            EXPECT_EQ(CW_Speed, readable ? 120 : 50);
            EXPECT_EQ(TakeSettingsNotice().empty(), readable);
            CW_Speed = 80;
            SaveCwSettings();
        }
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(ReadBytes(path), user);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CwCore, SettingsFileRoundTripDefaultsAndBadValues)
{
    EXPECT_EQ(LoadCwSettings(), 0);  // no CW.INI: defaults stay
    EXPECT_EQ(CW_Speed, 50);
    SaveCwSettings();
    EXPECT_EQ(ReadBytes(dir.file("CW.INI")),
              "[WINDOW POSITION]\r\nWIN_X=0\r\nWIN_Y=0\r\nWIN_W=600\r\nWIN_H=450\r\n[DIV]\r\n"
              "CW_Mode=0\r\nCW_MoCo=1\r\nCW_Audio=0\r\nCW_Speed=50\r\nCW_Pitch=700\r\n"
              "CW_TX_File=CW_TX.txt\r\nCW_CTRL_File=CW_CTRL.txt\r\n");

    WIN_X = 12;
    WIN_Y = -3;
    WIN_W = 640;
    WIN_H = 480;
    CW_MoCo = 0;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_Speed = 120;
    CW_Pitch = 900;
    strcpy(CW_TX_File, "/home/op/text one.txt");
    strcpy(CW_CTRL_File, "log.cw");
    SaveCwSettings();
    ResetCwSettings();
    EXPECT_EQ(LoadCwSettings(), 1);
    EXPECT_EQ(WIN_X, 12);
    EXPECT_EQ(WIN_Y, -3);
    EXPECT_EQ(WIN_W, 640);
    EXPECT_EQ(WIN_H, 480);
    EXPECT_EQ(CW_MoCo, 0);
    EXPECT_EQ(CW_Audio, CW_AUDIO_SOUNDCARD);
    EXPECT_EQ(CW_Speed, 120);
    EXPECT_EQ(CW_Pitch, 900);
    EXPECT_STREQ(CW_TX_File, "/home/op/text one.txt");
    EXPECT_STREQ(CW_CTRL_File, "log.cw");
    EXPECT_EQ(DotMs, 120);  // timing follows the speed read

    struct Case {
        const char* line;
        int speed;
    };
    const Case speeds[] = {
        {"CW_Speed=-40", 30}, {"CW_Speed=99999999", 200}, {"CW_Speed=0", 30}, {"CW_Speed=", 50}, {"CW_Speed=abc", 30}};
    for (const Case& c : speeds) {
        ResetCwSettings();
        WriteBytes(dir.file("CW.INI"), std::string("[DIV]\r\n") + c.line + "\r\nCW_TX_File=\r\nCW_Pitch=900\r\n");
        EXPECT_EQ(LoadCwSettings(), 1);
        EXPECT_EQ(CW_Speed, c.speed) << c.line;
        EXPECT_EQ(DashMs, 3 * c.speed) << c.line;
        EXPECT_STREQ(CW_TX_File, "CW_TX.txt") << c.line;  // empty value: default kept
        EXPECT_EQ(CW_Pitch, 900);
    }
    // A path longer than the setting holds is cut, never overflows.
    ResetCwSettings();
    WriteBytes(dir.file("CW.INI"), "CW_CTRL_File=" + std::string(300, 'x') + "\r\n");
    LoadCwSettings();
    EXPECT_EQ(strlen(CW_CTRL_File), 249u);
}
