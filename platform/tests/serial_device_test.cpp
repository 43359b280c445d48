// The serial device over a pseudo-terminal pair: the device opens the slave,
// the test plays the far end on the master.
//
// A pseudo-terminal keeps the baud rate, CSTOPB, PARODD, CMSPAR, CRTSCTS and
// the input flags, but always reports CS8 and clears PARENB, so data bits and
// "parity on" cannot be read back here; it has no modem lines and no break.
#include "fake_serial.h"  // tests/support
#include "platform/serial_device.h"
#include "sim_uart.h"  // tests/support

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace plat;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A pseudo-terminal pair: the master for the test, the slave's path.
bool OpenPty(int& master, std::string& slave)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return false;
    slave = name;
    return true;
}

class SerialPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenPty(master_, slave_));
        dev_ = CreateSerialDevice();
        ASSERT_TRUE(dev_->open(slave_));
    }

    void TearDown() override
    {
        if (dev_)
            dev_->close();
        if (master_ >= 0)
            ::close(master_);
    }

    // The line as the kernel holds it.
    termios Slave() const
    {
        termios t {};
        EXPECT_EQ(tcgetattr(dev_->pollFd(), &t), 0);
        return t;
    }

    void Immediate()
    {
        Timeouts t;
        t.readInterval = 0xFFFFFFFF;
        ASSERT_TRUE(dev_->setTimeouts(t));
    }

    void MasterWrite(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // Everything the master receives within the time.
    std::vector<uint8_t> MasterRead(size_t want, int ms = 2000)
    {
        std::vector<uint8_t> got;
        auto start = Clock::now();
        while (got.size() < want && ElapsedMs(start) < ms) {
            pollfd p {master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            uint8_t buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Waits until the device sees `n` bytes in its input queue.
    uint32_t WaitInQueue(uint32_t n)
    {
        QueueStatus q;
        uint32_t errors = 0;
        auto start = Clock::now();
        do {
            EXPECT_TRUE(dev_->clearError(errors, &q));
            if (q.inQueue >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (ElapsedMs(start) < 2000);
        return q.inQueue;
    }

    int master_ = -1;
    std::string slave_;
    std::unique_ptr<SerialDevice> dev_;
};

struct LineCase {
    const char* name;
    LineSettings s;
    speed_t speed;
};

LineSettings Make(uint32_t baud, int data, Parity p, StopBits st)
{
    LineSettings s;
    s.baud = baud;
    s.dataBits = data;
    s.parity = p;
    s.stopBits = st;
    return s;
}

TEST_F(SerialPty, SettingsReachTheLine)
{
    LineSettings rtscts = Make(9600, 8, Parity::None, StopBits::One);
    rtscts.ctsOutFlow = rtscts.rtsHandshake = true;
    LineSettings xonxoff = Make(19200, 8, Parity::None, StopBits::One);
    xonxoff.xonXoffOut = xonxoff.xonXoffIn = true;
    xonxoff.xonChar = 0x21;
    xonxoff.xoffChar = 0x22;
    const LineCase cases[] = {
        {"75 odd", Make(75, 7, Parity::Odd, StopBits::One), B75},
        {"300 even 2 stop", Make(300, 7, Parity::Even, StopBits::Two), B300},
        {"1200 mark", Make(1200, 8, Parity::Mark, StopBits::One), B1200},
        {"4800 space", Make(4800, 8, Parity::Space, StopBits::Two), B4800},
        {"5 data 1.5 stop", Make(2400, 5, Parity::None, StopBits::OneHalf), B2400},
        {"rts/cts", rtscts, B9600},
        {"xon/xoff", xonxoff, B19200},
        {"115200", Make(115200, 8, Parity::None, StopBits::One), B115200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dev_->setState(c.s));
        termios t = Slave();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        bool odd = c.s.parity == Parity::Odd || c.s.parity == Parity::Mark;
        bool stick = c.s.parity == Parity::Mark || c.s.parity == Parity::Space;
        EXPECT_EQ((t.c_cflag & PARODD) != 0, odd);
        EXPECT_EQ((t.c_cflag & CMSPAR) != 0, stick);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.s.stopBits != StopBits::One);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.s.ctsOutFlow);
        // Xon/Xoff on output is the device's own: the kernel's is off.
        EXPECT_EQ(t.c_iflag & IXON, 0u);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.s.xonXoffIn);
        EXPECT_EQ(t.c_cc[VSTART], c.s.xonChar);
        EXPECT_EQ(t.c_cc[VSTOP], c.s.xoffChar);
        // Raw line: nothing translated, echoed or interpreted.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);

        LineSettings back;
        ASSERT_TRUE(dev_->getState(back));
        EXPECT_EQ(back.baud, c.s.baud);
        EXPECT_EQ(back.ctsOutFlow, c.s.ctsOutFlow);
        EXPECT_EQ(back.xonXoffOut, c.s.xonXoffOut);
        EXPECT_EQ(back.xonXoffIn, c.s.xonXoffIn);
        EXPECT_EQ(back.xonChar, c.s.xonChar);
        EXPECT_EQ(back.xoffChar, c.s.xoffChar);
        if (c.s.stopBits == StopBits::Two) {
            EXPECT_EQ(back.stopBits, StopBits::Two);
        }
    }
}

TEST_F(SerialPty, RefusedSettingsChangeNothing)
{
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::Odd, StopBits::One)));
    const termios before = Slave();
    const LineCase refused[] = {
        {"4 data bits", Make(9600, 4, Parity::None, StopBits::One), 0},
        {"1.5 stop with 8 data", Make(9600, 8, Parity::None, StopBits::OneHalf), 0},
        {"1.5 stop with 7 data", Make(9600, 7, Parity::Even, StopBits::OneHalf), 0},
        {"2 stop with 5 data", Make(9600, 5, Parity::None, StopBits::Two), 0},
        {"non-standard 110", Make(110, 8, Parity::None, StopBits::One), 0},
        {"above 115200", Make(230400, 8, Parity::None, StopBits::One), 0},
        {"zero baud", Make(0, 8, Parity::None, StopBits::One), 0},
        {"9 data bits", Make(9600, 9, Parity::None, StopBits::One), 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dev_->setState(c.s));
        termios after = Slave();
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    }
}

