#include "icom_port.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "common/com_ports.h"
#include "common/msg.h"
#include "common/strings.h"
#include "platform/clock.h"
#include "platform/port_map.h"

CIcomComPort IcomPort;

static std::function<void()>& ReleaseHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetIcomPortReleaseHook(std::function<void()> hook) { ReleaseHook() = std::move(hook); }

static void NotifyRelease()
{
    if (ReleaseHook())
        ReleaseHook()();
}

// A device that went away (hang-up, unplugged) is let go at once, with one
// line on stderr; the caller then shows its box. From then on the port is
// not held, and every operation does nothing, as after a failed open.
static bool LetGoIfGone(std::unique_ptr<plat::SerialDevice>& dev, const char* name, int port)
{
    if (!dev || !dev->gone())
        return false;
    plat::PrintPortNote(name, plat::ComDevicePath(port + 1), dev->failureText());
    NotifyRelease();
    dev->close();
    dev.reset();
    return true;
}

CIcomComPort::~CIcomComPort()
{
    if (m_hCom) {
        ClrRXBuf();
        ClrTXBuf();
        Close();
    }
}

void CIcomComPort::ComError(const char* text)
{
    StrCopy(m_ErrText, text);
    // No box once the application object is gone (exit routine).
    if (QCoreApplication::instance() == nullptr)
        return;
    MsgBox("COM-ERROR", PortBoxText(text).c_str(), BOX_ERROR);
}

int CIcomComPort::Open(int port, int baud, int data, int stop, int parity, int handshake, int inQueue, int outQueue)
{
    m_Port = port;
    m_Baud = baud;
    m_Data = data;
    m_Stop = stop;
    m_Parity = parity;
    m_Handshake = handshake;
    m_RxQueue = inQueue;
    m_TxQueue = outQueue;
    m_WriteRefused = false;
    std::snprintf(m_DevName, sizeof m_DevName, "COM%lld", static_cast<long long>(port) + 1);

    // A port still held (its restore failed at an earlier close) is let go
    // first, so that no device stays open behind our back.
    if (m_hCom) {
        NotifyRelease();
        m_hCom->close();
        m_hCom.reset();
    }

    DropPortNote();
    char text[16];
    auto fail = [&](int n) {
        static const char* const steps[] = {"", "", "Store old DCB", "Set new DCB", "SetupComm"};
        if (n >= 2 && n <= 4) {
            const std::string why = m_hCom ? m_hCom->failureText() : std::string();
            plat::PrintPortNote(m_DevName, plat::ComDevicePath(port + 1),
                                why.empty() ? std::string(steps[n]) + " failed" : why);
        }
        std::snprintf(text, sizeof text, "%s(%d)", m_OpNames[0], n);
        ComError(text);
        if (m_hCom) {
            NotifyRelease();
            // Past the save the device is left as it was found, so every
            // later open starts from the same configuration.
            if (n >= 3)
                m_hCom->restoreState();
            m_hCom->close();
            m_hCom.reset();
        }
        return 0;
    };

    std::unique_ptr<plat::SerialDevice> dev = plat::CreateSerialDevice();
    std::string path = port >= 0 && port < 20 ? plat::ComDevicePath(port + 1) : std::string();
    if (!dev || path.empty() || !dev->open(path)) {
        m_hCom.reset();
        plat::PrintPortNote(m_DevName, path.empty() ? "no device" : path, dev ? dev->failureText() : "");
        return fail(1);
    }
    m_hCom = std::move(dev);

    if (!m_hCom->getState(m_SavedDcb) || !m_hCom->saveState())
        return fail(2);

    plat::LineSettings s {};
    ComLineSettings(s, baud, data, stop, parity, handshake);
    m_Dcb = s;
    if (!m_hCom->setState(m_Dcb))
        return fail(3);
    if (inQueue < 0 || outQueue < 0
        || !m_hCom->setupQueues(static_cast<uint32_t>(inQueue), static_cast<uint32_t>(outQueue)))
        return fail(4);

    // Reads happen only when bytes wait; let a read return at once anyway.
    plat::Timeouts t {};
    t.readInterval = 0xFFFFFFFFu;
    m_hCom->setTimeouts(t);

    ClrTXBuf();
    ClrRXBuf();
    return 1;
}

int CIcomComPort::Close()
{
    if (!m_hCom)
        return 0;
    m_hCom->flush();
    ClrRXBuf();
    ClrTXBuf();
    if (!m_hCom)
        return 0;  // the device went away (its box is shown): let go
    if (!m_hCom->restoreState()) {
        char text[16];
        std::snprintf(text, sizeof text, "%s(1)", m_OpNames[1]);
        ComError(text);
        return 0;
    }
    NotifyRelease();
    bool ok = m_hCom->close();
    m_hCom.reset();
    if (!ok) {
        char text[16];
        std::snprintf(text, sizeof text, "%s(2)", m_OpNames[1]);
        ComError(text);
        return 0;
    }
    return 1;
}

int CIcomComPort::ClrRXBuf()
{
    if (!m_hCom)
        return 0;
    bool ok = m_hCom->purge(plat::PurgeRxAbort);
    if (!LetGoIfGone(m_hCom, m_DevName, m_Port))
        m_hCom->purge(plat::PurgeRxClear);
    if (!ok) {
        ComError("ClrRXBuf");
        return 0;
    }
    return 1;
}

