// UUCP lock files, flock holders and open failures in words.
//
// A lock file is made complete under a temporary name and linked to its
// real name, so that no reader ever sees a half-written one; link() fails
// when someone else made the lock in between, and the holder is looked at
// again. Lock files of this process are remembered: another device object
// of the same program (a probe while the port is open) is refused, and a
// file naming our PID that no object of ours made is stale.
#include "platform/serial_lock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {
namespace {

std::mutex& LockMutex()
{
    static std::mutex m;
    return m;
}

std::string& LockDirSetting()
{
    static std::string dir = "/run/lock";
    return dir;
}

std::set<std::string>& HeldHere()
{
    static std::set<std::string> files;
    return files;
}

// What a lock file is, when it is no plain file.
enum LockPid : long { NoFile = -1, Unreadable = -2, SymbolicLink = -3, Directory = -4, NotPlain = -5 };

// The PID a lock file names: NoFile, Unreadable, SymbolicLink, Directory,
// NotPlain, or 0 no PID in it. Both forms are read: ten ASCII characters
// (HDB) and a 4-byte binary int. Nothing is read through a link.
long ReadLockPid(const std::string& file)
{
    struct stat st { };
    if (::lstat(file.c_str(), &st) != 0)
        return errno == ENOENT ? NoFile : Unreadable;
    if (S_ISLNK(st.st_mode))
        return SymbolicLink;
    if (S_ISDIR(st.st_mode))
        return Directory;
    if (!S_ISREG(st.st_mode))
        return NotPlain;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? NoFile : Unreadable;
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n < 0)
        return -2;
    buf[n] = '\0';
    if (n == 4) {
        bool ascii = true;
        for (int i = 0; i < 4; ++i)
            if (!(buf[i] == ' ' || (buf[i] >= '0' && buf[i] <= '9') || buf[i] == '\n'))
                ascii = false;
        if (!ascii) {
            int32_t pid = 0;
            std::memcpy(&pid, buf, 4);
            return pid > 0 ? pid : 0;
        }
    }
    char* end = nullptr;
    long pid = std::strtol(buf, &end, 10);
    return (end != buf && pid > 0 && pid <= INT_MAX) ? pid : 0;
}

bool ProcessAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

std::string HeldByText(long pid, const std::string& how)
{
    if (pid > 0)
        return "held by process " + std::to_string(pid) + " (" + how + ")";
    return "held by another program (" + how + ")";
}

}  // namespace

void SetSerialLockDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(LockMutex());
    LockDirSetting() = dir.empty() ? std::string("/run/lock") : dir;
}

std::string SerialLockDir()
{
    std::lock_guard<std::mutex> lock(LockMutex());
    return LockDirSetting();
}