TEST_F(SerialPty, RestoreStatePutsBackTheSavedLine)
{
    termios t = Slave();
    cfsetospeed(&t, B2400);
    cfsetispeed(&t, B2400);
    t.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(dev_->pollFd(), TCSANOW, &t), 0);
    const termios before = Slave();

    ASSERT_TRUE(dev_->saveState());
    LineSettings s = Make(57600, 8, Parity::Space, StopBits::Two);
    s.ctsOutFlow = true;
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->restoreState());

    termios after = Slave();
    EXPECT_EQ(cfgetospeed(&after), B2400);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(SerialPty, EveryByteValuePassesBothWays)
{
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    ASSERT_TRUE(dev_->setState(s));
    Immediate();
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = uint8_t(i);

    ASSERT_EQ(dev_->write(all.data(), int(all.size())), 256);
    EXPECT_EQ(MasterRead(256), all);

    MasterWrite(all);
    ASSERT_EQ(WaitInQueue(256), 256u);
    std::vector<uint8_t> got(300);
    ASSERT_EQ(dev_->read(got.data(), int(got.size())), 256);
    got.resize(256);
    EXPECT_EQ(got, all);

    ASSERT_TRUE(dev_->transmitChar(0x7E));
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t> {0x7E});
}

TEST_F(SerialPty, QueueCountsAndPurge)
{
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::None, StopBits::One)));
    Immediate();
    uint32_t errors = 1;
    QueueStatus q;
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(q.inQueue, 0u);
    EXPECT_EQ(q.outQueue, 0u);

    MasterWrite({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(WaitInQueue(10), 10u);
    uint8_t b = 0;
    ASSERT_EQ(dev_->read(&b, 1), 1);
    EXPECT_EQ(b, 1);
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.inQueue, 9u);

    ASSERT_TRUE(dev_->purge(PurgeRxAbort | PurgeRxClear));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.inQueue, 0u);
    EXPECT_EQ(dev_->read(&b, 1), 0);
    EXPECT_TRUE(dev_->purge(PurgeTxAbort | PurgeTxClear));

    // Input that arrives after the purge is read normally.
    MasterWrite({42});
    EXPECT_EQ(WaitInQueue(1), 1u);
    ASSERT_EQ(dev_->read(&b, 1), 1);
    EXPECT_EQ(b, 42);
}

// Input is taken from the driver in blocks and held by the device: the
// queue count, peek, reads and purges see held and driver bytes as one queue.
TEST_F(SerialPty, HeldInputIsPartOfTheQueue)
{
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::None, StopBits::One)));
    Immediate();
    std::vector<uint8_t> sent(300);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = uint8_t(i * 7);
    MasterWrite(sent);
    ASSERT_EQ(WaitInQueue(300), 300u);

    // One byte read: the rest is held, and still counted.
    uint8_t b = 0;
    ASSERT_EQ(dev_->read(&b, 1), 1);
    EXPECT_EQ(b, sent[0]);
    const uint8_t* data = nullptr;
    ASSERT_EQ(dev_->peekInput(&data), 299);
    EXPECT_TRUE(std::equal(data, data + 299, sent.begin() + 1));
    dev_->consumeInput(9);
    uint32_t errors = 0;
    QueueStatus q;
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.inQueue, 290u);

    // New input behind the held bytes: counted together, read in order.
    MasterWrite({1, 2, 3});
    EXPECT_EQ(WaitInQueue(293), 293u);
    std::vector<uint8_t> got(292);
    ASSERT_EQ(dev_->read(got.data(), int(got.size())), 292);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 290, sent.begin() + 10));
    EXPECT_EQ(got[290], 1);
    EXPECT_EQ(got[291], 2);
    ASSERT_EQ(dev_->peekInput(&data), 1);
    EXPECT_EQ(data[0], 3);
    ASSERT_EQ(dev_->read(&b, 1), 1);
    EXPECT_EQ(b, 3);

    // A purge of either kind on the receive side drops what is held.
    for (unsigned flag : {unsigned(PurgeRxAbort), unsigned(PurgeRxClear)}) {
        MasterWrite({4, 5, 6});
        EXPECT_EQ(WaitInQueue(3), 3u);
        ASSERT_EQ(dev_->read(&b, 1), 1);
        ASSERT_TRUE(dev_->purge(flag));
        ASSERT_TRUE(dev_->clearError(errors, &q));
        EXPECT_EQ(q.inQueue, 0u) << flag;
        EXPECT_EQ(dev_->read(&b, 1), 0);
        EXPECT_EQ(dev_->peekInput(&data), 0);
    }
    // A purge of the transmit side leaves the input alone.
    MasterWrite({7, 8});
    EXPECT_EQ(WaitInQueue(2), 2u);
    ASSERT_EQ(dev_->read(&b, 1), 1);
    ASSERT_TRUE(dev_->purge(PurgeTxAbort | PurgeTxClear));
    ASSERT_EQ(dev_->read(&b, 1), 1);
    EXPECT_EQ(b, 8);

    // Closed: nothing held is left for the next open.
    MasterWrite({9, 10});
    EXPECT_EQ(WaitInQueue(2), 2u);
    ASSERT_EQ(dev_->read(&b, 1), 1);
    ASSERT_TRUE(dev_->close());
    EXPECT_EQ(dev_->peekInput(&data), -1);
    ASSERT_TRUE(dev_->open(slave_));
    Immediate();
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.inQueue, 0u);
}

