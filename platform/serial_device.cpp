// Serial device on POSIX termios.
//
// The descriptor stays non-blocking for its whole life; every wait is a
// poll() bounded by the time-outs the port classes set. Exclusive use is
// enforced twice: TIOCEXCL keeps out ordinary openers and flock() keeps out
// every cooperating opener, root included; a device someone else already
// holds in exclusive mode (TIOCGEXCL) is refused as well, and so is one
// whose UUCP lock file names a live process (platform/serial_lock.h).
//
// A call that fails because the device went away (EIO, ENXIO, ENODEV, a
// hang-up) marks the device gone; failureText() then says why.
//
// Input is taken from the driver in blocks into the device's own buffer
// and handed out from there: a reader of single bytes costs no system call
// per byte. The queue count includes the held bytes, a purge of the input
// drops them.
//
// Output: a write returns once its bytes are on the line (the driver holds
// no more than a UART's FIFO), so the output count means what it says and a
// byte-by-byte sender goes at the line rate. Xon/Xoff on output is done
// here, not by the kernel: the flow characters are taken out of the input
// and stop or restart the driver's sending, so the hold is known (the
// kernel keeps no readable "stopped" state). Every wait for a held line
// ends within the write time-outs, or 2 s where they are 0.
//
// A sender's look at the line (the driver's output count, the modem lines a
// hold depends on, the flow characters received) is not taken for every
// byte: one that found the line clear stands for the bytes that follow
// while they keep the driver within its FIFO, each counted as still there,
// and for a few milliseconds at most. A hold that begins meanwhile
// therefore stops the output within the FIFO's worth of bytes that a look
// before every byte would let go, and a byte-by-byte sender costs one
// write() a byte where the line takes bytes as fast as they come.
//
// A device without modem lines (its first read of them says so) is not
// asked for them again until it is opened anew: they read as off.
//
// What lies beyond the driver (its output count, the modem lines, its
// sending) is asked through a SerialLine, so a test can put a simulated
// UART there.
#include "platform/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <errno.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_lock.h"

