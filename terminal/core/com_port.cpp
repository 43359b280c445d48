#include "terminal/core/com_port.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/com_ports.h"
#include "common/msg.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "terminal/core/term_settings.h"

CComPort ComPort;
char PortStatusText[128] = {};

const char* const ComOpNames[9] = {
    "OPEN", "CLOSE", "INFO", "PURGECOMM", "SET", "RES", "MSR", "READ", "WRITE",
};

namespace {

constexpr const char* ErrorCaption = "COM-ERROR";

// Set while the destructor runs at process exit: the application and its
// windows are gone by then, so its reports can no longer be shown.
bool ExitQuiet = false;

void ShowComError(const std::string& text)
{
    if (!COM_MSG || ExitQuiet)
        return;
    MsgBox(ErrorCaption, text.c_str(), BOX_ERROR);
}

// Why a line configuration was refused, in the words of the settings
// dialog: the frames Linux cannot set, then what the device said.
std::string RefusedLineSetting(const plat::LineSettings& dcb, bool tableOk, bool sameXonXoff)
{
    if (!tableOk)
        return dcb.baud == 0 ? "no such baud rate" : "no such number of data bits";
    if (dcb.dataBits == 4)
        return "4 data bits cannot be set on Linux (5 to 8 can)";
    if (dcb.stopBits == plat::StopBits::OneHalf && dcb.dataBits != 5)
        return "1.5 stop bits cannot be set with " + std::to_string(dcb.dataBits) + " data bits (only with 5)";
    if (dcb.stopBits == plat::StopBits::Two && dcb.dataBits == 5)
        return "2 stop bits cannot be set with 5 data bits (only with 6 to 8)";
    if (sameXonXoff)
        return "Xon and Xoff are the same character";
    return "the device refused the line settings";
}

// The hold's own text, by the line that holds the output.
const char* HoldText(const char* line)
{
    if (std::strcmp(line, "CTS") == 0)
        return "TX waiting for CTS";
    if (std::strcmp(line, "DSR") == 0)
        return "TX waiting for DSR";
    return "TX waiting for XON";
}

}  // namespace

CComPort::~CComPort()
{
    if (!m_hCom)
        return;
    if (this == &ComPort)
        ExitQuiet = true;
    Purge(plat::PurgeRxAbort, plat::PurgeRxClear, "ClrRXBuf");
    Purge(plat::PurgeTxAbort, plat::PurgeTxClear, "ClrTXBuf");
    Close();
}

void CComPort::CheckGone()
{
    if (m_Gone || !m_hCom || !m_hCom->gone())
        return;
    m_Gone = true;
    plat::PrintPortNote(m_DevName, m_DevPath, m_hCom->failureText());
}

bool CComPort::MayReport()
{
    CheckGone();
    if (!m_Gone)
        return true;
    if (m_GoneReported)
        return false;
    m_GoneReported = true;
    return true;
}

void CComPort::ReportError(int op, const char* step)
{
    if (!MayReport())
        return;
    std::string text = (op >= 0 && op < 9) ? ComOpNames[op] : "";
    text += '\n';
    text += step ? step : "";
    // An open that failed and a device that went away say why below.
    ShowComError(op == 0 || m_Gone ? PortBoxText(text.c_str()) : text);
}

void CComPort::ReportLineErrors(uint32_t flags)
{
    static const struct {
        uint32_t flag;
        const char* text;
    } Texts[] = {
        {plat::ErrIoe, "General I/O\n"},
        {plat::ErrMode, "Mode NOT supported\n"},
        {plat::ErrBreak, "Break condition\n"},
        {plat::ErrFrame, "Framing\n"},
        {plat::ErrOverrun, "Input-Buffer overrun\n"},
        {plat::ErrRxOver, "RX-Buffer overflow\n"},
        {plat::ErrRxParity, "Parity error\n"},
        {plat::ErrTxFull, "TX-Buffer overflow\n"},
    };
    if (!MayReport())
        return;
    std::string text = "OS:\n";
    bool found = false;
    for (const auto& t : Texts) {
        if (flags & t.flag) {
            text += t.text;
            found = true;
        }
    }
    if (!found)
        text += "UNKNOWN";
    ShowComError(text);
}

bool CComPort::ClearErrors(plat::QueueStatus& status)
{
    status = plat::QueueStatus {};
    uint32_t errors = 0;
    if (!m_hCom || !m_hCom->clearOutputError(errors, status)) {
        status = plat::QueueStatus {};
        CheckGone();
        return false;
    }
    if (errors)
        ReportLineErrors(errors);
    return true;
}