TEST_F(SerialPty, ReadTimeouts)
{
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::None, StopBits::One)));
    uint8_t buf[8];

    // Interval "infinite" and no totals: back at once with nothing.
    Immediate();
    auto start = Clock::now();
    EXPECT_EQ(dev_->read(buf, 8), 0);
    EXPECT_LT(ElapsedMs(start), 100);

    // Total time-out with nothing arriving: 0 after about that time.
    Timeouts t;
    t.readInterval = 0xFFFFFFFF;
    t.readTotalConstant = 200;
    ASSERT_TRUE(dev_->setTimeouts(t));
    start = Clock::now();
    EXPECT_EQ(dev_->read(buf, 1), 0);
    EXPECT_GE(ElapsedMs(start), 190);

    // Bytes that arrive within the time-out end the read early.
    t.readTotalConstant = 5000;
    ASSERT_TRUE(dev_->setTimeouts(t));
    std::thread far([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MasterWrite({7, 8, 9});
    });
    start = Clock::now();
    int n = dev_->read(buf, 3);
    far.join();
    EXPECT_EQ(n, 3);
    EXPECT_LT(ElapsedMs(start), 4000);
    EXPECT_EQ(buf[2], 9);
}

TEST_F(SerialPty, WriteEndsAtItsTimeoutWhenTheFarEndStopsReading)
{
    ASSERT_TRUE(dev_->setState(Make(115200, 8, Parity::None, StopBits::One)));
    Timeouts t;
    t.writeTotalConstant = 300;
    ASSERT_TRUE(dev_->setTimeouts(t));
    std::vector<uint8_t> lots(1 << 20, 'x');
    auto start = Clock::now();
    int n = dev_->write(lots.data(), int(lots.size()));
    long ms = ElapsedMs(start);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, int(lots.size()));
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 5000);
}

TEST_F(SerialPty, HeldOutputIsReportedAndHonoured)
{
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    ASSERT_TRUE(dev_->setState(s));
    Timeouts t;
    t.writeTotalConstant = 100;
    ASSERT_TRUE(dev_->setTimeouts(t));
    uint32_t errors = 0;
    QueueStatus q;
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.ctsHold || q.dsrHold || q.xoffHold);

    // Xoff set by hand holds the output until Xon.
    ASSERT_TRUE(dev_->escape(Escape::SetXoff));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_TRUE(q.xoffHold);
    const uint8_t byte = 'A';
    EXPECT_EQ(dev_->write(&byte, 1), 0);
    ASSERT_TRUE(dev_->escape(Escape::SetXon));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(dev_->write(&byte, 1), 1);
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t> {'A'});

    // An Xoff set by hand ends with the device: the next opener can send.
    ASSERT_TRUE(dev_->escape(Escape::SetXoff));
    ASSERT_TRUE(dev_->close());
    ASSERT_TRUE(dev_->open(slave_));
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->setTimeouts(t));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(dev_->write(&byte, 1), 1);
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t> {'A'});
    // Nor does it outlive a new configuration that reports it gone.
    ASSERT_TRUE(dev_->escape(Escape::SetXoff));
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(dev_->write(&byte, 1), 1);
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t> {'A'});

    // DTR/DSR: a line without DSR holds the output.
    s.dsrOutFlow = s.dtrHandshake = true;
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_TRUE(q.dsrHold);
    auto start = Clock::now();
    EXPECT_EQ(dev_->write(&byte, 1), 0);
    EXPECT_GE(ElapsedMs(start), 90);
    EXPECT_TRUE(MasterRead(1, 100).empty());

    // RTS/CTS: a line without CTS reports the hold.
    s = Make(9600, 8, Parity::None, StopBits::One);
    s.ctsOutFlow = s.rtsHandshake = true;
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_TRUE(q.ctsHold);
    EXPECT_FALSE(q.dsrHold);
}

TEST_F(SerialPty, LinesWithoutModemSignalsReadOffWithoutError)
{
    uint32_t bits = 0xFFFF;
    EXPECT_TRUE(dev_->modemStatus(bits));
    EXPECT_EQ(bits, 0u);
    for (Escape e :
         {Escape::SetDtr, Escape::ClrDtr, Escape::SetRts, Escape::ClrRts, Escape::SetBreak, Escape::ClrBreak}) {
        EXPECT_TRUE(dev_->escape(e)) << int(e);
    }
    LineSettings s;
    EXPECT_TRUE(dev_->getState(s));
    EXPECT_FALSE(s.dtrOn);
    EXPECT_FALSE(s.rtsOn);
    EXPECT_TRUE(dev_->flush());
}

