// Files that the program under test may not read or write, also when the
// tests run as root: root reads and writes any file by its capabilities
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, which an object of
// WithoutFileOverride takes from the calling thread while it lives.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        if (::syscall(SYS_capget, &m_Header, m_Saved) != 0)
            return;
        __user_cap_data_struct data[2];
        std::memcpy(data, m_Saved, sizeof data);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_Dropped = ::syscall(SYS_capset, &m_Header, data) == 0;
    }
    ~WithoutFileOverride()
    {
        if (m_Dropped)
            ::syscall(SYS_capset, &m_Header, m_Saved);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct m_Header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_Saved[2] {};
    bool m_Dropped = false;
};

// Makes path unreadable (mode 000); false when this process reads it all
// the same (the caller then skips).
inline bool MakeUnreadable(const std::string& path)
{
    if (::chmod(path.c_str(), 0) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return true;
}
