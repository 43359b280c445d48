// Linked into every test program: before anything else runs, Qt's settings
// and the XDG folders (config, data, cache, state) point at a temporary
// directory of this test's own, removed when the program ends. No test writes
// into the real home folder: not the programs' recent-file lists, not the
// file dialogs' state, not any cache.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

struct TestHome {
    std::string dir;

    TestHome()
    {
        std::error_code ec;
        std::string base = std::filesystem::temp_directory_path(ec).string();
        if (base.empty())
            base = "/tmp";
        std::string tmpl = base + "/lu-test-home-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();  // a test must not run against the real home
        dir = tmpl;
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
    }

    ~TestHome()
    {
        // Only the process that made the directory removes it (a child of
        // fork leaves it to its parent).
        std::error_code ec;
        if (getpid() == owner)
            std::filesystem::remove_all(dir, ec);
    }

    pid_t owner = getpid();
};

TestHome g_TestHome;

}  // namespace