TEST_F(SerialPty, HeldDeviceIsNotAvailable)
{
    // A second opener, such as the port probe, is refused.
    auto other = CreateSerialDevice();
    EXPECT_FALSE(other->open(slave_));
    EXPECT_FALSE(other->isOpen());

    // Released: the next opener gets it, and the first can no longer.
    EXPECT_TRUE(dev_->close());
    EXPECT_FALSE(dev_->isOpen());
    EXPECT_FALSE(dev_->close());
    ASSERT_TRUE(other->open(slave_));
    EXPECT_FALSE(dev_->open(slave_));
    EXPECT_TRUE(other->close());

    // A program that only sets exclusive mode, and one that only locks.
    int raw = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    ASSERT_EQ(ioctl(raw, TIOCEXCL), 0);
    EXPECT_FALSE(dev_->open(slave_));
    ASSERT_EQ(ioctl(raw, TIOCNXCL), 0);
    ASSERT_EQ(flock(raw, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(dev_->open(slave_));
    ::close(raw);
    EXPECT_TRUE(dev_->open(slave_));
}

// The reader's query (no output count, no lines) answers as the full one
// does: the same input count with bytes held or not, and on a far end that
// went away the held bytes first, then the failure that marks it gone.
TEST_F(SerialPty, ReaderQueryAgreesWithTheFullQuery)
{
    Immediate();
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::None, StopBits::One)));
    uint32_t errors = 1, in = 1;
    QueueStatus q;
    const auto same = [&](uint32_t want) {
        ASSERT_TRUE(dev_->clearInputError(errors, in));
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(in, want);
        ASSERT_TRUE(dev_->clearError(errors, &q));
        EXPECT_EQ(q.inQueue, want);
    };
    same(0);
    MasterWrite(std::vector<uint8_t>(300, 'x'));
    EXPECT_EQ(WaitInQueue(300), 300u);
    same(300);
    uint8_t b = 0;
    ASSERT_EQ(dev_->read(&b, 1), 1);  // the rest is held
    same(299);
    MasterWrite({1, 2});
    EXPECT_EQ(WaitInQueue(301), 301u);
    same(301);

    ::close(master_);
    master_ = -1;
    ASSERT_TRUE(dev_->clearInputError(errors, in));
    EXPECT_EQ(in, 299u);  // held bytes only: the driver's went with the far end
    EXPECT_FALSE(dev_->gone());
    const uint8_t* data = nullptr;
    ASSERT_EQ(dev_->peekInput(&data), 299);
    dev_->consumeInput(299);
    EXPECT_FALSE(dev_->clearInputError(errors, in));
    EXPECT_EQ(in, 0u);
    EXPECT_TRUE(dev_->gone());
    dev_->close();
    EXPECT_FALSE(dev_->clearInputError(errors, in));
}

TEST_F(SerialPty, FarEndClosedMarksTheDeviceGone)
{
    Immediate();
    ASSERT_TRUE(dev_->setState(Make(9600, 8, Parity::None, StopBits::One)));
    MasterWrite({1, 2, 3});
    EXPECT_EQ(WaitInQueue(3), 3u);
    EXPECT_FALSE(dev_->gone());
    EXPECT_EQ(dev_->failureText(), "");

    // The far end goes away (as an unplugged adapter hangs up its tty).
    ::close(master_);
    master_ = -1;
    uint32_t errors = 0, bits = 0;
    QueueStatus q;
    EXPECT_FALSE(dev_->clearError(errors, &q));
    EXPECT_TRUE(dev_->gone());
    EXPECT_FALSE(dev_->modemStatus(bits));
    uint8_t b = 7;
    EXPECT_EQ(dev_->write(&b, 1), -1);
    EXPECT_EQ(dev_->failureText(), "Input/output error (the device was unplugged or hung up; the port is closed)");
    EXPECT_TRUE(dev_->isOpen());  // held until released
    dev_->close();
    EXPECT_FALSE(dev_->isOpen());

    // Gone from the system too: the next open says so.
    EXPECT_FALSE(dev_->open(slave_));
    EXPECT_FALSE(dev_->gone());
    EXPECT_EQ(dev_->failureText().rfind("No such file or directory (", 0), 0u) << dev_->failureText();
}

// ---------------------------------------------------------------------------
// Through a simulated UART: the driver's output drains at the line rate, and
// the modem lines are the test's.

class SimLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_shared<SimUart>();
        ASSERT_FALSE(sim_->Path().empty());
        dev_ = CreateTermiosDevice(sim_);
        ASSERT_TRUE(dev_->open(sim_->Path()));
    }
    void TearDown() override
    {
        dev_->close();
        dev_.reset();
    }
    void Set(LineSettings s, uint32_t writeConstant, uint32_t txQueue = 0)
    {
        ASSERT_TRUE(dev_->setState(s));
        Timeouts t;
        t.readInterval = 0xFFFFFFFF;
        t.writeTotalConstant = writeConstant;
        ASSERT_TRUE(dev_->setTimeouts(t));
        ASSERT_TRUE(dev_->setupQueues(1000, txQueue));
    }
    std::shared_ptr<SimUart> sim_;
    std::unique_ptr<SerialDevice> dev_;
};

