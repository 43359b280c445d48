// A temporary directory for a test: made under the test program's own
// temporary root (the home that tests/test_home.cpp makes, LU_TEST_HOME;
// without one the system's temporary folder) and removed with all it holds
// when the object goes. When the directory cannot be made the constructor
// throws with the reason, so the test fails naming it (and a program that
// makes one before its tests ends with it).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace lutest {

// The system's temporary folder (TMPDIR, else /tmp).
inline std::string SystemTempRoot()
{
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    return base.empty() ? std::string("/tmp") : base;
}

// Where a test's directories go: the test program's own home, else the
// system's temporary folder.
inline std::string TestTempRoot()
{
    const char* home = std::getenv("LU_TEST_HOME");
    return home && *home ? std::string(home) : SystemTempRoot();
}

class TempDir {
public:
    // A new directory <root>/<prefix>-XXXXXX.
    explicit TempDir(const std::string& prefix = "lu-test", const std::string& root = TestTempRoot())
    {
        const std::string pattern = root + "/" + prefix + "-XXXXXX";
        std::string tmpl = pattern;
        if (!mkdtemp(tmpl.data())) {
            const int err = errno;
            throw std::runtime_error("cannot make a temporary directory " + pattern + ": " + std::strerror(err));
        }
        m_Path = tmpl;
    }
    ~TempDir()
    {
        // Only the process that made it removes it (a child of fork leaves
        // it to its parent).
        std::error_code ec;
        if (getpid() == m_Owner)
            std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
    pid_t m_Owner = getpid();
};

}  // namespace lutest
