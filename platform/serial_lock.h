// Who holds a serial device, and why an open failed, as Linux serial
// programs tell each other: UUCP lock files ("LCK..<device name>" in the
// lock directory, holding the owner's PID as ten ASCII characters and a
// newline), flock() on the device, and the system's error numbers put into
// words for the user.
#pragma once

#include <string>

#include <sys/types.h>

namespace plat {

// The directory of the UUCP lock files; empty: /run/lock. Tests set their own.
void SetSerialLockDir(const std::string& dir);
// The lock directory: /run/lock unless a test has set another.
std::string SerialLockDir();

// The device name a lock file is named after: the real path (symbolic
// links such as /dev/serial/by-id/... followed) below /dev with '/' as '_'
// ("ttyUSB0", "pts_3"); the file name for a device elsewhere.
std::string LockDeviceName(const std::string& devicePath);

// The UUCP lock of one device, held while the object holds it.
class UucpLock {
public:
    UucpLock() = default;
    ~UucpLock() { release(); }
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock. False when a live process holds it: why says by whom
    // ("held by process 1234 (lock file /run/lock/LCK..ttyUSB0)"). A lock
    // whose process is gone is removed. A lock file that is a symbolic
    // link, a directory or no plain file is no lock: the device is refused
    // with why saying so ("lock file /run/lock/LCK..ttyUSB0 is a symbolic
    // link; remove it"), and nothing is written through it. Where the lock
    // directory cannot be written the device is used without a lock file
    // (true).
    bool acquire(const std::string& devicePath, std::string& why);
    // Removes the lock file made by acquire, if it still names us.
    void release();

private:
    std::string file_;  // the lock file made; empty when none
};

// Why flock() refused the open file fd: "held by process 1234 (flock)"
// when /proc/locks names the holder, else "held by another program (flock)".
std::string FlockHolderText(int fd);

// The system's reason for a failed open of path, with a hint where one
// fits ("Permission denied (add the user to the dialout group)").
std::string OpenFailureText(int err, const std::string& path);

// True for the errors of a device that went away: EIO, ENXIO, ENODEV.
bool IsGoneError(int err);
// The reason for a device that went away; err 0 stands for a hang-up seen
// without an error number.
std::string GoneText(int err);

}  // namespace plat
