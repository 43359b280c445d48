// The one in-memory serial device of the tests: every call is answered from
// a state the test sets and reads back (what was written, sent, purged,
// configured), and any step can be made to fail.
//
// Each device works on a FakeSerialState it shares with the test. Tests of
// a port that keeps one device use the global one: FakeSerialScope installs
// a device factory whose devices all share Fake(); tests that look at every
// device opened make their own states (plat::SetSerialDeviceFactory with
// FakeSerialDevice(state)).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_device.h"

struct FakeSerialState {
    // Answers.
    bool failOpen = false, failSave = false, failGetState = false, failSetState = false, failSetup = false;
    bool failRestore = false, failClose = false, failModem = false, failEscape = false;
    bool failTransmit = false;
    int failWriteAfter = -1;   // writes that succeed before one fails; -1 never
    uint32_t errors = 0;       // reported (and cleared) by the next clearError
    plat::QueueStatus status;  // returned by clearError (inQueue: the input's size)
    int holdPolls = 0;         // clearError calls that still report the hold set
    uint32_t modemBits = 0;
    std::deque<uint8_t> input;  // bytes the port reads; a receive purge empties it

    // Record.
    int opens = 0, closes = 0, setStates = 0, clearErrors = 0;
    int openCount = 0;  // devices of this state open right now
    bool isOpen = false;
    std::string path;                 // the last path opened
    std::vector<std::string> opened;  // paths opened, in order
    plat::LineSettings applied;
    plat::Timeouts timeouts;
    uint32_t rxSize = 0, txSize = 0;
    std::vector<plat::Escape> escapes;
    std::vector<unsigned> purges;
    std::vector<uint8_t> written;
    std::vector<uint8_t> transmitted;
};

class FakeSerialDevice final : public plat::SerialDevice {
public:
    explicit FakeSerialDevice(std::shared_ptr<FakeSerialState> s) : m_S(std::move(s)) { }
    ~FakeSerialDevice() override
    {
        if (m_Open)
            close();
    }
    bool open(const std::string& path) override
    {
        ++m_S->opens;
        m_S->path = path;
        if (m_S->failOpen || m_Open)
            return false;
        m_Open = m_S->isOpen = true;
        ++m_S->openCount;
        m_S->opened.push_back(path);
        return true;
    }
    bool isOpen() const override { return m_Open; }
    bool close() override
    {
        ++m_S->closes;
        const bool was = m_Open;
        if (was)
            --m_S->openCount;
        m_Open = m_S->isOpen = false;
        return was && !m_S->failClose;
    }
    bool saveState() override { return m_Open && !m_S->failSave; }
    bool restoreState() override { return m_Open && !m_S->failRestore; }
    bool getState(plat::LineSettings& out) override
    {
        out = m_S->applied;
        return m_Open && !m_S->failGetState;
    }
    bool setState(const plat::LineSettings& s) override
    {
        ++m_S->setStates;
        if (!m_Open || m_S->failSetState)
            return false;
        m_S->applied = s;
        return true;
    }
    bool setupQueues(uint32_t rx, uint32_t tx) override
    {
        m_S->rxSize = rx;
        m_S->txSize = tx;
        return m_Open && !m_S->failSetup;
    }
    bool getTimeouts(plat::Timeouts& out) override
    {
        out = {};
        return m_Open;
    }
    bool setTimeouts(const plat::Timeouts& t) override
    {
        m_S->timeouts = t;
        return m_Open;
    }
    bool purge(unsigned flags) override
    {
        if (!m_Open)
            return false;
        m_S->purges.push_back(flags);
        if (flags & plat::PurgeRxClear)
            m_S->input.clear();
        return true;
    }
    bool clearError(uint32_t& errors, plat::QueueStatus* status) override
    {
        ++m_S->clearErrors;
        errors = m_S->errors;
        m_S->errors = 0;
        if (!m_Open)
            return false;
        if (status) {
            *status = m_S->status;
            status->inQueue = static_cast<uint32_t>(m_S->input.size());
            if (m_S->holdPolls > 0 && --m_S->holdPolls == 0)
                m_S->status.ctsHold = m_S->status.dsrHold = m_S->status.xoffHold = false;
        }
        return true;
    }
    bool escape(plat::Escape e) override
    {
        m_S->escapes.push_back(e);
        return m_Open && !m_S->failEscape;
    }
    bool modemStatus(uint32_t& bits) override
    {
        bits = m_S->modemBits;
        return m_Open && !m_S->failModem;
    }
    bool transmitChar(uint8_t c) override
    {
        if (!m_Open || m_S->failTransmit)
            return false;
        m_S->transmitted.push_back(c);
        return true;
    }
    int read(uint8_t* buf, int n) override
    {
        int k = 0;
        while (k < n && !m_S->input.empty()) {
            buf[k++] = m_S->input.front();
            m_S->input.pop_front();
        }
        return k;
    }
    int write(const uint8_t* buf, int n) override
    {
        if (!m_Open || m_S->failWriteAfter == 0)
            return -1;
        if (m_S->failWriteAfter > 0)
            --m_S->failWriteAfter;
        m_S->written.insert(m_S->written.end(), buf, buf + n);
        return n;
    }
    bool flush() override { return m_Open; }
    int pollFd() const override { return -1; }

private:
    std::shared_ptr<FakeSerialState> m_S;
    bool m_Open = false;
};

// The shared state of FakeSerialScope's devices.
inline std::shared_ptr<FakeSerialState>& FakeShared()
{
    static std::shared_ptr<FakeSerialState> s = std::make_shared<FakeSerialState>();
    return s;
}
inline FakeSerialState& Fake() { return *FakeShared(); }

// Installs the fake for the life of the object, with a fresh Fake().
struct FakeSerialScope {
    FakeSerialScope()
    {
        FakeShared() = std::make_shared<FakeSerialState>();
        plat::SetSerialDeviceFactory([] { return std::make_unique<FakeSerialDevice>(FakeShared()); });
    }
    ~FakeSerialScope() { plat::SetSerialDeviceFactory({}); }
};
