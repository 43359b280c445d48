// A simulated UART on a pseudo-terminal. The termios device opens the slave
// as it opens any port and the test plays the far end on the master, but
// what lies beyond the driver is a UART's:
// - bytes handed to the driver wait in a 4096-byte buffer (the output count
//   shows them) and reach the far end at the line rate, baud / bits per
//   character bytes a second;
// - with RTS/CTS on the line a CTS that is off holds them, and so does a
//   driver stopped by Xoff;
// - the test sets CTS, DSR, RI and DCD, or makes the device one without
//   modem lines (its reads of them fail as a pseudo-terminal's do), and may
//   have CTS or DSR drop as the driver takes a given byte;
// - HangUp() is the adapter unplugged: the far end closes and every call on
//   the line fails with EIO.
// A pseudo-terminal alone always reports an empty output queue and no modem
// lines, so none of a real line's timing shows without this.
//
// SimUartScope installs a device factory whose devices all sit on one
// SimUart, for port classes that open their device themselves; the port
// they open is mapped to Path() in COMPORTS.INI as for any device.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_device.h"

class SimUart : public plat::SerialLine {
public:
    static constexpr size_t kDriverBuffer = 4096;

    SimUart()
    {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128];
        if (m_Master >= 0 && grantpt(m_Master) == 0 && unlockpt(m_Master) == 0
            && ptsname_r(m_Master, name, sizeof name) == 0)
            m_Slave = name;
        m_Thread = std::thread([this] { Run(); });
    }
    ~SimUart() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
        if (m_Master >= 0)
            ::close(m_Master);
    }
    SimUart(const SimUart&) = delete;
    SimUart& operator=(const SimUart&) = delete;

    // The device path to open, and the far end's descriptor (non-blocking).
    const std::string& Path() const { return m_Slave; }
    int Master() const { return m_Master; }

    void SetLines(bool cts, bool dsr, bool ri = false, bool dcd = false)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines = (cts ? TIOCM_CTS : 0) | (dsr ? TIOCM_DSR : 0) | (ri ? TIOCM_RNG : 0) | (dcd ? TIOCM_CAR : 0);
        m_Wake.notify_all();
    }
    // A device without modem lines: every read of them fails with ENOTTY.
    void SetNoModemLines(bool none)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_NoLines = none;
    }
    // How often the device read the modem lines.
    int ModemReads()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ModemReads;
    }
    // The far end drops a line (TIOCM_CTS or TIOCM_DSR) just as the driver
    // is handed byte number n, counted from this call: a hold that begins
    // in the middle of a transfer. DropPending() is then what the driver
    // held at that moment, HandedSinceDrop() what it took from then on
    // (that byte included).
    void DropLineAt(size_t n, int line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_DropAt = m_Handed + n;
        m_DropLine = line;
        m_Dropped = false;
    }
    bool Dropped()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Dropped;
    }
    size_t DropPending()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_PendingAtDrop;
    }
    size_t HandedSinceDrop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Dropped ? m_Handed - m_HandedAtDrop : 0;
    }
    // Bytes the driver was handed since the device opened.
    size_t Handed()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Handed;
    }
    // Bytes the driver holds that have not left on the line.
    size_t Pending()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Buffer.size();
    }
    // The most the driver held at once since the last call.
    size_t TakePeak()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const size_t peak = m_Peak;
        m_Peak = m_Buffer.size();
        return peak;
    }
    void HangUp()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HungUp = true;
        m_Buffer.clear();
        if (m_Master >= 0)
            ::close(m_Master);
        m_Master = -1;
    }

    // Everything the far end receives within ms, up to want bytes.
    std::string ReadFarEnd(size_t want, int ms)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p {m_Master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(m_Master, buf, std::min(sizeof buf, want - got.size()));
            if (n > 0)
                got.append(buf, size_t(n));
        }
        return got;
    }
    void WriteFarEnd(const std::string& bytes)
    {
        if (m_Master >= 0)
            (void)!::write(m_Master, bytes.data(), bytes.size());
    }

    // ---- the line, as the device sees it ----
    void attach(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Fd = fd;
        m_Buffer.clear();
        m_Stopped = false;
        m_Handed = 0;
        m_DropAt = 0;
        m_Wake.notify_all();
    }
    long write(int fd, const uint8_t* buf, size_t n) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_HungUp) {
            errno = EIO;
            return -1;
        }
        const size_t room = kDriverBuffer - m_Buffer.size();
        if (room == 0) {
            errno = EAGAIN;
            return -1;
        }
        const size_t k = std::min(n, room);
        if (m_DropAt != 0 && !m_Dropped && m_Handed + k >= m_DropAt) {
            m_Dropped = true;
            m_Lines &= ~m_DropLine;
            m_PendingAtDrop = m_Buffer.size();
            m_HandedAtDrop = m_Handed;
        }
        m_Handed += k;
        m_Buffer.insert(m_Buffer.end(), buf, buf + k);
        m_Peak = std::max(m_Peak, m_Buffer.size());
        m_Wake.notify_all();
        return long(k);
    }
    int outQueue(int, int& count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        count = int(m_Buffer.size());
        return m_HungUp ? EIO : 0;
    }
    int modemLines(int, int& lines) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_ModemReads;
        lines = m_NoLines ? 0 : m_Lines;
        return m_HungUp ? EIO : m_NoLines ? ENOTTY : 0;
    }
    int flushOutput(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_HungUp)
            return EIO;
        m_Buffer.clear();
        return tcflush(fd, TCOFLUSH) == 0 ? 0 : errno;
    }
    int flow(int, bool on) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_HungUp)
            return EIO;
        m_Stopped = !on;
        m_Wake.notify_all();
        return 0;
    }
    int drain(int) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_HungUp || m_Buffer.empty(); });
        return m_HungUp ? EIO : 0;
    }