uint32_t CComPort::ClearInputErrors()
{
    uint32_t errors = 0, inQueue = 0;
    if (!m_hCom || !m_hCom->clearInputError(errors, inQueue)) {
        CheckGone();
        return 0;
    }
    if (errors)
        ReportLineErrors(errors);
    return inQueue;
}

int CComPort::Open(int32_t port, int32_t baud, int32_t data, int32_t stop, int32_t parity, int32_t handshake,
                   int32_t rxQueue, int32_t txQueue, int32_t xon, int32_t xoff)
{
    // A port still held is given back first, so that no device is lost and
    // the same port can be opened again.
    if (m_hCom)
        Close();

    m_Port = port;
    m_Baud = baud;
    m_Data = data;
    m_Stop = stop;
    m_Parity = parity;
    m_Handshake = handshake;
    m_RxQueue = rxQueue;
    m_TxQueue = txQueue;
    m_Xon = xon;
    m_Xoff = xoff;
    m_ToRxMul = static_cast<uint32_t>(COM_TO_RX_Mul);
    m_ToRxCon = static_cast<uint32_t>(COM_TO_RX_Con);
    m_ToTxMul = static_cast<uint32_t>(COM_TO_TX_Mul);
    m_ToTxCon = static_cast<uint32_t>(COM_TO_TX_Con);

    const std::string devName = "COM" + std::to_string(static_cast<int64_t>(port) + 1);
    std::snprintf(m_DevName, sizeof m_DevName, "%s", devName.c_str());
    m_hCom.reset();
    m_Gone = m_GoneReported = false;
    m_Undrained = false;
    m_PeekTaken = false;  // nothing of an earlier device is left to take
    DropPortNote();

    const char* step = nullptr;
    std::string refused;  // the setting the line cannot take, when that is why
    bool saved = false;   // the device's own configuration is kept: put it back if the open fails
    std::unique_ptr<plat::SerialDevice> dev = plat::CreateSerialDevice();
    const std::string path = port >= 0 && port < 20 ? plat::ComDevicePath(port + 1) : std::string();
    m_DevPath = path;
    if (!dev || path.empty() || !dev->open(path)) {
        step = "CreateFile";
    } else if (!dev->saveState() || !dev->getState(m_SavedDcb)) {
        step = "Store old DCB";
    } else {
        saved = true;
        plat::LineSettings dcb;
        ComLineSettings(dcb, baud, data, stop, parity, handshake);
        // Baud and data bits come from the tables; an index outside them
        // has no line setting, and the open fails where the DCB is set.
        const bool tableOk = baud >= 0 && baud < 12 && data >= 0 && data < 5;
        if (!tableOk)
            dcb.baud = 0, dcb.dataBits = 0;
        // The terminal's own Xon/Xoff characters; none without that handshake.
        dcb.xonChar = handshake == 2 ? static_cast<uint8_t>(m_Xon & 0xFF) : 0;
        dcb.xoffChar = handshake == 2 ? static_cast<uint8_t>(m_Xoff & 0xFF) : 0;
        m_Dcb = dcb;

        // Values the port cannot use fail at the step that takes them, as
        // the system refuses them: the same Xon and Xoff character, a queue
        // without room, a negative time-out (a wait of some 49 days).
        const bool sameXonXoff = handshake == 2 && dcb.xonChar == dcb.xoffChar;
        const bool noQueue = m_RxQueue <= 0 || m_TxQueue <= 0;
        const bool badTimeouts = COM_TO_RX_Mul < 0 || COM_TO_RX_Con < 0 || COM_TO_TX_Mul < 0 || COM_TO_TX_Con < 0;
        plat::Timeouts previous;
        if (!tableOk || sameXonXoff || !dev->setState(m_Dcb)) {
            step = "Set new DCB";
            refused = RefusedLineSetting(dcb, tableOk, sameXonXoff);
        } else if (noQueue || !dev->setupQueues(static_cast<uint32_t>(m_RxQueue), static_cast<uint32_t>(m_TxQueue))) {
            step = "SetupComm";
        } else if (!dev->getTimeouts(previous)) {
            step = "GetCommTimeouts";
        } else if (badTimeouts) {
            step = "SetCommTimeouts";
        } else {
            m_Timeouts.readInterval = 0xFFFFFFFFu;
            m_Timeouts.readTotalMultiplier = m_ToRxMul;
            m_Timeouts.readTotalConstant = m_ToRxCon;
            m_Timeouts.writeTotalMultiplier = m_ToTxMul;
            m_Timeouts.writeTotalConstant = m_ToTxCon;
            if (!dev->setTimeouts(m_Timeouts))
                step = "SetCommTimeouts";
        }
    }

    if (step) {
        std::string why = dev ? dev->failureText() : std::string();
        if (why.empty())
            why = refused;
        plat::PrintPortNote(m_DevName, path.empty() ? "no device" : path,
                            std::string(step) == "CreateFile" || !why.empty() ? why : std::string(step) + " failed");
        ReportError(0, step);
        // A failed open leaves the device as it found it, so the next open
        // (and what it keeps as the old configuration) starts from the same.
        if (dev && dev->isOpen()) {
            if (saved)
                dev->restoreState();
            dev->close();
        }
        m_Open = 0;
        return 0;
    }

    m_hCom = std::move(dev);
    ClrTXBuf();
    ClrRXBuf();
    m_Open = 1;
    ++m_Opens;
    return 1;
}