// A byte-by-byte sender: each write returns once its byte is on the line,
// so the output count stays at a FIFO's worth, nothing is refused and the
// bytes go no faster than the line.
TEST_F(SimLine, WritesReturnOnceTheBytesAreOnTheLine)
{
    const struct {
        uint32_t baud;
        int bytes;
        uint32_t fifo;  // the most the driver may hold after a write (a FIFO's worth)
    } cases[] = {{9600, 200, 16}, {115200, 2000, 57}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        Set(Make(c.baud, 8, Parity::None, StopBits::One), 500, 100);
        std::string sent;
        for (int i = 0; i < c.bytes; ++i)
            sent += char('0' + i % 64);
        std::string got;
        std::thread far([&] { got = sim_->ReadFarEnd(sent.size(), 20000); });
        sim_->TakePeak();
        uint32_t mostQueued = 0, errors = 0;
        const auto start = Clock::now();
        for (char ch : sent) {
            const uint8_t b = uint8_t(ch);
            ASSERT_EQ(dev_->write(&b, 1), 1);
            QueueStatus q;
            ASSERT_TRUE(dev_->clearError(errors, &q));
            mostQueued = std::max(mostQueued, q.outQueue);
        }
        const long ms = ElapsedMs(start);
        far.join();
        EXPECT_EQ(got, sent);
        EXPECT_EQ(mostQueued, 0u);  // what the FIFO holds is the line's
        EXPECT_LE(sim_->TakePeak(), c.fifo + 1);
        // Every byte but the FIFO's last ones has left on the line.
        const long lineMs = long((c.bytes - long(c.fifo)) * 10 * 1000L / long(c.baud));
        EXPECT_GE(ms, lineMs * 9 / 10);
        EXPECT_EQ(dev_->outputHeldBy(), nullptr);
    }

    // A block written at once waits the same way: at most a FIFO is left.
    Set(Make(115200, 8, Parity::None, StopBits::One), 5000, 100);
    std::string block(1000, 'b');
    std::thread far([&] { sim_->ReadFarEnd(block.size(), 20000); });
    EXPECT_EQ(dev_->write(reinterpret_cast<const uint8_t*>(block.data()), int(block.size())), int(block.size()));
    EXPECT_LE(sim_->Pending(), 57u);
    far.join();
}

