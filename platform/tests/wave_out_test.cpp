// Wave output through ALSA's file plugin: the "default" device of a private
// ALSA configuration writes every frame it is given to a raw file. It is set
// before ALSA reads its configuration, by the hooks of the test main.
#include "platform/speaker.h"
#include "platform/wave_out.h"
#include "tests/support/alsa_file_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::string g_home;
std::string g_raw;

std::vector<uint8_t> ReadRaw()
{
    std::ifstream in(g_raw, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Tone(size_t n, int step)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(127 + ((int(i) * step) % 100) - 50);
    return v;
}

TEST(WaveOut, WrittenBuffersArriveExactlyAndWritesDoNotWait)
{
    ::unlink(g_raw.c_str());
    auto w = plat::CreateWaveOut();
    ASSERT_TRUE(w->open());
    EXPECT_TRUE(w->isOpen());
    const auto dot = Tone(551, 7);
    const auto dash = Tone(1653, 3);
    const auto longOne = Tone(3 * 11025, 5);  // three seconds, longer than the device buffer

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(w->write(dot.data(), dot.size()));
    EXPECT_TRUE(w->write(dash.data(), dash.size()));
    EXPECT_TRUE(w->write(longOne.data(), longOne.size()));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 1000);  // three seconds of sound queued without waiting

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w->close();
    EXPECT_FALSE(w->isOpen());
    std::vector<uint8_t> expected = dot;
    expected.insert(expected.end(), dash.begin(), dash.end());
    expected.insert(expected.end(), longOne.begin(), longOne.end());
    EXPECT_EQ(ReadRaw(), expected);
}

TEST(WaveOut, ResetAndReopen)
{
    ::unlink(g_raw.c_str());
    auto w = plat::CreateWaveOut();
    ASSERT_TRUE(w->open());
    const auto dot = Tone(551, 7);
    EXPECT_TRUE(w->write(dot.data(), dot.size()));
    EXPECT_TRUE(w->reset());
    EXPECT_TRUE(w->write(dot.data(), dot.size()));
    w->close();
    w->close();  // twice is harmless
    EXPECT_FALSE(w->write(dot.data(), dot.size()));
    EXPECT_FALSE(w->reset());
    ASSERT_TRUE(w->open());
    EXPECT_TRUE(w->write(dot.data(), dot.size()));
    w->close();
    EXPECT_GE(ReadRaw().size(), dot.size());
}

// Where no speaker device answers, the tone goes to the sound card (here
// the file), and the call still lasts the tone's length.
TEST(WaveOut, SpeakerToneThroughTheSoundCardKeepsItsLength)
{
    ::unlink(g_raw.c_str());
    auto start = std::chrono::steady_clock::now();
    plat::SpeakerTone(700, 200);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 195);
    EXPECT_LT(ms, 1500);
    if (::access(g_raw.c_str(), F_OK) == 0) {
        // 16-bit samples at 22050 Hz for about 200 ms, not silence.
        auto raw = ReadRaw();
        EXPECT_GT(raw.size(), 2u * 22050 * 150 / 1000);
        EXPECT_LT(raw.size(), 2u * 22050 * 250 / 1000);
        EXPECT_NE(std::count(raw.begin(), raw.end(), 0), long(raw.size()));
    }
}

class FakeWave : public plat::WaveOut {
public:
    bool open() override { return false; }
    bool isOpen() const override { return false; }
    bool write(const uint8_t*, size_t) override { return false; }
    long queued() override { return -1; }
    bool reset() override { return false; }
    void close() override { }
};

TEST(WaveOut, FactorySeam)
{
    plat::SetWaveOutFactory([] { return std::make_unique<FakeWave>(); });
    EXPECT_FALSE(plat::CreateWaveOut()->open());
    plat::SetWaveOutFactory({});
    auto real = plat::CreateWaveOut();
    EXPECT_TRUE(real->open());
    real->close();
}

}  // namespace

// Before ALSA reads its configuration: a configuration of the test's own
// makes the default device write to a file.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) { lutest::RunOnAlsaFileDevice(m, "lu_wave", g_home, g_raw); });