namespace plat {

long SerialLine::write(int fd, const uint8_t* buf, size_t n) { return long(::write(fd, buf, n)); }

int SerialLine::outQueue(int fd, int& count)
{
    count = 0;
    if (ioctl(fd, TIOCOUTQ, &count) != 0)
        return errno;
    if (count < 0)
        count = 0;
    return 0;
}

int SerialLine::modemLines(int fd, int& lines)
{
    lines = 0;
    return ioctl(fd, TIOCMGET, &lines) == 0 ? 0 : errno;
}

int SerialLine::flushOutput(int fd) { return tcflush(fd, TCOFLUSH) == 0 ? 0 : errno; }
int SerialLine::flow(int fd, bool on) { return tcflow(fd, on ? TCOON : TCOOFF) == 0 ? 0 : errno; }
int SerialLine::drain(int fd) { return tcdrain(fd) == 0 ? 0 : errno; }

namespace {

constexpr uint32_t kMaxDword = 0xFFFFFFFFu;
// The bound of a write whose time-outs are both 0, beyond the line's own
// time for the bytes (no time-out at all would let a held line stop the
// program for good).
constexpr int64_t kWriteBoundMs = 2000;
// What the driver may still hold when a write returns: a 16550's FIFO, or
// the line's next 5 ms where that is more (so the line never runs dry
// between two writes).
constexpr int kFifoBytes = 16;
constexpr int kFifoMs = 5;
// How long a look at the line that found it clear stands.
constexpr int64_t kLookUs = 2000;

int64_t NowUs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t NowMs() { return NowUs() / 1000; }

struct BaudEntry {
    uint32_t value;
    speed_t code;
};
constexpr BaudEntry kBauds[] = {
    {75, B75},     {150, B150},   {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool BaudCode(uint32_t baud, speed_t& code)
{
    for (const auto& b : kBauds) {
        if (b.value == baud) {
            code = b.code;
            return true;
        }
    }
    return false;
}

// Rates a device may have been left at by someone else; only read back.
uint32_t BaudValue(speed_t code)
{
    for (const auto& b : kBauds)
        if (b.code == code)
            return b.value;
    switch (code) {
    case B50: return 50;
    case B110: return 110;
    case B134: return 134;
    case B200: return 200;
    case B1800: return 1800;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
    }
}

// Data bits of a line (CS8 and anything unknown as 8).
int DataBits(const termios& t)
{
    switch (t.c_cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

// The device has no such line or function (a pseudo-terminal).
bool NotSupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

bool IsPseudoTerminal(int fd)
{
    struct stat st { };
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// "9600 baud, 7 data bits, even parity, 2 stop bits, RTS/CTS" of a line.
std::string LineText(const termios& t, bool withFrame)
{
    std::string text = std::to_string(BaudValue(cfgetospeed(&t))) + " baud";
    if (withFrame) {
        text += ", " + std::to_string(DataBits(t)) + " data bits, ";
        if (!(t.c_cflag & PARENB))
            text += "no parity";
        else if (t.c_cflag & CMSPAR)
            text += (t.c_cflag & PARODD) ? "mark parity" : "space parity";
        else
            text += (t.c_cflag & PARODD) ? "odd parity" : "even parity";
    }
    text += (t.c_cflag & CSTOPB) ? ", 2 stop bits" : ", 1 stop bit";
    if (t.c_cflag & CRTSCTS)
        text += ", RTS/CTS";
    if (t.c_iflag & IXOFF)
        text += ", sends Xon/Xoff";
    return text;
}

class PosixSerialDevice final : public SerialDevice {
public:
    explicit PosixSerialDevice(std::shared_ptr<SerialLine> line)
        : line_(line ? std::move(line) : std::make_shared<SerialLine>())
    { }
    ~PosixSerialDevice() override { close(); }

    bool open(const std::string& path) override
    {
        if (fd_ >= 0 || path.empty())
            return false;
        failure_.clear();
        gone_ = false;
        // A device that is not there is never locked; one held by a lock
        // file is not opened at all (opening a UART raises its lines).
        if (::access(path.c_str(), F_OK) != 0)
            return refuse(-1, OpenFailureText(errno, path));
        std::string why;
        if (!lock_.acquire(path, why))
            return refuse(-1, why);
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return refuse(-1, OpenFailureText(errno, path));
        // flock first: if another opener holds the device, leave its
        // exclusive mode alone.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            return refuse(fd, FlockHolderText(fd));
        int excl = 0;
        if (ioctl(fd, TIOCGEXCL, &excl) == 0 && excl != 0) {
            // Held in exclusive mode by a program that does not lock.
            return refuse(fd, "held by another program (exclusive mode, TIOCEXCL)");
        }
        if (ioctl(fd, TIOCEXCL) != 0) {
            // Not a terminal at all.
            return refuse(fd, OpenFailureText(errno, path));
        }
        fd_ = fd;
        path_ = path;
        rxSize_ = txSize_ = 0;
        timeouts_ = Timeouts {};
        dsrOutFlow_ = dtrHandshake_ = false;
        xoffSet_ = xoffReceived_ = xonXoffOut_ = false;
        heldBy_ = nullptr;
        noLines_ = keptNoted_ = false;
        looked_ = lookClear_ = false;
        pty_ = IsPseudoTerminal(fd_);
        haveSaved_ = false;
        haveCounts_ = ioctl(fd_, TIOCGICOUNT, &counts_) == 0;
        {
            termios now {};
            rtsCts_ = tcgetattr(fd_, &now) == 0 && (now.c_cflag & CRTSCTS);
            noteLine(now);
        }
        line_->attach(fd_);
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }

    bool close() override
    {
        if (fd_ < 0)
            return false;
        // A pseudo-terminal keeps its state for the next opener: an Xoff
        // set by hand must not outlive the device.
        resumeOutput();
        looked_ = lookClear_ = false;
        line_->attach(-1);
        ioctl(fd_, TIOCNXCL);
        flock(fd_, LOCK_UN);
        int rc = ::close(fd_);
        fd_ = -1;
        lock_.release();
        dropHeld();
        return rc == 0;
    }

    std::string failureText() const override { return failure_; }
    bool gone() const override { return gone_; }

    bool saveState() override
    {
        if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0)
            return false;
        haveSaved_ = true;
        return true;
    }

    bool restoreState() override
    {
        if (fd_ < 0 || !haveSaved_)
            return false;
        if (tcsetattr(fd_, TCSANOW, &saved_) != 0)
            return false;
        rtsCts_ = (saved_.c_cflag & CRTSCTS) != 0;
        dsrOutFlow_ = xonXoffOut_ = false;
        resumeOutput();
        noteLine(saved_);
        lookClear_ = false;  // the holds are judged afresh
        return true;
    }

    bool getState(LineSettings& out) override
    {
        termios t {};
        if (fd_ < 0 || tcgetattr(fd_, &t) != 0)
            return false;
        LineSettings s;
        s.baud = BaudValue(cfgetospeed(&t));
        s.dataBits = DataBits(t);
        if (!(t.c_cflag & PARENB))
            s.parity = Parity::None;
        else if (t.c_cflag & CMSPAR)
            s.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
        else
            s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
        if (t.c_cflag & CSTOPB)
            s.stopBits = s.dataBits == 5 ? StopBits::OneHalf : StopBits::Two;
        else
            s.stopBits = StopBits::One;
        s.ctsOutFlow = s.rtsHandshake = (t.c_cflag & CRTSCTS) != 0;
        s.xonXoffOut = xonXoffOut_ || (t.c_iflag & IXON) != 0;
        s.xonXoffIn = (t.c_iflag & IXOFF) != 0;
        s.xonChar = t.c_cc[VSTART];
        s.xoffChar = t.c_cc[VSTOP];
        // Linux keeps no DTR/DSR flow control; it is ours.
        s.dsrOutFlow = dsrOutFlow_;
        s.dtrHandshake = dtrHandshake_;
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) == 0) {
            s.dtrOn = (lines & TIOCM_DTR) != 0;
            s.rtsOn = (lines & TIOCM_RTS) != 0;
        } else {
            s.dtrOn = s.rtsOn = false;
        }
        out = s;
        return true;
    }

    bool setState(const LineSettings& s) override
    {
        if (fd_ < 0)
            return false;
        speed_t speed;
        if (!BaudCode(s.baud, speed))
            return false;
        tcflag_t size;
        switch (s.dataBits) {
        case 5: size = CS5; break;
        case 6: size = CS6; break;
        case 7: size = CS7; break;
        case 8: size = CS8; break;
        default: return false;  // 4 data bits and anything else
        }
        // A UART sends 1.5 stop bits for CSTOPB with 5 data bits and 2 with
        // 6..8: 1.5 exists only with 5 data bits, 2 only with 6..8.
        if (s.stopBits == StopBits::OneHalf && s.dataBits != 5)
            return false;
        if (s.stopBits == StopBits::Two && s.dataBits == 5)
            return false;

        termios t {};
        if (tcgetattr(fd_, &t) != 0)
            return false;
        // Raw: no echo, no canonical input, no translation either way.
        t.c_iflag
            &= ~(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
        t.c_iflag |= IGNBRK;  // a break is counted, not read as a NUL
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        t.c_cflag |= size | CLOCAL | CREAD;
        switch (s.parity) {
        case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
        case Parity::Even: t.c_cflag |= PARENB; break;
        case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
        case Parity::None: break;
        }
        if (s.stopBits != StopBits::One)
            t.c_cflag |= CSTOPB;
        if (s.ctsOutFlow || s.rtsHandshake)
            t.c_cflag |= CRTSCTS;
        // Xon/Xoff on output is ours (see the top of the file).
        if (s.xonXoffIn)
            t.c_iflag |= IXOFF;
        t.c_cc[VSTART] = s.xonChar;
        t.c_cc[VSTOP] = s.xoffChar;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        if (tcsetattr(fd_, TCSANOW, &t) != 0)
            return false;
        noteKeptSettings(t);

        rtsCts_ = (t.c_cflag & CRTSCTS) != 0;
        dsrOutFlow_ = s.dsrOutFlow;
        dtrHandshake_ = s.dtrHandshake;
        xonXoffOut_ = s.xonXoffOut;
        xonChar_ = s.xonChar;
        xoffChar_ = s.xoffChar;
        noteLine(t);
        resumeOutput();
        lookClear_ = false;  // the holds are judged afresh
        setLine(TIOCM_DTR, s.dtrHandshake || s.dtrOn);
        // With CRTSCTS the driver moves RTS itself; it starts raised.
        setLine(TIOCM_RTS, s.rtsHandshake || s.ctsOutFlow || s.rtsOn);
        return true;
    }

    bool setupQueues(uint32_t rxSize, uint32_t txSize) override
    {
        if (fd_ < 0)
            return false;
        rxSize_ = rxSize;
        txSize_ = txSize;
        return true;
    }

    bool getTimeouts(Timeouts& out) override
    {
        if (fd_ < 0)
            return false;
        out = timeouts_;
        return true;
    }

    bool setTimeouts(const Timeouts& t) override
    {
        if (fd_ < 0)
            return false;
        timeouts_ = t;
        return true;
    }

    bool purge(unsigned flags) override
    {
        if (fd_ < 0)
            return false;
        bool ok = true;
        if (flags & (PurgeTxAbort | PurgeTxClear)) {
            const int err = line_->flushOutput(fd_);
            ok = (err == 0 || failedWith(err)) && ok;
        }
        if (flags & (PurgeRxAbort | PurgeRxClear)) {
            dropHeld();
            ok = (tcflush(fd_, TCIFLUSH) == 0 || failedWith(errno)) && ok;
        }
        return ok;
    }

    bool clearError(uint32_t& errors, QueueStatus* status) override
    {
        if (!lineErrors(errors))
            return false;
        if (status) {
            uint32_t in = 0;
            if (!inputCount(in))
                return false;
            if (!outputStatus(*status))
                return false;
            status->inQueue = in;
        }
        return true;
    }

    // The sender's question: the line errors and the look, asked only when
    // the look no longer stands (the errors wait in the driver's counters
    // until then), and no input count.
    bool clearOutputError(uint32_t& errors, QueueStatus& status) override
    {
        errors = 0;
        if (fd_ < 0)
            return false;
        if (!stands(1) && !lineErrors(errors))
            return false;
        return outputStatus(status);
    }

    // One system call less than clearError on every pseudo-terminal, two
    // with a hardware handshake: no output count, no modem lines.
    bool clearInputError(uint32_t& errors, uint32_t& inQueue) override
    {
        inQueue = 0;
        return lineErrors(errors) && inputCount(inQueue);
    }

    bool escape(Escape e) override
    {
        if (fd_ < 0)
            return false;
        // A line the program drives may come back on one it reads (a
        // loopback plug): the holds are judged afresh.
        lookClear_ = false;
        switch (e) {
        case Escape::SetDtr: return setLine(TIOCM_DTR, true);
        case Escape::ClrDtr: return setLine(TIOCM_DTR, false);
        case Escape::SetRts: return setLine(TIOCM_RTS, true);
        case Escape::ClrRts: return setLine(TIOCM_RTS, false);
        case Escape::SetBreak: return quietIoctl(TIOCSBRK);
        case Escape::ClrBreak: return quietIoctl(TIOCCBRK);
        case Escape::SetXon:
            // As if an Xon had been received: whatever stopped the output.
            if (line_->flow(fd_, true) != 0)
                return false;
            xoffSet_ = xoffReceived_ = false;
            return true;
        case Escape::SetXoff:
            if (line_->flow(fd_, false) != 0)
                return false;
            xoffSet_ = true;
            return true;
        }
        return false;
    }

    bool modemStatus(uint32_t& bits) override
    {
        bits = 0;
        if (fd_ < 0)
            return false;
        if (noLines_)
            return !gone_;  // all off, as the first read found; nothing to ask
        int lines = 0;
        const int err = line_->modemLines(fd_, lines);
        if (err != 0) {
            if (!NotSupported(err))
                return failedWith(err);
            noteNoLines();
            lines = 0;
        }
        if (lines & TIOCM_CTS)
            bits |= MsCtsOn;
        if (lines & TIOCM_DSR)
            bits |= MsDsrOn;
        if (lines & TIOCM_RNG)
            bits |= MsRingOn;
        if (lines & TIOCM_CAR)
            bits |= MsRlsdOn;
        return true;
    }

    bool hasModemLines() const override { return !noLines_; }

    bool transmitChar(uint8_t c) override
    {
        if (fd_ < 0)
            return false;
        // Straight to the driver, past the queue-room rule of write().
        const int64_t deadline = NowMs() + 100;
        for (;;) {
            const long r = line_->write(fd_, &c, 1);
            if (r == 1) {
                handed(1);
                return true;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno != EAGAIN)
                return failedWith(errno);
            int64_t left = deadline - NowMs();
            if (left <= 0)
                return false;
            waitForRoom(left);
        }
    }

    int read(uint8_t* buf, int n) override
    {
        if (fd_ < 0 || n < 0 || (n > 0 && !buf))
            return -1;
        if (n == 0)
            return 0;
        if (held() >= size_t(n))
            return takeHeld(buf, n);  // the common case: no time-out to follow
        const Timeouts& to = timeouts_;
        const bool immediate = to.readInterval == kMaxDword && to.readTotalMultiplier == 0 && to.readTotalConstant == 0;
        // Interval and multiplier both "infinite" with a constant: return as
        // soon as anything has arrived, or after the constant.
        const bool firstByte = to.readInterval == kMaxDword && to.readTotalMultiplier == kMaxDword
            && to.readTotalConstant > 0 && to.readTotalConstant < kMaxDword;
        int64_t total = -1;  // no total limit
        if (firstByte)
            total = to.readTotalConstant;
        else if (to.readTotalMultiplier || to.readTotalConstant)
            total = int64_t(to.readTotalMultiplier) * n + to.readTotalConstant;
        const bool useInterval = to.readInterval != 0 && to.readInterval != kMaxDword;
        const int64_t start = NowMs();

        // The held bytes first, then the driver's.
        int got = takeHeld(buf, n);
        for (;;) {
            ssize_t r = fillHeld();
            if (r > 0) {
                got += takeHeld(buf + got, n - got);
                if (got == n || immediate || firstByte)
                    return got;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno != EAGAIN) {
                failedWith(errno);
                return got > 0 ? got : -1;
            }
            // Nothing more there right now.
            if (immediate || (firstByte && got > 0))
                return got;
            int64_t wait = -1;
            if (total >= 0) {
                wait = total - (NowMs() - start);
                if (wait <= 0)
                    return got;
            }
            if (useInterval && got > 0 && (wait < 0 || wait > to.readInterval))
                wait = to.readInterval;
            pollfd p {fd_, POLLIN, 0};
            // A total beyond what poll takes (some 24 days) waits in steps.
            int pr = ::poll(&p, 1, wait < 0 ? -1 : int(wait > INT_MAX ? INT_MAX : wait));
            if (pr < 0 && errno != EINTR)
                return got > 0 ? got : -1;
            if (pr == 0) {
                if (useInterval && got > 0)
                    return got;
                continue;  // the total check above ends the loop
            }
            // A read found nothing just before, so a hang-up here means the
            // device went away (a read of 0 bytes is no data, or the end).
            if (pr > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                markGone(0);
                return got > 0 ? got : -1;
            }
        }
    }

    int peekInput(const uint8_t** data) override
    {
        *data = nullptr;
        if (fd_ < 0)
            return -1;
        if (held() == 0) {
            ssize_t r;
            do
                r = fillHeld();
            while (r < 0 && errno == EINTR);
            if (r < 0 && errno != EAGAIN) {
                failedWith(errno);
                return -1;
            }
        }
        *data = rxBuf_.data() + rxHead_;
        return int(held());
    }

    void consumeInput(int n) override
    {
        if (n <= 0)
            return;
        rxHead_ += std::min(size_t(n), held());
        if (rxHead_ == rxTail_)
            rxHead_ = rxTail_ = 0;
    }

    int write(const uint8_t* buf, int n) override
    {
        if (fd_ < 0 || n < 0 || (n > 0 && !buf))
            return -1;
        heldBy_ = nullptr;
        if (n == 0)
            return 0;
        const Timeouts& to = timeouts_;
        int64_t limit = int64_t(to.writeTotalMultiplier) * n + to.writeTotalConstant;
        if (limit <= 0)
            limit = kWriteBoundMs + drainUs(n) / 1000;  // a slow line still gets its time
        const int64_t deadline = NowMs() + limit;

        int done = 0;
        while (done < n) {
            // Held output (the handshake says no) is not handed to the
            // driver: a byte the caller is told failed must not go later.
            if (const char* hold = heldNow(n - done)) {
                const int64_t left = deadline - NowMs();
                if (left <= 0) {
                    heldBy_ = hold;
                    break;
                }
                sleepMs(int(left < 5 ? left : 5));
                continue;
            }
            if (gone_)
                return done > 0 ? done : -1;
            size_t chunk = size_t(n - done);
            if (txSize_ > 0) {
                // What the driver may hold, as the look just taken (or
                // standing) bounds it.
                const int pending = lookBound_;
                if (uint32_t(pending) >= txSize_) {
                    if (!waitOnLine(deadline, int(txSize_) - 1))
                        break;
                    continue;
                }
                const size_t room = txSize_ - uint32_t(pending);
                if (chunk > room)
                    chunk = room;
            }
            const long r = line_->write(fd_, buf + done, chunk);
            if (r > 0) {
                done += int(r);
                handed(int(r));
                // On the line before the call returns (or the next chunk
                // goes to the driver).
                if (!waitOnLine(deadline, fifo_)) {
                    // Not on the line in time: the driver holds the bytes
                    // and sends them once the line moves, so they count as
                    // written (the output count shows them waiting).
                    break;
                }
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno != EAGAIN) {
                failedWith(errno);
                return done > 0 ? done : -1;
            }
            const int64_t left = deadline - NowMs();
            if (left <= 0)
                break;
            waitForRoom(left);
        }
        return done;
    }

    const char* outputHeldBy() const override { return heldBy_; }

    bool flush() override
    {
        if (fd_ < 0)
            return false;
        // tcdrain() can wait for ever on a held line: wait while the pending
        // output keeps going down, give up after a second without progress.
        int pending = 0;
        if (!pendingOut(pending) || pending <= 0)
            return line_->drain(fd_) == 0;
        int last = pending;
        int64_t lastProgress = NowMs();
        for (;;) {
            sleepUs(std::min<int64_t>(drainUs(pending), 50000));
            if (!pendingOut(pending) || pending <= 0)
                return line_->drain(fd_) == 0;
            int64_t now = NowMs();
            if (pending < last) {
                last = pending;
                lastProgress = now;
            } else if (now - lastProgress > 1000) {
                return false;
            }
        }
    }

    int pollFd() const override { return fd_; }

private:
    // The line errors counted since the last call (a UART's counters; none
    // on a device without them). False on a closed device.
    bool lineErrors(uint32_t& errors)
    {
        errors = 0;
        if (fd_ < 0)
            return false;
        if (haveCounts_) {
            serial_icounter_struct now {};
            if (ioctl(fd_, TIOCGICOUNT, &now) == 0) {
                if (now.frame != counts_.frame)
                    errors |= ErrFrame;
                if (now.overrun != counts_.overrun)
                    errors |= ErrOverrun;
                if (now.parity != counts_.parity)
                    errors |= ErrRxParity;
                if (now.brk != counts_.brk)
                    errors |= ErrBreak;
                if (now.buf_overrun != counts_.buf_overrun)
                    errors |= ErrRxOver;
                counts_ = now;
            }
        }
        return true;
    }

    // Bytes waiting: the driver's and those held. A failed count with input
    // held: the held bytes are read first, the failure shows once they are
    // gone.
    bool inputCount(uint32_t& count)
    {
        if (xonXoffOut_) {
            // Flow characters are not input: only what has been looked at
            // counts, the rest follows on the next call.
            takeFlowInput();
            if (gone_ && held() == 0)
                return false;
            count = uint32_t(held());
            return true;
        }
        int in = 0;
        if (ioctl(fd_, FIONREAD, &in) != 0) {
            if (held() == 0)
                return failedWith(errno);
            in = 0;
        }
        count = uint32_t(in < 0 ? 0 : in) + uint32_t(held());
        return true;
    }

    // Input held by the device: rxBuf_[rxHead_, rxTail_).
    size_t held() const { return rxTail_ - rxHead_; }
    void dropHeld() { rxHead_ = rxTail_ = 0; }

    // Copies up to n held bytes to dst and takes them; returns the count.
    int takeHeld(uint8_t* dst, int n)
    {
        const size_t k = std::min(size_t(n), held());
        if (k == 0)
            return 0;
        std::memcpy(dst, rxBuf_.data() + rxHead_, k);
        consumeInput(int(k));
        return int(k);
    }

    // One read of the driver's input into the free end of the buffer: the
    // count read, 0 at the end of the data, -1 with errno (EAGAIN: nothing
    // there).
    ssize_t fillHeld()
    {
        if (rxBuf_.empty())
            rxBuf_.resize(kRxBlock);
        if (rxHead_ > 0 && rxTail_ == rxBuf_.size()) {
            std::memmove(rxBuf_.data(), rxBuf_.data() + rxHead_, held());
            rxTail_ -= rxHead_;
            rxHead_ = 0;
        }
        if (rxTail_ == rxBuf_.size()) {
            errno = EAGAIN;  // full: the rest waits in the driver
            return -1;
        }
        ssize_t r = ::read(fd_, rxBuf_.data() + rxTail_, rxBuf_.size() - rxTail_);
        if (r > 0 && xonXoffOut_) {
            r = ssize_t(dropFlowChars(rxTail_, size_t(r)));
            if (r == 0) {
                errno = EAGAIN;  // only flow characters: no data yet
                return -1;
            }
        }
        if (r > 0)
            rxTail_ += size_t(r);
        return r;
    }

    // Modem lines, all off where the device has none (said once).
    int readLines()
    {
        if (noLines_)
            return 0;  // a device without modem lines: not asked again this open
        int lines = 0;
        const int err = line_->modemLines(fd_, lines);
        if (err == 0)
            return lines;
        if (NotSupported(err))
            noteNoLines();
        else
            failedWith(err);
        return 0;
    }

    // Bytes the driver still holds for the line; false (device gone) when
    // it cannot say.
    bool pendingOut(int& count)
    {
        count = 0;
        const int err = line_->outQueue(fd_, count);
        if (err == 0)
            return true;
        if (IsGoneError(err))
            return failedWith(err);
        count = 0;  // a device without an output count holds nothing
        return true;
    }

    // The handshake line that holds the output with these modem lines
    // (an Xoff received or set, else CTS or DSR off with that flow
    // control), or null.
    const char* holdOf(int lines) const
    {
        if (xoffSet_ || xoffReceived_)
            return "XOFF";
        if (rtsCts_ && !(lines & TIOCM_CTS))
            return "CTS";
        if (dsrOutFlow_ && !(lines & TIOCM_DSR))
            return "DSR";
        return nullptr;
    }

    // A look at the line for the sender: what the driver holds, the flow
    // characters received, the modem lines a hold depends on. False (and no
    // look) when the device went away.
    bool look()
    {
        looked_ = lookClear_ = false;
        int pending = 0;
        if (!pendingOut(pending))
            return false;
        if (xonXoffOut_)
            takeFlowInput();
        const int lines = (rtsCts_ || dsrOutFlow_) ? readLines() : 0;
        if (gone_)
            return false;
        looked_ = true;
        lookBound_ = pending;
        lookLines_ = lines;
        lookUs_ = NowUs();
        lookClear_ = holdOf(lines) == nullptr;
        return true;
    }

    // The last look still answers for k more bytes: it found the line
    // clear, no Xoff has come since, it is recent, and the driver, with
    // every byte handed since counted as still there, stays within its
    // FIFO.
    bool stands(int k) const
    {
        return looked_ && lookClear_ && !xoffSet_ && !xoffReceived_ && int64_t(lookBound_) + k <= fifo_
            && NowUs() - lookUs_ < kLookUs;
    }

    // Bytes handed to the driver since the look.
    void handed(int k)
    {
        if (looked_)
            lookBound_ += k;
    }

    // The output queue and the holds, from the look (taken afresh unless
    // it stands). False when the device went away.
    bool outputStatus(QueueStatus& status)
    {
        if (!stands(1) && !look())
            return false;
        QueueStatus q;
        // The bytes within the FIFO are the line's (as a UART's own FIFO
        // is): what waits beyond it is the output queue. A look that
        // stands bounds the driver within the FIFO, so that is none.
        q.outQueue = uint32_t(std::max(0, lookBound_ - fifo_));
        q.ctsHold = rtsCts_ && !(lookLines_ & TIOCM_CTS);
        q.dsrHold = dsrOutFlow_ && !(lookLines_ & TIOCM_DSR);
        q.xoffHold = xoffSet_ || xoffReceived_;
        status = q;
        return true;
    }

    // The handshake line that holds the output now, or null, for k bytes
    // to be handed to the driver (null too when the device went away).
    const char* heldNow(int k)
    {
        if (!stands(k) && !look())
            return nullptr;
        return holdOf(lookLines_);
    }

    // Waits until the driver holds at most `most` bytes. False at the
    // deadline (the line is held or stuck: heldBy_ says which, if known) or
    // when the device went away.
    bool waitOnLine(int64_t deadline, int most)
    {
        if (looked_ && lookBound_ <= most)
            return true;  // known without asking
        for (;;) {
            if (!look())
                return false;
            if (lookBound_ <= most)
                return true;
            const int64_t ms = deadline - NowMs();
            if (ms <= 0) {
                heldBy_ = holdOf(lookLines_);
                return false;
            }
            // Sleep until it is half way down the FIFO: the next bytes are
            // handed over while the line still has some to send.
            const int64_t us = drainUs(lookBound_ - most / 2);
            sleepUs(std::min<int64_t>({us, ms * 1000, 50000}));
        }
    }

    // The line's timing, for the waits (taken when the line is set).
    void noteLine(const termios& t)
    {
        uint32_t baud = BaudValue(cfgetospeed(&t));
        if (baud == 0)
            baud = 9600;
        bitsPerChar_ = 1 + DataBits(t) + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
        baud_ = baud;
        fifo_ = std::max<int>(kFifoBytes, int(int64_t(baud_) * kFifoMs / 1000 / bitsPerChar_));
    }

    // Microseconds the line needs to send `bytes` characters (at least 100).
    int64_t drainUs(int bytes) const
    {
        const int64_t us = int64_t(std::max(bytes, 1)) * bitsPerChar_ * 1000000 / baud_;
        return us < 100 ? 100 : us;
    }

    void noteNoLines()
    {
        if (noLines_)
            return;
        noLines_ = true;
        std::fprintf(stderr, "%s: %s: the device has no modem lines; CTS, DSR, RING and RLSD count as off\n",
                     program_invocation_short_name, path_.c_str());
    }

    // A device may take a configuration and keep another (a driver that
    // cannot do a rate or a frame): compared in what it can hold (a
    // pseudo-terminal has no wire and keeps 8 data bits without parity bit
    // whatever it is told), said once per open.
    void noteKeptSettings(const termios& asked)
    {
        termios kept {};
        if (keptNoted_ || tcgetattr(fd_, &kept) != 0)
            return;
        tcflag_t mask = CSTOPB | CRTSCTS;
        if (!pty_)
            mask |= CSIZE | PARENB | PARODD | CMSPAR;
        if (cfgetospeed(&kept) == cfgetospeed(&asked) && (kept.c_cflag & mask) == (asked.c_cflag & mask)
            && (kept.c_iflag & IXOFF) == (asked.c_iflag & IXOFF))
            return;
        keptNoted_ = true;
        std::fprintf(stderr, "%s: %s: the device keeps %s (asked for %s)\n", program_invocation_short_name,
                     path_.c_str(), LineText(kept, !pty_).c_str(), LineText(asked, !pty_).c_str());
    }

    // Takes what the driver has into the held input (with Xon/Xoff on
    // output that is where the flow characters are found).
    void takeFlowInput()
    {
        ssize_t r;
        do
            r = fillHeld();
        while (r > 0 || (r < 0 && errno == EINTR));
        if (r < 0 && errno != EAGAIN)
            failedWith(errno);
    }

    // Takes the Xon and Xoff characters out of the k bytes just read at
    // rxBuf_[from]; the last one decides. The count kept.
    size_t dropFlowChars(size_t from, size_t k)
    {
        uint8_t* p = rxBuf_.data() + from;
        size_t kept = 0;
        for (size_t i = 0; i < k; ++i) {
            const uint8_t c = p[i];
            if (c == xoffChar_) {
                if (!xoffReceived_ && !xoffSet_)
                    line_->flow(fd_, false);
                xoffReceived_ = true;
            } else if (c == xonChar_) {
                if (xoffReceived_ && !xoffSet_)
                    line_->flow(fd_, true);
                xoffReceived_ = false;
            } else {
                p[kept++] = c;
            }
        }
        return kept;
    }

    bool setLine(int line, bool on)
    {
        if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
            return true;
        return NotSupported(errno) || failedWith(errno);
    }

    // Ends an Xoff set by hand (the flag and the line stay in step).
    void resumeOutput()
    {
        if (xoffSet_ || xoffReceived_)
            line_->flow(fd_, true);
        xoffSet_ = xoffReceived_ = false;
    }

    bool quietIoctl(unsigned long request)
    {
        if (ioctl(fd_, request) == 0)
            return true;
        return NotSupported(errno) || failedWith(errno);
    }

    // A refused open: what was opened is let go again, why is kept.
    bool refuse(int fd, const std::string& why)
    {
        if (fd >= 0)
            ::close(fd);
        lock_.release();
        failure_ = why;
        return false;
    }

    // A call failed with err; the errors of a device that went away mark it
    // gone. Always false.
    bool failedWith(int err)
    {
        if (IsGoneError(err))
            markGone(err);
        return false;
    }

    void markGone(int err)
    {
        if (gone_)
            return;
        gone_ = true;
        failure_ = GoneText(err);
    }

    // After a write found no room. A stopped pseudo-terminal reports room
    // it does not take, so a wait that ends at once is followed by a pause.
    void waitForRoom(int64_t left)
    {
        int ms = int(left > 50 ? 50 : left);
        pollfd p {fd_, POLLOUT, 0};
        if (::poll(&p, 1, ms) > 0)
            sleepMs(ms < 2 ? ms : 2);
    }

    static void sleepMs(int ms)
    {
        if (ms <= 0)
            return;
        ::poll(nullptr, 0, ms);
    }

    static void sleepUs(int64_t us)
    {
        if (us <= 0)
            return;
        timespec ts {time_t(us / 1000000), long(us % 1000000) * 1000};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
    }

    std::shared_ptr<SerialLine> line_;
    int fd_ = -1;
    std::string path_;
    bool pty_ = false;
    termios saved_ {};
    bool haveSaved_ = false;
    uint32_t rxSize_ = 0;
    uint32_t txSize_ = 0;
    Timeouts timeouts_ {};
    bool dsrOutFlow_ = false;
    bool rtsCts_ = false;  // CRTSCTS as last applied
    bool dtrHandshake_ = false;
    bool xoffSet_ = false;       // output stopped by hand (SetXoff)
    bool xoffReceived_ = false;  // output stopped by a received Xoff
    bool xonXoffOut_ = false;    // output obeys received Xon/Xoff
    uint8_t xonChar_ = 0x11, xoffChar_ = 0x13;
    const char* heldBy_ = nullptr;  // the hold that ended the last write
    bool noLines_ = false;          // the device has no modem lines (said once): not asked again this open
    // The sender's last look at the line (see the top of the file).
    bool looked_ = false;     // one was taken this open: lookBound_ bounds the driver's output
    bool lookClear_ = false;  // it found no hold
    int lookBound_ = 0;       // what the driver held then, plus every byte handed since
    int lookLines_ = 0;       // the modem lines then (0 where no hold depends on them)
    int64_t lookUs_ = 0;      // when
    bool keptNoted_ = false;  // "keeps other settings" said for this open
    uint32_t baud_ = 9600;
    int bitsPerChar_ = 10;
    int fifo_ = kFifoBytes;
    serial_icounter_struct counts_ {};
    bool haveCounts_ = false;
    UucpLock lock_;
    std::string failure_;  // why the last open failed, or why the device is gone
    bool gone_ = false;
    // Received input taken from the driver, not yet read.
    static constexpr size_t kRxBlock = 64 * 1024;
    std::vector<uint8_t> rxBuf_;
    size_t rxHead_ = 0;
    size_t rxTail_ = 0;
};

SerialDeviceFactory& Factory()
{
    static SerialDeviceFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<SerialDevice> CreateSerialDevice()
{
    if (Factory())
        return Factory()();
    return std::make_unique<PosixSerialDevice>(nullptr);
}

std::unique_ptr<SerialDevice> CreateTermiosDevice(std::shared_ptr<SerialLine> line)
{
    return std::make_unique<PosixSerialDevice>(std::move(line));
}

void SetSerialDeviceFactory(SerialDeviceFactory factory) { Factory() = std::move(factory); }

}  // namespace plat