private:
    // The line: sends what the driver holds at the line rate.
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        std::unique_lock<std::mutex> lock(m_Mutex);
        auto last = Clock::now();
        double owed = 0;
        while (!m_Quit) {
            termios t {};
            const bool have = m_Fd >= 0 && !m_HungUp && tcgetattr(m_Fd, &t) == 0;
            const bool ctsHeld = have && (t.c_cflag & CRTSCTS) && !(m_Lines & TIOCM_CTS);
            if (!have || m_Buffer.empty() || m_Stopped || ctsHeld) {
                m_Wake.wait_for(lock, std::chrono::milliseconds(1));
                last = Clock::now();
                owed = 0;
                continue;
            }
            const auto now = Clock::now();
            owed += std::chrono::duration<double>(now - last).count() * Rate(t);
            last = now;
            const size_t k = std::min(size_t(owed), m_Buffer.size());
            if (k > 0) {
                std::vector<uint8_t> out(m_Buffer.begin(), m_Buffer.begin() + long(k));
                const ssize_t w = ::write(m_Fd, out.data(), k);  // EAGAIN: the far end is full
                if (w > 0) {
                    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + w);
                    owed -= double(w);
                    m_Wake.notify_all();
                }
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            lock.lock();
        }
    }

    static double Rate(const termios& t)
    {
        static const struct {
            speed_t code;
            double baud;
        } bauds[]
            = {{B75, 75},     {B150, 150},   {B300, 300},     {B600, 600},     {B1200, 1200},   {B2400, 2400},
               {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
        double baud = 9600;
        for (const auto& b : bauds)
            if (b.code == cfgetospeed(&t))
                baud = b.baud;
        // A pseudo-terminal keeps no data bits or parity bit: 8N1 or 8N2.
        const double bits = 1 + 8 + ((t.c_cflag & CSTOPB) ? 2 : 1);
        return baud / bits;
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Thread;
    int m_Master = -1;
    std::string m_Slave;
    int m_Fd = -1;
    std::deque<uint8_t> m_Buffer;
    size_t m_Peak = 0;
    int m_Lines = TIOCM_CTS | TIOCM_DSR;
    bool m_NoLines = false;
    int m_ModemReads = 0;
    size_t m_Handed = 0;
    size_t m_DropAt = 0;  // 0: no drop to come
    int m_DropLine = 0;
    bool m_Dropped = false;
    size_t m_PendingAtDrop = 0;
    size_t m_HandedAtDrop = 0;
    bool m_Stopped = false;
    bool m_HungUp = false;
    bool m_Quit = false;
};

// Every device the programs open sits on sim (whatever path they open).
struct SimUartScope {
    explicit SimUartScope(std::shared_ptr<SimUart> sim)
    {
        plat::SetSerialDeviceFactory([sim] { return plat::CreateTermiosDevice(sim); });
    }
    ~SimUartScope() { plat::SetSerialDeviceFactory({}); }
};