int CComPort::Close()
{
    if (!m_hCom)
        return 0;
    CheckGone();
    if (m_Gone) {
        // Nothing can be flushed, purged or restored on a device that went
        // away; it is only let go.
        m_hCom->close();
        m_hCom.reset();
        m_Open = 0;
        return 1;
    }
    m_hCom->flush();
    Purge(plat::PurgeRxAbort, plat::PurgeRxClear, "ClrRXBuf");
    Purge(plat::PurgeTxAbort, plat::PurgeTxClear, "ClrTXBuf");

    int result = 1;
    // A failed restore is reported, but the device is still released: the
    // port is never left held while the terminal shows it closed.
    if (!m_hCom->restoreState()) {
        ReportError(1, "Restore old DCB");
        result = 0;
    }
    if (!m_hCom->close()) {
        ReportError(1, "CloseHandle");
        result = 0;
    }
    m_hCom.reset();
    m_Open = 0;
    return result;
}

int CComPort::Purge(unsigned abortFlag, unsigned clearFlag, const char* step)
{
    const bool ok = m_hCom && m_hCom->purge(abortFlag);
    if (m_hCom)
        m_hCom->purge(clearFlag);
    if (!ok) {
        ReportError(3, step);
        return 0;
    }
    return 1;
}

int CComPort::ClrRXBuf() { return Purge(plat::PurgeRxAbort, plat::PurgeRxClear, "ClrRXBuf"); }
int CComPort::ClrTXBuf() { return Purge(plat::PurgeTxAbort, plat::PurgeTxClear, "ClrTXBuf"); }

void CComPort::Escape(plat::Escape e, int op, const char* step)
{
    if (!m_hCom || !m_hCom->escape(e))
        ReportError(op, step);
}

void CComPort::SetDTR() { Escape(plat::Escape::SetDtr, 4, "DTR"); }
void CComPort::ClrDTR() { Escape(plat::Escape::ClrDtr, 5, "DTR"); }
void CComPort::SetRTS() { Escape(plat::Escape::SetRts, 4, "RTS"); }
void CComPort::ClrRTS() { Escape(plat::Escape::ClrRts, 5, "RTS"); }
void CComPort::SetBreak() { Escape(plat::Escape::SetBreak, 4, "BREAK"); }
void CComPort::ClrBreak() { Escape(plat::Escape::ClrBreak, 5, "BREAK"); }
void CComPort::SetXon() { Escape(plat::Escape::SetXon, 4, "XON"); }
void CComPort::SetXoff() { Escape(plat::Escape::SetXoff, 4, "XOFF"); }

int CComPort::ReadModemStatus()
{
    uint32_t bits = 0;
    if (!m_hCom || !m_hCom->modemStatus(bits)) {
        ReportError(6, "GetCommModemStatus");
        return 0;
    }
    return Take(bits);
}

int CComPort::BytesWaiting() { return static_cast<int>(ClearInputErrors()); }

int CComPort::ReadByte()
{
    if (ClearInputErrors() == 0)
        return -1;  // never read an empty queue: the caller polls
    uint8_t b = 0;
    if (m_hCom->read(&b, 1) != 1) {
        ReportError(7, "CHAR");
        return -3;
    }
    return b;
}

int CComPort::PeekInput(const uint8_t** data)
{
    *data = nullptr;
    m_PeekTaken = false;
    if (ClearInputErrors() == 0)
        return -1;
    const int n = m_hCom->peekInput(data);
    if (n > 0)
        return n;
    if (n == 0 && m_hCom->read(&m_TakenByte, 1) == 1) {
        *data = &m_TakenByte;
        m_PeekTaken = true;
        return 1;
    }
    *data = nullptr;
    ReportError(7, "CHAR");
    return -3;
}