std::string LockDeviceName(const std::string& devicePath)
{
    std::string real = devicePath;
    if (char* r = ::realpath(devicePath.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    if (real.rfind("/dev/", 0) == 0) {
        std::string name = real.substr(5);
        for (char& c : name)
            if (c == '/')
                c = '_';
        return name;
    }
    const size_t slash = real.find_last_of('/');
    return slash == std::string::npos ? real : real.substr(slash + 1);
}

bool UucpLock::acquire(const std::string& devicePath, std::string& why)
{
    release();
    const std::string dir = SerialLockDir();
    const std::string file = dir + "/LCK.." + LockDeviceName(devicePath);
    const std::string how = "lock file " + file;
    const long self = static_cast<long>(::getpid());
    const std::string tmp = dir + "/LTMP." + std::to_string(self);

    for (int attempt = 0; attempt < 3; ++attempt) {
        const long pid = ReadLockPid(file);
        // Not a lock at all: nobody holds the device by it, but it is not
        // ours to remove either.
        if (pid == SymbolicLink || pid == Directory || pid == NotPlain) {
            const char* what = pid == SymbolicLink ? "a symbolic link"
                : pid == Directory                 ? "a directory"
                                                   : "no plain file";
            why = "lock file " + file + " is " + what + "; remove it";
            return false;
        }
        if (pid == Unreadable) {
            why = HeldByText(0, how);  // a lock we cannot read is not ours to remove
            return false;
        }
        if (pid > 0) {
            bool held = false;
            if (pid == self) {
                std::lock_guard<std::mutex> lock(LockMutex());
                held = HeldHere().count(file) != 0;
            } else {
                held = ProcessAlive(pid);
            }
            if (held) {
                why = HeldByText(pid, how);
                return false;
            }
        }
        // Stale: its process is gone, or it names none.
        if (pid >= 0 && ::unlink(file.c_str()) != 0 && errno != ENOENT) {
            if (pid == 0)
                why = "lock file " + file + " holds no process number; remove it";
            else
                why = "stale lock file " + file + " cannot be removed (" + std::strerror(errno) + ")";
            return false;
        }

        ::unlink(tmp.c_str());
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return true;  // the directory is not ours to write: go on without a lock file
        char text[16];
        const int len = std::snprintf(text, sizeof text, "%10ld\n", self);
        const bool written = ::write(fd, text, size_t(len)) == len;
        ::fchmod(fd, 0644);  // readable by everyone, whatever the umask
        ::close(fd);
        if (!written) {
            ::unlink(tmp.c_str());
            return true;
        }
        const int rc = ::link(tmp.c_str(), file.c_str());
        const int err = errno;
        ::unlink(tmp.c_str());
        if (rc == 0) {
            file_ = file;
            std::lock_guard<std::mutex> lock(LockMutex());
            HeldHere().insert(file_);
            return true;
        }
        if (err != EEXIST)
            return true;  // no links here: go on without a lock file
        // Someone made the lock in between: look at it again.
    }
    why = HeldByText(0, how);
    return false;
}

void UucpLock::release()
{
    if (file_.empty())
        return;
    if (ReadLockPid(file_) == static_cast<long>(::getpid()))
        ::unlink(file_.c_str());
    {
        std::lock_guard<std::mutex> lock(LockMutex());
        HeldHere().erase(file_);
    }
    file_.clear();
}

std::string FlockHolderText(int fd)
{
    struct stat st { };
    long holder = 0;
    if (::fstat(fd, &st) == 0) {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (holder == 0 && std::getline(locks, line)) {
            // "1: FLOCK  ADVISORY  WRITE 1234 00:19:3 0 EOF"; waiters carry "->".
            std::istringstream in(line);
            std::vector<std::string> f;
            for (std::string w; in >> w;)
                f.push_back(w);
            if (f.size() < 6 || f[1] != "FLOCK")
                continue;
            unsigned maj = 0, min = 0;
            unsigned long ino = 0;
            if (std::sscanf(f[5].c_str(), "%x:%x:%lu", &maj, &min, &ino) != 3)
                continue;
            if (maj == major(st.st_dev) && min == minor(st.st_dev) && ino == st.st_ino)
                holder = std::strtol(f[4].c_str(), nullptr, 10);
        }
    }
    return HeldByText(holder, "flock");
}

std::string OpenFailureText(int err, const std::string& path)
{
    std::string text = std::strerror(err);
    switch (err) {
    case ENOENT: return text + " (nothing plugged in there? COMPORTS.INI maps the port to another device)";
    case EACCES:
    case EPERM: {
        struct stat st { };
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP)) {
            const group* g = ::getgrgid(st.st_gid);
            return text + " (add the user to the " + (g ? g->gr_name : "dialout") + " group)";
        }
        return text + " (the device gives this user no read and write access)";
    }
    case EBUSY: return text + " (in exclusive use by another program)";
    case ENXIO:
    case ENODEV: return text + " (the device is gone or not ready)";
    case EIO: return text + " (no serial hardware behind this device)";
    case ENOTTY: return text + " (not a serial device)";
    default: return text;
    }
}

bool IsGoneError(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

std::string GoneText(int err)
{
    const std::string hint = " (the device was unplugged or hung up; the port is closed)";
    return (err == 0 ? std::string("hang-up") : std::string(std::strerror(err))) + hint;
}

}  // namespace plat
