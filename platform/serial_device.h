// Serial device on POSIX termios: the calls the two port classes make, one
// method per system call they need, each returning true on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

enum class Parity { Odd, Even, Mark, Space, None };
enum class StopBits { One, OneHalf, Two };

// The line configuration (what a port class builds from its setting indices).
struct LineSettings {
    uint32_t baud = 9600;
    int dataBits = 8;  // 4..8; 4 is refused by setState
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;  // OneHalf only with 5 data bits
    bool ctsOutFlow = false;            // output held while CTS is off
    bool rtsHandshake = false;          // RTS follows input room (with ctsOutFlow: RTS/CTS)
    bool dsrOutFlow = false;            // output held while DSR is off
    bool dtrHandshake = false;          // DTR raised while open (DTR/DSR)
    bool xonXoffOut = false;            // output obeys received Xon/Xoff
    bool xonXoffIn = false;             // input sends Xon/Xoff
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    bool dtrOn = false;  // DTR level when not a handshake line
    bool rtsOn = false;  // RTS level when not a handshake line
};

// Read and write time-outs in milliseconds, with the meaning the port
// classes give them: readInterval 0xFFFFFFFF with zero totals means a read
// returns at once with what is there.
struct Timeouts {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
};

enum PurgeFlag : unsigned {
    PurgeTxAbort = 0x1,
    PurgeRxAbort = 0x2,
    PurgeTxClear = 0x4,
    PurgeRxClear = 0x8,
};

// Line error flags reported by clearError (values as the port classes name them).
enum LineError : uint32_t {
    ErrRxOver = 0x0001,
    ErrOverrun = 0x0002,
    ErrRxParity = 0x0004,
    ErrFrame = 0x0008,
    ErrBreak = 0x0010,
    ErrTxFull = 0x0100,
    ErrIoe = 0x0400,
    ErrMode = 0x8000,
};

struct QueueStatus {
    uint32_t inQueue = 0;   // bytes waiting to be read (the driver's and those the device holds)
    uint32_t outQueue = 0;  // bytes written but not yet taken by the line (its FIFO counts as the line)
    bool ctsHold = false;   // output held for CTS
    bool dsrHold = false;   // output held for DSR
    bool xoffHold = false;  // output held by a received (or set) Xoff
};

// The line a queue status says holds the output ("XOFF", "CTS" or "DSR"),
// null when none.
inline const char* HeldLine(const QueueStatus& q)
{
    return q.xoffHold ? "XOFF" : q.ctsHold ? "CTS" : q.dsrHold ? "DSR" : nullptr;
}

// Modem status bits.
enum ModemBit : uint32_t {
    MsCtsOn = 0x10,
    MsDsrOn = 0x20,
    MsRingOn = 0x40,
    MsRlsdOn = 0x80,
};

// The four modem lines as a port last read them (1 on, 0 off) and as they
// were at the read before (-99 until the first read). Take() stores a new
// reading; it answers 1 when a line changed since the one before, else 0.
struct ModemLineState {
    int32_t m_PrevRLSD = -99, m_PrevRING = -99, m_PrevCTS = -99, m_PrevDSR = -99;
    int32_t m_RLSD = 0, m_RING = 0, m_CTS = 0, m_DSR = 0;

    int Take(uint32_t bits)
    {
        m_RLSD = (bits & MsRlsdOn) ? 1 : 0;
        m_RING = (bits & MsRingOn) ? 1 : 0;
        m_CTS = (bits & MsCtsOn) ? 1 : 0;
        m_DSR = (bits & MsDsrOn) ? 1 : 0;
        if (m_RLSD == m_PrevRLSD && m_RING == m_PrevRING && m_CTS == m_PrevCTS && m_DSR == m_PrevDSR)
            return 0;
        m_PrevRLSD = m_RLSD;
        m_PrevRING = m_RING;
        m_PrevCTS = m_CTS;
        m_PrevDSR = m_DSR;
        return 1;
    }
};

