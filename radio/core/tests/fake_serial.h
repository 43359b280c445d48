// A serial device in memory for the port, frame and receiver tests: records
// what is written, serves queued input, and fails on request.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_device.h"

// Every FakeSerialDevice shares this one state through Fake(), so a test can queue input, set
// failures and read back writes without holding the device.
struct FakeSerialState {
    std::vector<uint8_t> written;
    std::deque<uint8_t> input;
    std::vector<std::string> opened;   // paths opened, in order
    // Open raises this count and close lowers it. The destructor closes the device, so a destroyed
    // device is not left counted.
    int openCount = 0;                 // devices open right now
    // Each flag makes its matching device call return false while the device is open.
    bool failOpen = false, failGetState = false, failSetState = false, failSetup = false;
    bool failRestore = false;
    uint32_t outQueue = 0;             // reported output-queue count
    uint32_t modemBits = 0;
    plat::LineSettings applied{};
    int purges = 0;
};

// A function-local static gives one state for the whole process. FakeSerialScope resets it.
inline FakeSerialState& Fake() {
    static FakeSerialState s;
    return s;
}

class FakeSerialDevice final : public plat::SerialDevice {
public:
    ~FakeSerialDevice() override { close(); }
    bool open(const std::string& path) override {
        // A second open on the same device fails and records neither a path nor a count.
        if (Fake().failOpen || open_) return false;
        open_ = true;
        ++Fake().openCount;
        Fake().opened.push_back(path);
        return true;
    }
    bool isOpen() const override { return open_; }
    bool close() override {
        if (!open_) return false;
        open_ = false;
        --Fake().openCount;
        return true;
    }
    bool saveState() override { return open_; }
    bool restoreState() override { return open_ && !Fake().failRestore; }
    bool getState(plat::LineSettings& out) override {
        // The applied settings are copied out even when the call reports failure.
        out = Fake().applied;
        return open_ && !Fake().failGetState;
    }
    bool setState(const plat::LineSettings& s) override {
        if (!open_ || Fake().failSetState) return false;
        Fake().applied = s;
        return true;
    }
    bool setupQueues(uint32_t, uint32_t) override { return open_ && !Fake().failSetup; }
    bool getTimeouts(plat::Timeouts& out) override { out = {}; return open_; }
    bool setTimeouts(const plat::Timeouts&) override { return open_; }
    bool purge(unsigned flags) override {
        if (!open_) return false;
        // Every purge on an open device is counted, but queued input is dropped only when
        // PurgeRxClear is set.
        ++Fake().purges;
        if (flags & plat::PurgeRxClear) Fake().input.clear();
        return true;
    }
    bool clearError(uint32_t& errors, plat::QueueStatus* st) override {
        // The error bits are zeroed before the open check, so a closed device still reports none.
        errors = 0;
        if (!open_) return false;
        if (st) {
            st->inQueue = static_cast<uint32_t>(Fake().input.size());
            st->outQueue = Fake().outQueue;
        }
        return true;
    }
    bool escape(plat::Escape) override { return open_; }
    bool modemStatus(uint32_t& bits) override {
        bits = Fake().modemBits;
        return open_;
    }
    // The byte is recorded even on a closed device; only the result shows whether it was open.
    bool transmitChar(uint8_t c) override { Fake().written.push_back(c); return open_; }
    int read(uint8_t* buf, int n) override {
        // Reading does not check whether the device is open. It serves up to n queued bytes in
        // order and returns how many it gave, 0 when the queue is empty.
        int k = 0;
        while (k < n && !Fake().input.empty()) {
            buf[k++] = Fake().input.front();
            Fake().input.pop_front();
        }
        return k;
    }
    int write(const uint8_t* buf, int n) override {
        if (!open_) return -1;
        Fake().written.insert(Fake().written.end(), buf, buf + n);
        return n;
    }
    bool flush() override { return open_; }
    int pollFd() const override { return -1; }

private:
    bool open_ = false;
};

// Installs the fake for the life of the object and resets its state.
struct FakeSerialScope {
    FakeSerialScope() {
        // The state is reset before the factory is installed, so each scope starts with no input,
        // no writes and no failures.
        Fake() = FakeSerialState{};
        plat::SetSerialDeviceFactory([] { return std::make_unique<FakeSerialDevice>(); });
    }
    ~FakeSerialScope() { plat::SetSerialDeviceFactory({}); }
};
