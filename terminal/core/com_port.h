// LuTerm's serial port: one object, ComPort, that opens one COM port with
// the stored settings, reads and writes bytes, drives the modem lines and
// reports every failed call in a "COM-ERROR" box while COM_MSG is on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial_device.h"

class CComPort : public plat::ModemLineState {
public:
    CComPort() = default;
    ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Setting indices (port 0 = COM1), queue sizes, Xon/Xoff codes.
    // 1 opened, 0 failed (nothing held afterwards). A port still held is
    // closed first.
    int Open(int32_t port, int32_t baud, int32_t data, int32_t stop, int32_t parity, int32_t handshake, int32_t rxQueue,
             int32_t txQueue, int32_t xon, int32_t xoff);
    // 1 closed; 0 not open, or a step failed (reported). The device is
    // released in every case, so m_Open is 0 afterwards.
    int Close();

    int ClrRXBuf();  // 1, or 0 after the report
    int ClrTXBuf();
    void SetDTR();
    void ClrDTR();
    void SetRTS();
    void ClrRTS();
    void SetBreak();
    void ClrBreak();
    void SetXon();
    void SetXoff();

    // 1 a modem line changed since the last reported change, 0 no change or failure.
    int ReadModemStatus();
    int BytesWaiting();
    // 0..255 the byte, -1 input queue empty, -3 read failed.
    int ReadByte();
    // The bytes the next ReadByte calls would return, shown without taking
    // them, for a reader that handles a block at a time: one ClearCommError
    // (flags reported) for the whole block. *data stays valid until the next
    // call on the port. The count (> 0), -1 input queue empty, -3 read failed.
    int PeekInput(const uint8_t** data);
    // Takes the first n bytes PeekInput showed, as n ReadByte calls would.
    void TakeInput(int n);
    // What a sender does while the port waits for the line (waiting true:
    // a short sleep that processes events) and between the bytes of a
    // string (false: events processed now and then). It answers false once
    // the send is to end; the call then returns at once, nothing more sent.
    using SendWait = std::function<bool(bool waiting)>;
    // How far the line or file that a byte belongs to has gone out, for the
    // box of a hold that stops it.
    struct SendProgress {
        size_t sent = 0;
        size_t total = 0;
    };

    // 0 the byte may be sent (also when no port is held), 1 do not send
    // (the line that holds the output is named on stderr). With wait the
    // time is spent in it (and it may end the wait: 1, no box).
    int WaitClearToSend(int32_t show, const SendWait& wait = {});
    // Sends the byte ahead of the output queue. 1, or -3.
    int TransmitChar(int32_t c);
    // Returns once the byte is on the line (the device paces it). 1 written,
    // -2 no room in the output queue, or output held by the handshake beyond
    // the write time-out (the hold's own box, "TX waiting for XON" ..., with
    // the reason and, given progress, how much went), -3 write failed.
    // With wait, a held line or a queue that has not yet drained is waited
    // for in it, within one byte's write time-out, and not in the write:
    // 0 then when the wait ended the send (nothing written).
    int WriteByte(int32_t c, const SendWait& wait = {}, const SendProgress* progress = nullptr);
    // Appends the end of line to text in place (eol 1 CR, 2 LF, 3 CR LF, else
    // nothing) and writes it byte by byte. bufSize is the size of the
    // caller's buffer: when text and end of line do not fit, the call is
    // refused with -2 and nothing is changed or written.
    // 1 written, -2 no room or held (as WriteByte), -3 write failed. With
    // wait: room for the string is waited for as WriteByte waits, wait(false)
    // runs between the bytes, and 0 is a send ended in it (the bytes before
    // stay sent). progress (the line the string belongs to) moves on by the
    // bytes written, also when the string is cut.
    int WriteString(char* text, size_t bufSize, int32_t eol, const SendWait& wait = {},
                    SendProgress* progress = nullptr);
    template <size_t N> int WriteString(char (&text)[N], int32_t eol) { return WriteString(text, N, eol); }
    // The line that holds the output now ("CTS", "DSR" or "XOFF"), null
    // when none; line errors found on the way are reported.
    const char* OutputHeld();

    void ReportError(int op, const char* step);
    void ReportLineErrors(uint32_t flags);

    // True once the device went away while open (hang-up, unplugged): the
    // first failing step after it has shown its box, later ones show none,
    // and the terminal closes the port as F9 does once its handler is done.
    // Close then skips the restore; the next Open starts afresh.
    bool DeviceGone() const { return m_Gone; }
    // False once the open device was found to have no modem lines (a
    // pseudo-terminal): they read as off and are not asked again until the
    // port is opened anew.
    bool HasModemLines() const { return !m_hCom || m_hCom->hasModemLines(); }

    int32_t m_Open = 0;
    uint32_t m_Opens = 0;  // successful opens so far: a sender tells a port opened anew from its own
    // m_RLSD, m_RING, m_CTS, m_DSR and their m_Prev... come from ModemLineState.
    char m_DevName[8] = {};
    std::unique_ptr<plat::SerialDevice> m_hCom;  // null whenever no port is held
    plat::LineSettings m_Dcb {};
    plat::LineSettings m_SavedDcb {};
    plat::Timeouts m_Timeouts {};
    int32_t m_Port = -1;
    int32_t m_Data = -1;
    int32_t m_Stop = -1;
    int32_t m_Baud = -1;
    int32_t m_Parity = -1;
    int32_t m_Handshake = -1;
    int32_t m_RxQueue = 1000;
    int32_t m_TxQueue = 100;
    int32_t m_Xon = 0, m_Xoff = 0;
    uint32_t m_ToRxMul = 10, m_ToRxCon = 100, m_ToTxMul = 50, m_ToTxCon = 500;
    std::string m_DevPath;        // device path of the last open
    bool m_Gone = false;          // the device went away while open
    bool m_GoneReported = false;  // its one box has been shown

private:
    bool ClearErrors(plat::QueueStatus& status);  // clearOutputError (no input count), flags reported
    uint32_t ClearInputErrors();                  // clearInputError, flags reported: the input count (0 on failure)
    void CheckGone();                             // notes a device that went away, with a line on stderr
    bool MayReport();                             // false for the boxes after the first one of a gone device
    bool NoteHeld(const char* line);              // the line that held the output on stderr; false for none
    // The hold's box: its text, the reason, how much went (given progress).
    void ReportHold(const char* line, const SendProgress* progress);
    // Waits in wait while the output is held or, until the queue has room
    // for `need` bytes and holds no more than the line does, within one
    // byte's write time-out; status is the last reading. 1 ready to write,
    // 0 ended by wait, -2 held at the end (reported, unless the line came
    // free while the box was up: then 1).
    int AwaitOutput(const SendWait& wait, uint32_t need, plat::QueueStatus& status, const SendProgress* progress);
    uint32_t ByteTimeoutMs() const;
    bool m_Undrained = false;  // the output queue did not drain within a wait
    // A device that holds no input of its own gives PeekInput one byte
    // through read(), taken at once.
    uint8_t m_TakenByte = 0;
    bool m_PeekTaken = false;
    int Purge(unsigned abortFlag, unsigned clearFlag, const char* step);
    void Escape(plat::Escape e, int op, const char* step);
};

extern CComPort ComPort;

// Operation names of the error reports, by index 0..8.
extern const char* const ComOpNames[9];

// The port status line drawn by the transmit view: filled by FormatPortStatus
// from the current settings and ComOpened.
extern char PortStatusText[128];
void FormatPortStatus();