int CIcomComPort::ClrTXBuf()
{
    if (!m_hCom)
        return 0;
    bool ok = m_hCom->purge(plat::PurgeTxAbort);
    if (!LetGoIfGone(m_hCom, m_DevName, m_Port))
        m_hCom->purge(plat::PurgeTxClear);
    if (!ok) {
        ComError("ClrTXBuf");
        return 0;
    }
    return 1;
}

int CIcomComPort::ReadMSR()
{
    if (!m_hCom)
        return 0;
    uint32_t bits = 0;
    if (!m_hCom->modemStatus(bits)) {
        LetGoIfGone(m_hCom, m_DevName, m_Port);
        ComError("ReadMSR");
        return 0;
    }
    return Take(bits);
}

int CIcomComPort::ReadByte()
{
    if (!m_hCom)
        return -1;
    uint32_t errors = 0;
    plat::QueueStatus st {};
    if (!m_hCom->clearError(errors, &st) || st.inQueue == 0) {
        if (!LetGoIfGone(m_hCom, m_DevName, m_Port))
            return -1;
        ComError("Read");
        return -2;
    }
    uint8_t b = 0;
    if (m_hCom->read(&b, 1) != 1) {
        LetGoIfGone(m_hCom, m_DevName, m_Port);
        ComError("Read");
        return -2;
    }
    return b;
}

int CIcomComPort::WriteByte(int byte)
{
    if (!m_hCom)
        return -2;
    uint32_t errors = 0;
    plat::QueueStatus st {};
    m_hCom->clearError(errors, &st);
    if (static_cast<uint32_t>(m_TxQueue) - st.outQueue < 2u) {
        char text[16];
        std::snprintf(text, sizeof text, "%s(1)", m_OpNames[2]);
        ComError(text);
        return -1;
    }
    uint8_t b = static_cast<uint8_t>(byte & 0xFF);
    if (m_hCom->write(&b, 1) != 1)
        return WriteFailed();
    return 1;
}

int CIcomComPort::WriteFailed()
{
    // Output held by the handshake beyond the write's bound: no room for
    // the byte ("WRITE(1)"), with the line that held it on stderr.
    const char* held = m_hCom ? m_hCom->outputHeldBy() : nullptr;
    if (held)
        plat::PrintPortNote(m_DevName, plat::ComDevicePath(m_Port + 1), plat::OutputHeldText(held, false));
    else
        LetGoIfGone(m_hCom, m_DevName, m_Port);
    char text[16];
    std::snprintf(text, sizeof text, "%s(%d)", m_OpNames[2], held ? 1 : 2);
    ComError(text);
    return held ? -1 : -2;
}

const char* CIcomComPort::AwaitLineFree()
{
    const uint32_t start = plat::TickCount();
    for (;;) {
        DelayMs(5);
        if (!m_hCom)
            return nullptr;
        uint32_t errors = 0;
        plat::QueueStatus st {};
        if (!m_hCom->clearError(errors, &st))
            return nullptr;  // the write meets and reports it
        const char* held = plat::HeldLine(st);
        if (held == nullptr || plat::TickCount() - start >= kHeldLineWaitMs)
            return held;
    }
}

int CIcomComPort::WriteFrame(const uint8_t* bytes, int n)
{
    m_WriteRefused = false;
    if (!m_hCom)
        return -2;
    if (n <= 0)
        return 1;
    uint32_t errors = 0;
    plat::QueueStatus st {};
    m_hCom->clearError(errors, &st);
    // A line held by the handshake is waited for here, with the windows
    // answering meanwhile, rather than in the write, which would hold the
    // program still for as long.
    if (plat::HeldLine(st) != nullptr) {
        if (const char* held = AwaitLineFree()) {
            plat::PrintPortNote(m_DevName, plat::ComDevicePath(m_Port + 1), plat::OutputHeldText(held, false));
            char text[16];
            std::snprintf(text, sizeof text, "%s(1)", m_OpNames[2]);
            ComError(text);
            m_WriteRefused = true;
            return -1;
        }
        if (!m_hCom)
            return -2;
        m_hCom->clearError(errors, &st);
    }
    // Room for the whole frame or none of it: never half a frame on the bus.
    if (static_cast<int64_t>(m_TxQueue) - static_cast<int64_t>(st.outQueue) < static_cast<int64_t>(n) + 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%s(1)", m_OpNames[2]);
        ComError(text);
        m_WriteRefused = true;
        return -1;
    }
    if (m_hCom->write(bytes, n) != n) {
        m_WriteRefused = true;
        return WriteFailed();
    }
    return 1;
}

bool CIcomComPort::WaitInput(int ms)
{
    if (!m_hCom) {
        // No port (its open failed): nothing will come; do not spin.
        if (ms > 0)
            ::usleep(1000);
        return false;
    }
    // Only the input count: a reader spares itself the output queue and the
    // modem lines.
    uint32_t errors = 0, inQueue = 0;
    if (m_hCom->clearInputError(errors, inQueue) && inQueue > 0)
        return true;
    if (LetGoIfGone(m_hCom, m_DevName, m_Port)) {
        ComError("Read");
        return false;
    }
    if (ms <= 0)
        return false;
    int fd = m_hCom->pollFd();
    if (fd < 0)
        return false;
    pollfd p {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}
