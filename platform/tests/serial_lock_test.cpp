// UUCP lock files that are no lock: what the refusal says, and that nothing
// is written through them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_access.h"
#include "platform/serial_device.h"
#include "platform/serial_lock.h"

namespace {

// Fixture for the lock tests: each test gets its own temporary directory, with a "lock"
// subdirectory set as the serial lock directory, and lockFile is the path the tests expect acquire
// to check for device.
class LockDir : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialized in declaration order, so dir exists before locks, device and
    // lockFile take their paths from it.
    std::string locks = dir.filePath("lock").toStdString();
    std::string device = dir.filePath("ttyFAKE0").toStdString();
    std::string lockFile = locks + "/LCK..ttyFAKE0";
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(locks.c_str(), 0755), 0);
        plat::SetSerialLockDir(locks);
    }
    // Restores write permission on the lock folder so the temporary directory can be deleted after
    // the read-only case, and clears the lock directory so later tests do not use a deleted path.
    void TearDown() override
    {
        ::chmod(locks.c_str(), 0755);
        plat::SetSerialLockDir("");
    }
    // Returns the whole file as bytes, or an empty string if it cannot be opened.
    static std::string ReadRaw(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST_F(LockDir, LockFileThatIsNoPlainFileIsNamedNotAHolder)
{
    const std::string target = dir.filePath("elsewhere").toStdString();
    // Each case makes a lock file that is not a regular file, and gives the word the refusal must
    // use for it.
    const struct {
        const char* name;
        int (*make)(const std::string& lock, const std::string& target);
        const char* what;
    } cases[] = {
        {"link to a file", [](const std::string& l, const std::string& t) { return ::symlink(t.c_str(), l.c_str()); },
         "a symbolic link"},
        {"dangling link",
         [](const std::string& l, const std::string& t) { return ::symlink((t + ".gone").c_str(), l.c_str()); },
         "a symbolic link"},
        {"directory", [](const std::string& l, const std::string&) { return ::mkdir(l.c_str(), 0755); }, "a directory"},
        {"named pipe", [](const std::string& l, const std::string&) { return ::mkfifo(l.c_str(), 0644); },
         "no plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten before each case so that any write through a link would show in the check
        // below.
        std::ofstream(target, std::ios::binary) << "untouched";
        ASSERT_EQ(c.make(lockFile, target), 0);
        plat::UucpLock lock;
        std::string why;
        EXPECT_FALSE(lock.acquire(device, why));
        EXPECT_EQ(why, "lock file " + lockFile + " is " + c.what + "; remove it");
        // Nothing is written through it, nor is it removed.
        EXPECT_EQ(ReadRaw(target), "untouched");
        // lstat, not stat, so the link itself is checked rather than its target; stat on the
        // dangling link would fail.
        struct stat st { };
        EXPECT_EQ(::lstat(lockFile.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));

        // Once the user removes it, the device is free.
        ASSERT_EQ(::remove(lockFile.c_str()), 0);
        // The same lock object and message string are reused after the refusal, so a refused
        // acquire must leave the lock usable.
        ASSERT_TRUE(lock.acquire(device, why)) << why;
        lock.release();
    }
}

TEST_F(LockDir, LockFileWithoutAProcessNumber)
{
    // Removed as stale where it can be.
    std::ofstream(lockFile) << "\n";
    plat::UucpLock lock;
    std::string why;
    ASSERT_TRUE(lock.acquire(device, why)) << why;
    lock.release();

    // Where it cannot be removed, the refusal says what is wrong with it.
    std::ofstream(lockFile) << "";
    WithoutFileOverride plainUser;
    // Mode 0555 keeps an ordinary process from unlinking entries in the folder, so the stale file
    // cannot be removed.
    ASSERT_EQ(::chmod(locks.c_str(), 0555), 0);
    // Probe: if the unlink still works, this process ignores folder permissions and the case
    // cannot be shown; the file is already gone then.
    if (::unlink(lockFile.c_str()) == 0)
        GTEST_SKIP() << "this process removes files in a read-only folder all the same";
    EXPECT_FALSE(lock.acquire(device, why));
    EXPECT_EQ(why, "lock file " + lockFile + " holds no process number; remove it");
}