// Every hold ends the write within its time-out, without the byte, naming
// the line; the byte goes once the line is free, and a hold that lifts in
// time lets it go at once.
TEST_F(SimLine, HeldOutputEndsTheWriteWithinItsTimeout)
{
    enum Hold { Cts, Dsr, XoffFarEnd, XoffByHand };
    const struct {
        const char* name;
        Hold hold;
        const char* line;
    } cases[] = {
        {"CTS off with RTS/CTS", Cts, "CTS"},
        {"DSR off with DTR/DSR", Dsr, "DSR"},
        {"Xoff from the far end", XoffFarEnd, "XOFF"},
        {"Xoff set by hand", XoffByHand, "XOFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
        s.ctsOutFlow = s.rtsHandshake = c.hold == Cts;
        s.dsrOutFlow = s.dtrHandshake = c.hold == Dsr;
        s.xonXoffOut = s.xonXoffIn = c.hold == XoffFarEnd;
        Set(s, 200);
        sim_->SetLines(c.hold != Cts, c.hold != Dsr);
        if (c.hold == XoffFarEnd)
            sim_->WriteFarEnd("\x13");
        if (c.hold == XoffByHand) {
            ASSERT_TRUE(dev_->escape(Escape::SetXoff));
        }
        const auto release = [&] {
            if (c.hold == XoffFarEnd)
                sim_->WriteFarEnd("\x11");
            else if (c.hold == XoffByHand)
                dev_->escape(Escape::SetXon);
            else
                sim_->SetLines(true, true);
        };
        // The far end's Xoff arrives through the driver: give it its time.
        uint32_t errors = 0;
        QueueStatus q;
        for (int i = 0; i < 1000 && !(q.ctsHold || q.dsrHold || q.xoffHold); ++i) {
            ASSERT_TRUE(dev_->clearError(errors, &q));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(q.ctsHold, c.hold == Cts);
        EXPECT_EQ(q.dsrHold, c.hold == Dsr);
        EXPECT_EQ(q.xoffHold, c.hold == XoffFarEnd || c.hold == XoffByHand);

        const uint8_t b = 'h';
        auto start = Clock::now();
        EXPECT_EQ(dev_->write(&b, 1), 0);
        const long ms = ElapsedMs(start);
        EXPECT_GE(ms, 190);
        EXPECT_LT(ms, 1500);
        ASSERT_NE(dev_->outputHeldBy(), nullptr);
        EXPECT_STREQ(dev_->outputHeldBy(), c.line);
        EXPECT_EQ(sim_->Pending(), 0u);  // the byte refused was not handed on
        EXPECT_EQ(sim_->ReadFarEnd(1, 100), "");

        // Lifted while the next write waits: it goes, and only it.
        std::thread lift([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release();
        });
        Set(s, 5000);
        start = Clock::now();
        EXPECT_EQ(dev_->write(&b, 1), 1);
        lift.join();
        EXPECT_LT(ElapsedMs(start), 4000);
        EXPECT_EQ(dev_->outputHeldBy(), nullptr);
        EXPECT_EQ(sim_->ReadFarEnd(1, 3000), "h");
        ASSERT_TRUE(dev_->clearError(errors, &q));
        EXPECT_FALSE(q.ctsHold || q.dsrHold || q.xoffHold);
    }

    // Without write time-outs the wait is still bounded (2 s).
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    s.dsrOutFlow = s.dtrHandshake = true;
    Set(s, 0);
    sim_->SetLines(true, false);
    const uint8_t b = 'z';
    const auto start = Clock::now();
    EXPECT_EQ(dev_->write(&b, 1), 0);
    EXPECT_GE(ElapsedMs(start), 1900);
    EXPECT_LT(ElapsedMs(start), 6000);
    EXPECT_STREQ(dev_->outputHeldBy(), "DSR");
}

// With Xon/Xoff on output the flow characters are the line's, not input:
// the reader never sees them, the last one received decides.
TEST_F(SimLine, FlowCharactersAreNotInput)
{
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    s.xonXoffOut = s.xonXoffIn = true;
    Set(s, 100);
    sim_->WriteFarEnd("a\x13"
                      "b\x11\x13"
                      "c");
    uint32_t errors = 0;
    QueueStatus q;
    for (int i = 0; i < 1000 && q.inQueue < 3; ++i) {
        ASSERT_TRUE(dev_->clearError(errors, &q));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(q.inQueue, 3u);
    EXPECT_TRUE(q.xoffHold);
    uint8_t buf[8] = {};
    ASSERT_EQ(dev_->read(buf, 8), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    sim_->WriteFarEnd("\x11");
    for (int i = 0; i < 1000 && q.xoffHold; ++i) {
        ASSERT_TRUE(dev_->clearError(errors, &q));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(q.inQueue, 0u);  // an Xon alone is no input
    LineSettings back;
    ASSERT_TRUE(dev_->getState(back));
    EXPECT_TRUE(back.xonXoffOut);

    // Without Xon/Xoff on output they are bytes like any other.
    Set(Make(9600, 8, Parity::None, StopBits::One), 100);
    sim_->WriteFarEnd("\x13\x11");
    for (int i = 0; i < 1000 && q.inQueue < 2; ++i) {
        ASSERT_TRUE(dev_->clearError(errors, &q));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(q.inQueue, 2u);
    EXPECT_FALSE(q.xoffHold);
}

TEST_F(SimLine, ModemLinesAndHangUp)
{
    Set(Make(9600, 8, Parity::None, StopBits::One), 100);
    const struct {
        bool cts, dsr, ri, dcd;
        uint32_t bits;
    } cases[] = {
        {false, false, false, false, 0},
        {true, false, false, false, MsCtsOn},
        {false, true, true, false, MsDsrOn | MsRingOn},
        {true, true, true, true, MsCtsOn | MsDsrOn | MsRingOn | MsRlsdOn},
    };
    for (const auto& c : cases) {
        sim_->SetLines(c.cts, c.dsr, c.ri, c.dcd);
        uint32_t bits = 0;
        ASSERT_TRUE(dev_->modemStatus(bits));
        EXPECT_EQ(bits, c.bits);
    }
    // Output still waiting in the driver is dropped by a purge.
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    s.ctsOutFlow = s.rtsHandshake = true;
    sim_->SetLines(true, true);
    Set(s, 100);
    const std::string burst(100, 'p');
    sim_->SetLines(false, true);  // the line stops with bytes in the driver
    ASSERT_EQ(sim_->write(dev_->pollFd(), reinterpret_cast<const uint8_t*>(burst.data()), burst.size()), 100);
    uint32_t errors = 0;
    QueueStatus q;
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.outQueue, 100u - 16u);  // beyond the FIFO
    EXPECT_TRUE(q.ctsHold);
    ASSERT_TRUE(dev_->purge(PurgeTxAbort | PurgeTxClear));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_EQ(q.outQueue, 0u);

    // Unplugged: every call fails and the device is gone.
    sim_->HangUp();
    uint8_t b = 1;
    uint32_t bits = 0;
    EXPECT_EQ(dev_->write(&b, 1), -1);
    EXPECT_TRUE(dev_->gone());
    EXPECT_FALSE(dev_->clearError(errors, &q));
    EXPECT_FALSE(dev_->modemStatus(bits));
}

// A hold that begins while a sender writes byte after byte as fast as the
// device lets it: what the driver held at that moment and what it was
// handed on after come to no more than its FIFO (and the byte handed as the
// line dropped), every byte handed counts as written, and the refused byte
// is not handed on. A hold that begins while nothing is written is seen by
// the next byte, however recently the line was looked at.
TEST_F(SimLine, AHoldInTheMiddleOfAStreamStopsItWithinTheFifo)
{
    const struct {
        const char* name;
        uint32_t baud;
        int line;  // TIOCM_CTS with RTS/CTS, TIOCM_DSR with DTR/DSR
        size_t fifo;
    } cases[] = {
        {"CTS at 9600", 9600, TIOCM_CTS, 16},
        {"CTS at 115200", 115200, TIOCM_CTS, 57},
        {"DSR at 115200", 115200, TIOCM_DSR, 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineSettings s = Make(c.baud, 8, Parity::None, StopBits::One);
        s.ctsOutFlow = s.rtsHandshake = c.line == TIOCM_CTS;
        s.dsrOutFlow = s.dtrHandshake = c.line == TIOCM_DSR;
        sim_->SetLines(true, true);
        Set(s, 200, 100);
        const size_t before = sim_->Handed();
        sim_->DropLineAt(300, c.line);
        std::string sent;
        int result = 1;
        for (int i = 0; i < 2000 && result == 1; ++i) {
            const uint8_t b = uint8_t('0' + i % 64);
            result = dev_->write(&b, 1);
            if (result == 1)
                sent += char(b);
        }
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(dev_->outputHeldBy(), c.line == TIOCM_CTS ? "CTS" : "DSR");
        ASSERT_TRUE(sim_->Dropped());
        EXPECT_EQ(sim_->Handed() - before, sent.size());
        EXPECT_LE(sim_->DropPending() + sim_->HandedSinceDrop(), c.fifo + 1);
        sim_->SetLines(true, true);
        EXPECT_EQ(sim_->ReadFarEnd(sent.size(), 5000), sent);
    }

    // The line drops between two bytes, a few milliseconds apart.
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    s.dsrOutFlow = s.dtrHandshake = true;
    Set(s, 100, 100);
    const uint8_t b = 'q';
    ASSERT_EQ(dev_->write(&b, 1), 1);
    sim_->SetLines(true, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const size_t handed = sim_->Handed();
    EXPECT_EQ(dev_->write(&b, 1), 0);
    EXPECT_STREQ(dev_->outputHeldBy(), "DSR");
    EXPECT_EQ(sim_->Handed(), handed);
    uint32_t errors = 0;
    QueueStatus q;
    ASSERT_TRUE(dev_->clearOutputError(errors, q));
    EXPECT_TRUE(q.dsrHold);
    sim_->SetLines(true, true);
    ASSERT_TRUE(dev_->clearOutputError(errors, q));
    EXPECT_FALSE(q.dsrHold);
    EXPECT_EQ(sim_->ReadFarEnd(1, 2000), "q");
}

// A device whose read of the modem lines says it has none is not asked
// again until it is opened anew: the lines read off, a handshake on them
// holds the output, the note is said once an open; the errors of a device
// that went away still tell it.
TEST_F(SimLine, ADeviceWithoutModemLinesIsAskedOnceAnOpen)
{
    sim_->SetNoModemLines(true);
    LineSettings s = Make(9600, 8, Parity::None, StopBits::One);
    s.ctsOutFlow = s.rtsHandshake = true;
    const std::string note = sim_->Path() + ": the device has no modem lines; CTS, DSR, RING and RLSD count as off\n";
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        if (open > 0) {
            ASSERT_TRUE(dev_->close());
            ASSERT_TRUE(dev_->open(sim_->Path()));
        }
        Set(s, 100);
        testing::internal::CaptureStderr();
        const int reads = sim_->ModemReads();
        uint32_t bits = 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(dev_->modemStatus(bits));
            EXPECT_EQ(bits, 0u);
        }
        EXPECT_FALSE(dev_->hasModemLines());
        uint32_t errors = 0;
        QueueStatus q;
        ASSERT_TRUE(dev_->clearError(errors, &q));
        EXPECT_TRUE(q.ctsHold);
        const uint8_t b = 'x';
        EXPECT_EQ(dev_->write(&b, 1), 0);
        EXPECT_STREQ(dev_->outputHeldBy(), "CTS");
        EXPECT_EQ(sim_->ModemReads(), reads + 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_invocation_short_name) + ": " + note);
    }

    // With lines again (another adapter on the same path): asked each time.
    sim_->SetNoModemLines(false);
    ASSERT_TRUE(dev_->close());
    ASSERT_TRUE(dev_->open(sim_->Path()));
    Set(Make(9600, 8, Parity::None, StopBits::One), 100);
    sim_->SetLines(true, false, true, false);
    const int reads = sim_->ModemReads();
    uint32_t bits = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dev_->modemStatus(bits));
        EXPECT_EQ(bits, MsCtsOn | MsRingOn);
    }
    EXPECT_TRUE(dev_->hasModemLines());
    EXPECT_EQ(sim_->ModemReads(), reads + 3);

    // Gone without lines: the modem status fails once a call found it gone.
    sim_->SetNoModemLines(true);
    ASSERT_TRUE(dev_->close());
    ASSERT_TRUE(dev_->open(sim_->Path()));
    Set(Make(9600, 8, Parity::None, StopBits::One), 100);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(dev_->modemStatus(bits));
    testing::internal::GetCapturedStderr();
    sim_->HangUp();
    uint32_t errors = 0, inQueue = 0;
    QueueStatus q;
    EXPECT_FALSE(dev_->clearError(errors, &q));
    EXPECT_TRUE(dev_->gone());
    EXPECT_FALSE(dev_->modemStatus(bits));
    EXPECT_FALSE(dev_->clearInputError(errors, inQueue));
}

// A pseudo-terminal has no modem lines and no wire: the lines read off and
// say so once, and its frame (always 8 data bits, no parity bit) is not
// taken for a setting it silently kept.
TEST_F(SerialPty, WhatAPseudoTerminalCannotHoldIsSaidOnce)
{
    testing::internal::CaptureStderr();
    uint32_t bits = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dev_->modemStatus(bits));
        EXPECT_EQ(bits, 0u);
    }
    ASSERT_TRUE(dev_->setState(Make(9600, 7, Parity::Even, StopBits::Two)));
    ASSERT_TRUE(dev_->setState(Make(2400, 5, Parity::Odd, StopBits::OneHalf)));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string note = slave_ + ": the device has no modem lines; CTS, DSR, RING and RLSD count as off\n";
    EXPECT_NE(said.find(note), std::string::npos) << said;
    EXPECT_EQ(said.find(note), said.rfind(note)) << said;
    EXPECT_EQ(said.find("keeps"), std::string::npos) << said;
}

