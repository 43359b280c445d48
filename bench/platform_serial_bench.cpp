// Byte round trip through the serial device over a pseudo-terminal pair:
// one byte written by the device, read on the master, written back, read by
// the device. Prints the median and the 99th percentile in microseconds.
#include "platform/serial_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0)
        return 1;
    auto dev = plat::CreateSerialDevice();
    plat::LineSettings s;
    s.baud = 115200;
    if (!dev->open(name) || !dev->setState(s)) {
        std::fprintf(stderr, "cannot open %s\n", name);
        return 1;
    }
    plat::Timeouts t;
    t.readInterval = 0xFFFFFFFF;
    dev->setTimeouts(t);
    dev->setupQueues(1000, 1000);

    std::vector<double> us;
    us.reserve(size_t(rounds));
    for (int i = 0; i < rounds + 100; ++i) {
        uint8_t out = uint8_t(i), back = 0, echo = 0;
        auto start = std::chrono::steady_clock::now();
        if (dev->write(&out, 1) != 1)
            return 1;
        if (::read(master, &echo, 1) != 1)  // blocking master
            return 1;
        if (::write(master, &echo, 1) != 1)
            return 1;
        // As the port classes do: wait for input, then read the one byte.
        pollfd p {dev->pollFd(), POLLIN, 0};
        while (::poll(&p, 1, 1000) == 0) { }
        if (dev->read(&back, 1) != 1 || back != out)
            return 1;
        auto end = std::chrono::steady_clock::now();
        if (i >= 100)  // warm-up rounds not counted
            us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    std::printf("serial byte round trip over a pty, %d rounds: median %.1f us, p99 %.1f us, max %.1f us\n", rounds,
                at(0.5), at(0.99), us.back());
    dev->close();
    ::close(master);
    return 0;
}
