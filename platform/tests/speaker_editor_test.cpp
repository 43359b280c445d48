// The speaker tone keeps its caller's timing; the editor is started
// detached, with the file name as one argument and no shell.
#include "platform/speaker.h"
#include "platform/text_editor.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Time taken by f on the steady clock, truncated to whole milliseconds.
long TimeMs(const std::function<void()>& f)
{
    auto start = Clock::now();
    f();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(Speaker, HookReplacesTheTone)
{
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    plat::SetSpeakerHook([&](uint32_t f, uint32_t d) { calls.emplace_back(f, d); });
    // A 5000 ms tone that returns within a second shows the hook is called in place of playing,
    // with both arguments passed unchanged.
    EXPECT_LT(TimeMs([] { plat::SpeakerTone(700, 5000); }), 1000);
    // An empty hook restores the real speaker for the tests that follow.
    plat::SetSpeakerHook({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 700u);
    EXPECT_EQ(calls[0].second, 5000u);
}

TEST(Speaker, ToneLastsItsDurationWhateverPlaysIt)
{
    const struct {
        uint32_t freq, ms;
    } cases[] = {{880, 150}, {0, 120}, {40000, 120}};  // a tone, then two no speaker can play
    for (const auto& c : cases) {
        long ms = TimeMs([&] { plat::SpeakerTone(c.freq, c.ms); });
        EXPECT_GE(ms, long(c.ms) - 5) << c.freq;
        EXPECT_LT(ms, long(c.ms) + 1500) << c.freq;
    }
    EXPECT_LT(TimeMs([] { plat::SpeakerTone(880, 0); }), 100);
}

class Editor : public ::testing::Test {
protected:
    // PATH is saved because tests replace it; TearDown writes it back (as empty if it was unset)
    // and removes the output variable.
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
    }
    void TearDown() override
    {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("LU_EDITOR_OUT");
    }
    lutest::TempDir tmp_ {"lu_editor"};
    std::string dir_ = tmp_.Path(), oldPath_;
};

// The hook receives the path unchanged, and its result becomes OpenInTextEditor's result, false as
// well as true.
TEST_F(Editor, HookIsUsed)
{
    std::string seen;
    plat::SetEditorHook([&](const std::string& p) {
        seen = p;
        return false;
    });
    EXPECT_FALSE(plat::OpenInTextEditor("LuICOM.TXT"));
    EXPECT_EQ(seen, "LuICOM.TXT");
    plat::SetEditorHook([](const std::string&) { return true; });
    EXPECT_TRUE(plat::OpenInTextEditor("x"));
    plat::SetEditorHook({});
}

TEST_F(Editor, StartsAnEditorFromPathWithTheNameAsOneArgument)
{
    // A stand-in editor that records its arguments.
    const std::string fake = dir_ + "/gedit";
    {
        std::ofstream out(fake);
        // The script prints its argument count and first argument to a temporary file, then
        // renames it, so the polling loop never reads a half-written file.
        out << "#!/bin/sh\n"
               "printf '%s\\n' \"$#\" \"$1\" > \"$LU_EDITOR_OUT.tmp\"\n"
               "/bin/mv \"$LU_EDITOR_OUT.tmp\" \"$LU_EDITOR_OUT\"\n";
    }
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    // With only the temporary directory on PATH, the xdg-mime route is not found and the listed
    // editor gedit is.
    setenv("PATH", dir_.c_str(), 1);  // no xdg-mime, no gtk-launch, only the stand-in
    const std::string outFile = dir_ + "/args.txt";
    setenv("LU_EDITOR_OUT", outFile.c_str(), 1);

    // Spaces, a semicolon, $(...) and quotes would be split or run by a shell; the expected "1"
    // and the unchanged name prove one argument went straight through. The name is already
    // absolute.
    const std::string name = "/tmp/odd name; $(touch pwned) 'q'.INI";
    ASSERT_TRUE(plat::OpenInTextEditor(name));
    std::string text;
    // The editor runs detached and is not waited for, so the output is polled for up to 200 × 20
    // ms = 4 s.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(outFile);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    EXPECT_EQ(text, "1\n" + name + "\n");

    // With no directory that holds an editor, no program is found and the call fails.
    setenv("PATH", "/nonexistent-dir", 1);
    EXPECT_FALSE(plat::OpenInTextEditor(name));
}

}  // namespace