// Another program on the machine: a child process that holds the device
// the way it is told, then waits until it is killed.
class OtherProgram {
public:
    enum How { Idle, Flock, OpenWithoutLock };
    OtherProgram(How how, const std::string& path)
    {
        int p[2];
        if (::pipe(p) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(p[0]);
            if (how != Idle) {
                int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0 || (how == Flock && flock(fd, LOCK_EX | LOCK_NB) != 0))
                    _exit(1);
            }
            char c = 'r';
            if (::write(p[1], &c, 1) != 1)
                _exit(1);
            for (;;)
                ::pause();
        }
        ::close(p[1]);
        char c = 0;
        ready_ = pid_ > 0 && ::read(p[0], &c, 1) == 1;
        ::close(p[0]);
    }
    ~OtherProgram() { End(); }
    void End()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

class LockedPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenPty(master_, slave_));
        SetSerialLockDir(lockDir_);
        lockFile_ = lockDir_ + "/LCK.." + LockDeviceName(slave_);
    }
    void TearDown() override
    {
        SetSerialLockDir("");
        ::close(master_);
    }
    void WriteLock(const std::string& bytes)
    {
        int fd = ::open(lockFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }
    std::string ReadLock() const
    {
        std::string text;
        int fd = ::open(lockFile_.c_str(), O_RDONLY);
        if (fd < 0)
            return "(none)";
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }
    static std::string Ascii(long pid)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%10ld\n", pid);
        return text;
    }

    int master_ = -1;
    lutest::TempDir locks_ {"lu_locks"};
    std::string slave_, lockDir_ = locks_.Path(), lockFile_;
};

