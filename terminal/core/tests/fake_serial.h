// A scriptable serial device for the port tests: every call is answered
// from a shared state the test sets and reads back after the port has
// taken the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_device.h"

// Shared between the test and the device through a shared_ptr, so the test can keep its own
// pointer and read what was recorded after the port has taken ownership of the device. Each fail
// flag makes the matching call return false.
struct FakeSerialState {
    // Answers.
    bool failOpen = false, failSave = false, failSetState = false, failSetup = false;
    bool failRestore = false, failClose = false, failModem = false, failEscape = false;
    bool failTransmit = false;
    // For example, 2 lets two writes through while counting down to 0; from the third write on,
    // every write returns -1 because the count stays at 0.
    int failWriteAfter = -1;        // writes that succeed before one fails; -1 never
    uint32_t errors = 0;            // reported (and cleared) by the next clearError
    plat::QueueStatus status;       // returned by clearError
    // Counts down only on clearError calls that pass a status pointer. The call that reaches zero
    // still reports the hold, since the status is copied first. With 2, calls one and two report
    // the hold and call three does not.
    int holdPolls = 0;              // clearError calls that still report the hold set
    uint32_t modemBits = 0;
    // The read method takes bytes from the front, so later reads get the rest in order.
    std::vector<uint8_t> input;     // bytes the port reads

    // Record.
    int opens = 0, closes = 0, setStates = 0, clearErrors = 0;
    // Mirrors m_Open so the test can see the open state without access to the device.
    bool isOpen = false;
    std::string path;
    plat::LineSettings applied;
    plat::Timeouts timeouts;
    uint32_t rxSize = 0, txSize = 0;
    std::vector<plat::Escape> escapes;
    std::vector<unsigned> purges;
    std::vector<uint8_t> written;
    std::vector<uint8_t> transmitted;
};

class FakeSerialDevice : public plat::SerialDevice {
public:
    explicit FakeSerialDevice(std::shared_ptr<FakeSerialState> s) : m_S(std::move(s)) {}
    bool open(const std::string& path) override
    {
        ++m_S->opens;
        m_S->path = path;
        // A failed open is still counted and records its path, but leaves both open flags false.
        if (m_S->failOpen)
            return false;
        m_Open = m_S->isOpen = true;
        return true;
    }
    bool isOpen() const override { return m_Open; }
    bool close() override
    {
        // Clears the open state even when failClose makes the call report failure.
        ++m_S->closes;
        m_Open = m_S->isOpen = false;
        return !m_S->failClose;
    }
    bool saveState() override { return !m_S->failSave; }
    bool restoreState() override { return !m_S->failRestore; }
    // Returns the last settings a successful setState stored, or default ones before any.
    bool getState(plat::LineSettings& out) override { out = m_S->applied; return true; }
    bool setState(const plat::LineSettings& s) override
    {
        ++m_S->setStates;
        // A failing setState is counted but leaves the applied settings unchanged.
        if (m_S->failSetState)
            return false;
        m_S->applied = s;
        return true;
    }
    bool setupQueues(uint32_t rx, uint32_t tx) override
    {
        // The sizes are recorded even when failSetup makes the call fail.
        m_S->rxSize = rx;
        m_S->txSize = tx;
        return !m_S->failSetup;
    }
    bool getTimeouts(plat::Timeouts& out) override { out = {}; return true; }
    bool setTimeouts(const plat::Timeouts& t) override { m_S->timeouts = t; return true; }
    bool purge(unsigned flags) override { m_S->purges.push_back(flags); return true; }
    bool clearError(uint32_t& errors, plat::QueueStatus* status) override
    {
        ++m_S->clearErrors;
        errors = m_S->errors;
        m_S->errors = 0;
        if (status) {
            *status = m_S->status;
            // The queue length always comes from the unread input, whatever status.inQueue the
            // test set.
            status->inQueue = static_cast<uint32_t>(m_S->input.size());
            if (m_S->holdPolls > 0 && --m_S->holdPolls == 0)
                m_S->status.ctsHold = m_S->status.dsrHold = m_S->status.xoffHold = false;
        }
        return true;
    }
    // The escape is recorded whether or not failEscape makes the call fail.
    bool escape(plat::Escape e) override { m_S->escapes.push_back(e); return !m_S->failEscape; }
    bool modemStatus(uint32_t& bits) override { bits = m_S->modemBits; return !m_S->failModem; }
    bool transmitChar(uint8_t c) override
    {
        if (m_S->failTransmit)
            return false;
        m_S->transmitted.push_back(c);
        return true;
    }
    int read(uint8_t* buf, int n) override
    {
        int k = 0;
        while (k < n && !m_S->input.empty()) {
            buf[k++] = m_S->input.front();
            m_S->input.erase(m_S->input.begin());
        }
        return k;
    }
    int write(const uint8_t* buf, int n) override
    {
        if (m_S->failWriteAfter == 0)
            return -1;
        if (m_S->failWriteAfter > 0)
            --m_S->failWriteAfter;
        // Every successful write takes the whole buffer; a partial count is never returned.
        m_S->written.insert(m_S->written.end(), buf, buf + n);
        return n;
    }
    bool flush() override { return true; }
    // -1: there is no descriptor to poll.
    int pollFd() const override { return -1; }

private:
    std::shared_ptr<FakeSerialState> m_S;
    bool m_Open = false;
};