void CComPort::TakeInput(int n)
{
    if (m_PeekTaken) {
        m_PeekTaken = false;
        return;
    }
    if (m_hCom && n > 0)
        m_hCom->consumeInput(n);
}

int CComPort::WaitClearToSend(int32_t show, const SendWait& wait)
{
    if (!m_hCom)
        return 0;
    const char* text = nullptr;
    bool plat::QueueStatus::*hold = nullptr;
    switch (m_Handshake) {
    case 3: return 0;
    case 0:
        hold = &plat::QueueStatus::ctsHold;
        text = "TX waiting for CTS";
        break;
    case 1:
        hold = &plat::QueueStatus::dsrHold;
        text = "TX waiting for DSR";
        break;
    case 2:
        hold = &plat::QueueStatus::xoffHold;
        text = "TX waiting for XON";
        break;
    default: return 1;
    }
    // Line errors are left for the next read or write to report.
    // A negative setting (hand-edited file) tests the line once instead of
    // waiting for some 49 days.
    const uint32_t limit = COM_TO_TX_Con > 0 ? static_cast<uint32_t>(COM_TO_TX_Con) : 0;
    const uint32_t start = plat::TickCount();
    for (;;) {
        uint32_t errors = 0;
        plat::QueueStatus status;
        if (!m_hCom->clearError(errors, &status))
            status = plat::QueueStatus {};
        if (!(status.*hold))
            return 0;
        if (plat::TickCount() - start >= limit)
            break;
        if (wait) {
            if (!wait(true) || !m_hCom)
                return 1;  // the send was ended meanwhile
            continue;
        }
        // The wait does not dispatch events; a short sleep keeps it from
        // spinning a core while the line is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    NoteHeld(hold == &plat::QueueStatus::ctsHold ? "CTS" : hold == &plat::QueueStatus::dsrHold ? "DSR" : "XOFF");
    if (show && !ExitQuiet && MayReport()) {
        MsgBox(ErrorCaption, text, BOX_ERROR);
        // The far end may have freed the line while the box was up (an Xon
        // received, CTS or DSR back): then the byte goes after all.
        uint32_t errors = 0;
        plat::QueueStatus status;
        if (m_hCom && m_hCom->clearError(errors, &status) && !(status.*hold))
            return 0;
    }
    return 1;
}

int CComPort::TransmitChar(int32_t c)
{
    plat::QueueStatus status;
    ClearErrors(status);
    if (!m_hCom || !m_hCom->transmitChar(static_cast<uint8_t>(c & 0xFF))) {
        ReportError(8, "TransmitCommChar");
        return -3;
    }
    ClearErrors(status);
    return 1;
}

uint32_t CComPort::ByteTimeoutMs() const
{
    // Zero time-outs: the device's own bound for a held line.
    const uint32_t ms = m_ToTxMul + m_ToTxCon;
    return ms > 0 ? ms : 2000u;
}

const char* CComPort::OutputHeld()
{
    plat::QueueStatus status;
    return ClearErrors(status) ? plat::HeldLine(status) : nullptr;
}

void CComPort::ReportHold(const char* line, const SendProgress* progress)
{
    NoteHeld(line);
    std::string text = PortBoxText(HoldText(line));
    if (progress && progress->total > 0)
        text += "\n\n" + std::to_string(progress->sent) + " of " + std::to_string(progress->total) + " bytes sent";
    if (MayReport())
        ShowComError(text);
}

int CComPort::AwaitOutput(const SendWait& wait, uint32_t need, plat::QueueStatus& status, const SendProgress* progress)
{
    const uint32_t limit = ByteTimeoutMs();
    const uint32_t start = plat::TickCount();
    for (;;) {
        if (!ClearErrors(status))
            return 1;  // the write finds the failure and reports it
        const char* line = plat::HeldLine(status);
        // Room for the bytes, and nothing beyond what the line itself holds,
        // so that the write that follows returns within a character's time.
        // A queue that did not drain in one wait is not waited for again
        // until it has (the write then waits, as it always did).
        if (status.outQueue == 0)
            m_Undrained = false;
        const bool room
            = static_cast<uint32_t>(m_TxQueue) - status.outQueue >= need && (status.outQueue == 0 || m_Undrained);
        if (!line && room)
            return 1;
        if (plat::TickCount() - start >= limit) {
            if (!line) {
                m_Undrained = status.outQueue != 0;
                return 1;  // a queue without room that does not drain: the room check refuses
            }
            ReportHold(line, progress);
            // The far end may have freed the line while the box was up.
            if (m_hCom && ClearErrors(status) && !plat::HeldLine(status))
                return 1;
            return -2;
        }
        if (!wait(true) || !m_hCom)
            return 0;
    }
}

int CComPort::WriteByte(int32_t c, const SendWait& wait, const SendProgress* progress)
{
    plat::QueueStatus status;
    if (wait) {
        const int ready = AwaitOutput(wait, 2, status, progress);
        if (ready != 1)
            return ready;
    } else {
        ClearErrors(status);
    }
    if (static_cast<uint32_t>(m_TxQueue) - status.outQueue < 2u) {
        ReportError(8, "NO space (CHAR) in TX-Buffer");
        return -2;
    }
    const uint8_t b = static_cast<uint8_t>(c & 0xFF);
    if (!m_hCom || m_hCom->write(&b, 1) != 1) {
        // Output held beyond the write time-out: the hold says so.
        if (const char* line = m_hCom ? m_hCom->outputHeldBy() : nullptr) {
            ReportHold(line, progress);
            return -2;
        }
        ReportError(8, "CHAR");
        return -3;
    }
    return 1;
}

bool CComPort::NoteHeld(const char* line)
{
    if (!line)
        return false;
    plat::PrintPortNote(m_DevName, m_DevPath, plat::OutputHeldText(line, true));
    return true;
}

int CComPort::WriteString(char* text, size_t bufSize, int32_t eol, const SendWait& wait, SendProgress* progress)
{
    if (!text || bufSize == 0)
        return -2;
    const char* eolText = eol == 1 ? "\r" : eol == 2 ? "\n" : eol == 3 ? "\r\n" : "";
    const size_t textLen = strnlen(text, bufSize);
    const size_t eolLen = std::strlen(eolText);
    // The text, its end of line and the terminator must fit the caller's
    // buffer; otherwise nothing is touched.
    if (textLen == bufSize || textLen + eolLen + 1 > bufSize)
        return -2;
    std::memcpy(text + textLen, eolText, eolLen + 1);
    const size_t n = textLen + eolLen;

    // How far the string (or the line it is a piece of) has gone, for a hold's box.
    SendProgress at = progress ? *progress : SendProgress {0, n};
    const size_t base = at.sent;
    plat::QueueStatus status;
    if (wait) {
        const int ready = AwaitOutput(wait, static_cast<uint32_t>(n + 1), status, &at);
        if (ready != 1)
            return ready;
    } else {
        ClearErrors(status);
    }
    if (static_cast<uint32_t>(m_TxQueue) - status.outQueue < static_cast<uint32_t>(n + 1)) {
        ReportError(8, "NO space (STRING) in TX-Buffer");
        return -2;
    }
    for (size_t i = 0; i < n; ++i) {
        at.sent = base + i;
        if (progress)
            progress->sent = at.sent;
        if (wait && i > 0) {
            if (!wait(false))
                return 0;
            const int ready = AwaitOutput(wait, 1, status, &at);
            if (ready != 1)
                return ready;
        }
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (!m_hCom || m_hCom->write(&b, 1) != 1) {
            if (const char* line = m_hCom ? m_hCom->outputHeldBy() : nullptr) {
                ReportHold(line, &at);
                return -2;
            }
            ReportError(8, "STRING");
            return -3;
        }
    }
    if (progress)
        progress->sent = base + n;
    return 1;
}

namespace {

template <size_t W, size_t N> const char* TextAt(const char (&table)[N][W], int32_t index, const char* outside)
{
    return (index >= 0 && static_cast<size_t>(index) < N) ? table[index] : outside;
}

}  // namespace

void FormatPortStatus()
{
    // Stop bits, parity and handshake outside their tables are opened as
    // 1, NO and NO, and shown so; port, baud and data bits show nothing.
    std::snprintf(PortStatusText, sizeof PortStatusText,
                  "%s: %s [Baud:%s / Data:%s / Stopb.:%s / Par.:%s / Handsh.:%s]", TextAt(ComPortNames, COM_X, ""),
                  ComOpened ? "OPEN" : "CLOSED", TextAt(BaudTexts, COM_BAUD, ""), TextAt(DataBitTexts, COM_DATA, ""),
                  TextAt(StopBitTexts, COM_PARI, StopBitTexts[0]), TextAt(ParityTexts, COM_STOP, ParityTexts[4]),
                  TextAt(HandshakeTexts, COM_FLOW, HandshakeTexts[3]));
}
