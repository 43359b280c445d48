// The serial device over a pseudo-terminal pair: the device opens the slave,
// the test plays the far end on the master.
//
// A pseudo-terminal keeps the baud rate, CSTOPB, PARODD, CMSPAR, CRTSCTS and
// the input flags, but always reports CS8 and clears PARENB, so data bits and
// "parity on" cannot be read back here; it has no modem lines and no break.
#include "platform/serial_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace plat;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class SerialPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        char name[128];
        ASSERT_EQ(ptsname_r(master_, name, sizeof name), 0);
        slave_ = name;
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
        termios t{};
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
            pollfd p{master_, POLLIN, 0};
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
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.s.xonXoffOut);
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
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t>{0x7E});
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
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t>{'A'});

    // An Xoff set by hand ends with the device: the next opener can send.
    ASSERT_TRUE(dev_->escape(Escape::SetXoff));
    ASSERT_TRUE(dev_->close());
    ASSERT_TRUE(dev_->open(slave_));
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->setTimeouts(t));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(dev_->write(&byte, 1), 1);
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t>{'A'});
    // Nor does it outlive a new configuration that reports it gone.
    ASSERT_TRUE(dev_->escape(Escape::SetXoff));
    ASSERT_TRUE(dev_->setState(s));
    ASSERT_TRUE(dev_->clearError(errors, &q));
    EXPECT_FALSE(q.xoffHold);
    EXPECT_EQ(dev_->write(&byte, 1), 1);
    EXPECT_EQ(MasterRead(1), std::vector<uint8_t>{'A'});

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
    for (Escape e : {Escape::SetDtr, Escape::ClrDtr, Escape::SetRts, Escape::ClrRts,
                     Escape::SetBreak, Escape::ClrBreak}) {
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

class FakeDevice : public SerialDevice {
public:
    bool open(const std::string&) override { return true; }
    bool isOpen() const override { return true; }
    bool close() override { return true; }
    bool saveState() override { return true; }
    bool restoreState() override { return true; }
    bool getState(LineSettings&) override { return true; }
    bool setState(const LineSettings&) override { return true; }
    bool setupQueues(uint32_t, uint32_t) override { return true; }
    bool getTimeouts(Timeouts&) override { return true; }
    bool setTimeouts(const Timeouts&) override { return true; }
    bool purge(unsigned) override { return true; }
    bool clearError(uint32_t&, QueueStatus*) override { return true; }
    bool escape(Escape) override { return true; }
    bool modemStatus(uint32_t&) override { return true; }
    bool transmitChar(uint8_t) override { return true; }
    int read(uint8_t*, int) override { return 0; }
    int write(const uint8_t*, int n) override { return n; }
    bool flush() override { return true; }
    int pollFd() const override { return 99; }
};

TEST(SerialDevice, FactorySeam)
{
    SetSerialDeviceFactory([] { return std::make_unique<FakeDevice>(); });
    EXPECT_EQ(CreateSerialDevice()->pollFd(), 99);
    SetSerialDeviceFactory({});
    EXPECT_EQ(CreateSerialDevice()->pollFd(), -1);
}

}  // namespace