enum class Escape { SetDtr, ClrDtr, SetRts, ClrRts, SetBreak, ClrBreak, SetXon, SetXoff };

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device exclusively (no other opener, root included), without
    // becoming its controlling terminal and without waiting for carrier.
    // A device is refused while another program holds it by a UUCP lock file
    // of a live process, by flock() or in exclusive mode (TIOCEXCL); the
    // device's own lock file is made (and removed by close()) where the lock
    // directory can be written.
    virtual bool open(const std::string& path) = 0;
    virtual bool isOpen() const = 0;
    // Releases the device. Always leaves it released; false if the system
    // reported a failure on the way.
    virtual bool close() = 0;

    // Keeps a copy of the device's present configuration / puts it back.
    virtual bool saveState() = 0;
    virtual bool restoreState() = 0;
    // Reads the configuration as it stands on the device.
    virtual bool getState(LineSettings& out) = 0;
    // Applies a configuration; false (nothing changed) for one the device or
    // Linux cannot do: 4 data bits, 1.5 stop bits except with 5 data bits,
    // 2 stop bits with 5 data bits (the UART sends 1.5 there), a baud rate
    // outside 75..115200 or not a standard rate.
    virtual bool setState(const LineSettings& s) = 0;
    // Sizes of the input and output queues. The output size bounds writes:
    // a write waits, within the write time-outs, until fewer than that many
    // bytes are pending on the device.
    virtual bool setupQueues(uint32_t rxSize, uint32_t txSize) = 0;
    virtual bool getTimeouts(Timeouts& out) = 0;
    virtual bool setTimeouts(const Timeouts& t) = 0;

    virtual bool purge(unsigned flags) = 0;  // PurgeFlag bits
    // Line errors since the last call (cleared by the call) and queue state.
    virtual bool clearError(uint32_t& errors, QueueStatus* status) = 0;
    // clearError for a reader: the same errors, failure and input count
    // (QueueStatus::inQueue), without the output queue and hold state, which
    // a device may spare itself asking for.
    virtual bool clearInputError(uint32_t& errors, uint32_t& inQueue)
    {
        QueueStatus status;
        const bool ok = clearError(errors, &status);
        inQueue = ok ? status.inQueue : 0;
        return ok;
    }
    // clearError for a sender: the same failure, output count and hold
    // state, without the input count (status.inQueue is not to be relied
    // on). A device that knows the line has not changed since it last
    // asked (within a FIFO's worth of bytes and a few milliseconds, see
    // write()) may answer without asking; line errors then wait for the
    // next call that asks.
    virtual bool clearOutputError(uint32_t& errors, QueueStatus& status) { return clearError(errors, &status); }
    virtual bool escape(Escape e) = 0;
    // A device without modem lines (a pseudo-terminal) reads them all off;
    // the first read that finds none says so once on standard error, and
    // the device is not asked again until it is opened anew.
    virtual bool modemStatus(uint32_t& bits) = 0;  // ModemBit bits
    // False once a read of the modem lines found that the device has none.
    virtual bool hasModemLines() const { return true; }
    // Sends one byte ahead of anything queued.
    virtual bool transmitChar(uint8_t c) = 0;

    // Reads up to n bytes within the read time-outs; returns the count (0 on
    // time-out) or -1 on failure.
    virtual int read(uint8_t* buf, int n) = 0;
    // Input the device has already taken from the driver and holds for the
    // next reads, shown without taking it: *data points at the held bytes
    // (valid until the next call on the device), the result is their count.
    // A device that holds nothing fetches what the driver has first. 0: no
    // held input (a device without a buffer of its own always answers 0;
    // read() takes its bytes), -1 on failure.
    virtual int peekInput(const uint8_t** data)
    {
        *data = nullptr;
        return 0;
    }
    // Takes the first n bytes that peekInput showed, as a read of them would.
    virtual void consumeInput(int n) { }
    // Writes n bytes and returns once the device has taken them onto the
    // line: what the driver still holds is down to a UART's FIFO (a few
    // milliseconds of the line), so the output count stays small and the
    // next byte follows at the line rate. Bounded by the write time-outs, or
    // by 2 s (beyond the line's time for the bytes) where both are 0. Output held by the handshake (CTS or DSR off
    // with that flow control, an Xoff received or set) is waited for within
    // the same bound; a write that ends early for it returns what went and
    // outputHeldBy() names the line. A hold that begins while bytes go one
    // at a time stops them within the FIFO's worth: what the driver held
    // when it began and what is handed on before the device next looks at
    // the line come to no more than that. Returns the count written or -1
    // on failure.
    virtual int write(const uint8_t* buf, int n) = 0;
    // The line that held the output when the last write ended early:
    // "CTS", "DSR" or "XOFF"; null when the last write was not held.
    virtual const char* outputHeldBy() const { return nullptr; }
    // Waits until everything written has left the device.
    virtual bool flush() = 0;

    // File descriptor that becomes readable when input arrives (for event-
    // driven polling); -1 when none.
    virtual int pollFd() const = 0;

    // Why the last open failed, or why the device is gone: the system's
    // reason with a hint where one fits ("Permission denied (add the user to
    // the dialout group)", "held by process 1234 (lock file
    // /run/lock/LCK..ttyUSB0)"); empty when nothing failed.
    virtual std::string failureText() const { return {}; }
    // True once a call failed because the device went away (a hang-up, the
    // far end closed, unplugged: EIO, ENXIO, ENODEV). Nothing on it works
    // any more; it stays open until close() releases it.
    virtual bool gone() const { return false; }
};

// The calls a termios device makes on the far side of its driver: the
// output the driver holds, the modem lines, and the driver's sending. The
// real one asks the kernel; a test puts a simulated UART in its place on a
// pseudo-terminal (which itself always reports an empty output queue and no
// modem lines). Each call returns 0 or an errno value.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // The device opened fd (or let it go: -1).
    virtual void attach(int fd) { }
    // Hands bytes to the driver: the count taken, or -1 with errno set.
    virtual long write(int fd, const uint8_t* buf, size_t n);
    // Bytes the driver holds that have not yet left on the line.
    virtual int outQueue(int fd, int& count);
    // TIOCM_* bits of the modem lines.
    virtual int modemLines(int fd, int& lines);
    // Drops what the driver holds for sending.
    virtual int flushOutput(int fd);
    // Stops (false) or restarts (true) the driver's sending, as a received
    // Xoff or Xon does.
    virtual int flow(int fd, bool on);
    // Waits until the driver holds nothing more to send.
    virtual int drain(int fd);
};

// A termios device whose far side is line (the kernel's when null).
std::unique_ptr<SerialDevice> CreateTermiosDevice(std::shared_ptr<SerialLine> line);

// A new, closed device. Tests may install a factory that returns a fake.
std::unique_ptr<SerialDevice> CreateSerialDevice();
using SerialDeviceFactory = std::function<std::unique_ptr<SerialDevice>()>;
void SetSerialDeviceFactory(SerialDeviceFactory factory);  // empty: the real one
// The directory of the UUCP lock files: SetSerialLockDir (serial_lock.h).

}  // namespace plat