TEST_F(LockedPty, LockFileIsMadeWhileOpenAndNamesThisProcess)
{
    EXPECT_EQ(LockDeviceName(slave_), "pts_" + slave_.substr(slave_.rfind('/') + 1));
    auto dev = CreateSerialDevice();
    ASSERT_TRUE(dev->open(slave_));
    EXPECT_EQ(ReadLock(), Ascii(::getpid()));
    struct stat st { };
    ASSERT_EQ(::stat(lockFile_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A second opener in this program (the port probe) is refused by the lock.
    auto probe = CreateSerialDevice();
    EXPECT_FALSE(probe->open(slave_));
    EXPECT_EQ(probe->failureText(), "held by process " + std::to_string(::getpid()) + " (lock file " + lockFile_ + ")");
    EXPECT_EQ(ReadLock(), Ascii(::getpid()));  // the refused opener leaves it alone

    EXPECT_TRUE(dev->close());
    EXPECT_EQ(ReadLock(), "(none)");
    ASSERT_TRUE(probe->open(slave_));
    probe->close();

    // A symbolic link to the device (as /dev/serial/by-id/...) takes the
    // device's own lock.
    const std::string link = lockDir_ + "/by-id-link";
    ASSERT_EQ(::symlink(slave_.c_str(), link.c_str()), 0);
    ASSERT_TRUE(dev->open(link));
    EXPECT_EQ(ReadLock(), Ascii(::getpid()));
    EXPECT_FALSE(probe->open(slave_));
    dev->close();
    ::unlink(link.c_str());

    // Where no lock file can be made the device is used without one.
    SetSerialLockDir(lockDir_ + "/missing");
    ASSERT_TRUE(dev->open(slave_));
    dev->close();
}

TEST_F(LockedPty, HoldersOfTheDevice)
{
    enum Kind { LiveAscii, LiveBinary, Stale, StaleOfThisProcess, Garbage, ByFlock, WithoutLock };
    const struct {
        const char* name;
        Kind kind;
        bool refused;
    } cases[] = {
        {"lock file of a live process", LiveAscii, true},
        {"binary lock file of a live process", LiveBinary, true},
        {"lock file of a process that ended", Stale, false},
        {"lock file naming this process, made by none of its devices", StaleOfThisProcess, false},
        {"lock file without a PID", Garbage, false},
        {"flock by another process", ByFlock, true},
        // Linux has no sharing mode: a program that opens the device without
        // any lock cannot be seen, and both get the device.
        {"opened by another process without a lock", WithoutLock, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OtherProgram other(c.kind == ByFlock           ? OtherProgram::Flock
                               : c.kind == WithoutLock ? OtherProgram::OpenWithoutLock
                                                       : OtherProgram::Idle,
                           slave_);
        ASSERT_TRUE(other.Ready());
        const long pid = other.Pid();
        switch (c.kind) {
        case LiveAscii: WriteLock(Ascii(pid)); break;
        case LiveBinary: {
            const int32_t bin = int32_t(pid);
            WriteLock(std::string(reinterpret_cast<const char*>(&bin), 4));
            break;
        }
        case Stale:
            other.End();
            WriteLock(Ascii(pid));
            break;
        case StaleOfThisProcess: WriteLock(Ascii(::getpid())); break;
        case Garbage: WriteLock("\n"); break;
        default: break;
        }
        const std::string before = ReadLock();

        auto dev = CreateSerialDevice();
        EXPECT_EQ(dev->open(slave_), !c.refused);
        if (c.refused) {
            const std::string how = c.kind == ByFlock ? "flock" : "lock file " + lockFile_;
            EXPECT_EQ(dev->failureText(), "held by process " + std::to_string(pid) + " (" + how + ")");
        } else {
            EXPECT_EQ(ReadLock(), Ascii(::getpid()));  // a stale one is replaced by ours
            dev->close();
        }
        // Another's live lock stays as it was; ours is gone again.
        const bool theirs = c.kind == LiveAscii || c.kind == LiveBinary;
        EXPECT_EQ(ReadLock(), theirs ? before : std::string("(none)"));
        ::unlink(lockFile_.c_str());
    }
}

TEST(SerialDevice, ClosedOrMissingDeviceFails)
{
    auto dev = CreateSerialDevice();
    EXPECT_FALSE(dev->open("/dev/nonexistent-serial-port"));
    EXPECT_FALSE(dev->open("/dev/null"));  // not a terminal
    EXPECT_FALSE(dev->isOpen());
    EXPECT_EQ(dev->pollFd(), -1);
    uint8_t b = 0;
    uint32_t bits = 0;
    QueueStatus q;
    LineSettings s;
    EXPECT_EQ(dev->read(&b, 1), -1);
    EXPECT_EQ(dev->write(&b, 1), -1);
    EXPECT_FALSE(dev->clearError(bits, &q));
    EXPECT_FALSE(dev->modemStatus(bits));
    EXPECT_FALSE(dev->setState(s));
    EXPECT_FALSE(dev->purge(PurgeRxClear));
    EXPECT_FALSE(dev->close());
}

TEST(SerialDevice, FactorySeam)
{
    SetSerialDeviceFactory([] { return std::make_unique<FakeSerialDevice>(std::make_shared<FakeSerialState>()); });
    EXPECT_NE(dynamic_cast<FakeSerialDevice*>(CreateSerialDevice().get()), nullptr);
    SetSerialDeviceFactory({});
    EXPECT_EQ(CreateSerialDevice()->pollFd(), -1);
}

}  // namespace
