// Linked into every test program: before anything else runs, Qt's settings
// and the XDG folders (config, data, cache, state) point at a temporary
// directory of this test's own, removed when the program ends. No test writes
// into the real home folder: not the programs' recent-file lists, not the
// file dialogs' state, not any cache. Its sound is its own too: ALSA's
// default device is a silent one of this directory (a test of the sound
// path names its own), and no sound client reaches the user's server.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/own_sound.h"
#include "tests/support/temp_dir.h"

namespace {

struct TestHome {
    // Under the system's temporary folder (not under a home a parent test
    // program may have passed on); a test must not run against the real
    // home, so a directory that cannot be made ends the program.
    lutest::TempDir root {"lu-test-home", lutest::SystemTempRoot()};
    std::string dir = root.Path();

    TestHome()
    {
        std::error_code ec;
        static const char* const kDirs[][2] = {
            {"XDG_CONFIG_HOME", "config"},
            {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"},
            {"XDG_STATE_HOME", "state"},
        };
        for (const auto& d : kDirs) {
            const std::string path = dir + "/" + d[1];
            std::filesystem::create_directories(path, ec);
            setenv(d[0], path.c_str(), 1);
        }
        setenv("LU_TEST_HOME", dir.c_str(), 1);
        lutest::LeaveUsersSoundServer(dir + "/run");
        lutest::UseAlsaConfig(dir + "/asound.conf", lutest::kAlsaSilentDefault);
    }
};

TestHome g_TestHome;

}  // namespace
