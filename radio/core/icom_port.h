// The serial side of the CI-V link: the radio controller's one port object
// IcomPort, which also holds the CI-V transmit and receive frames.
//
// The frame builders (civ_frames.h) and the receiver and exchange
// (civ_receiver.h) are further operations of this class; they are declared
// here and described in those headers.
//
// Every failed system call shows a task-modal "COM-ERROR" box without owner.
// Operations on a port that is not held (its open failed and the caller went
// on) do nothing and return their failure code without a box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/serial_device.h"

// Called right before IcomPort lets its device go, so that whoever watches
// the device for input (the idle poller) stops before the descriptor closes.
void SetIcomPortReleaseHook(std::function<void()> hook);

class CIcomComPort {
public:
    // Setting indices of common/com_ports.h; handshake 0 RTS/CTS, 1 DTR/DSR,
    // 2 Xon/Xoff (characters 11 and 13 hex), 3 none. Opens COM(port + 1)
    // through plat::ComDevicePath. A port still held is closed first.
    // 1 opened, 0 failed (after its box).
    int Open(int port, int baud, int data, int stop, int parity, int handshake, int inQueue, int outQueue);
    int Close();          // 1 closed, 0 not open or failed
    int ClrRXBuf();       // 1, or 0 after the box
    int ClrTXBuf();       // 1, or 0 after the box
    int ReadMSR();        // 1 a line changed since the last reported change, else 0
    int ReadByte();       // 0..255, -1 queue empty, -2 read failed
    int WriteByte(int byte);  // 1 written, -1 no room, -2 write failed
    bool IsOpen() const { return m_hCom != nullptr; }

    // ---- frame builders (civ_frames.h) ----
    void CmdReadFreq();
    void CmdSetFreq(const char* freqText);
    void CmdReadMode();
    void CmdSetMode(int mode, int filter);
    void CmdSetAnt(int n);
    void CmdSetAtt(int index);
    void CmdSetPreamp(int n);
    void CmdSetAgc(int n);
    void CmdSetDup(int index);
    void CmdSelectVfo(int b);
    void CmdVfoEqual();
    void CmdVfoMemMode(int m);
    void CmdSetAnf(int n);
    void CmdSetNr(int n);
    void CmdSetNb(int n);
    void CmdReadAf();
    void CmdSetAf(int level);
    void CmdReadRf();
    void CmdSetRf(int level);
    void CmdReadSqlLevel();
    void CmdSetSqlLevel(int level);
    void CmdReadNrLevel();
    void CmdSetNrLevel(int level);
    void CmdReadPbtH();
    void CmdSetPbtH(int level);
    void CmdReadPbtL();
    void CmdSetPbtL(int level);
    void CmdReadNbLevel();
    void CmdSetNbLevel(int level);
    void CmdReadTxPower();
    void CmdSetTxPower(int level);
    void CmdReadCwSpeed();
    void CmdSetCwSpeed(int level);
    void CmdReadNbWidth();
    void CmdSetNbWidth(int level);
    void CmdReadRttyMark();
    void CmdSetRttyMark(int n);
    void CmdReadRttyShift();
    void CmdSetRttyShift(int n);
    void CmdReadRttyKeying();
    void CmdSetRttyKeying(int n);
    void CmdReadRttyNewLine();
    void CmdSetRttyNewLine(int n);
    void CmdReadTwinPeak();
    void CmdSetTwinPeak(int n);
    void CmdReadSql();
    void CmdReadSMeter();
    void CmdSetStep(int code);
    void CmdSelectBank(int bank);
    void CmdSelectChannel(int channel);
    void CmdVfoToMem();
    void CmdClearMemory();
    // name: the caller's buffer (size nameSize) is padded with blanks to at
    // least 9 characters.
    void CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup,
                        char* name, size_t nameSize);
    template <size_t N>
    void CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup, char (&name)[N]) {
        CmdWriteMemory(bank, channel, freqText, mode, filter, dup, name, N);
    }
    // Squelch from the RI line: SqlOpen = m_RING when ReadMSR reports a
    // change; result SqlOpen. No frame.
    int SqlFromRing();

    // ---- receiver and exchange (civ_receiver.h) ----
    int ReceiveFrame();
    void DecodeFreqReply(int i);
    void DecodeModeReply(int m, int f);
    int AwaitReply(int kind);
    int PollOnce();
    int WaitReply(int kind);
    int WaitReplyNoDelay(int kind);

    // ---- fields ----
    int32_t m_PrevRLSD = -99, m_PrevRING = -99, m_PrevCTS = -99, m_PrevDSR = -99;
    int32_t m_RLSD = 0, m_RING = 0, m_CTS = 0, m_DSR = 0;
    char m_DevName[16] = "";             // "COM%d" of the last open
    char m_ErrText[16] = "";             // text of the last "COM-ERROR" box
    int32_t m_RxFrame[100] = {};         // frame being received, one byte per slot
    std::unique_ptr<plat::SerialDevice> m_hCom;  // null whenever no port is held
    plat::LineSettings m_Dcb{};          // configuration applied by the last open
    plat::LineSettings m_SavedDcb{};     // configuration before the last open
    int32_t m_Port = -1, m_Data = -1, m_Stop = -1, m_Baud = -1, m_Parity = -1, m_Handshake = -1;
    int32_t m_RxQueue = 10000;
    int32_t m_TxQueue = 10000;
    char m_OpNames[3][10] = {"OPEN", "CLOSE", "WRITE"};
    int32_t m_TxFrame[100] = {};         // frame being sent, one byte per slot
    int32_t m_RxIndex = 0;               // last stored slot of m_RxFrame; -1 before the first FE

    // Waits up to ms for input on the port (no event dispatching); true if
    // input is waiting.
    bool WaitInput(int ms);

    ~CIcomComPort();

private:
    void ComError(const char* text);
    void SendFrame(int len);             // writes m_TxFrame[0..len-1]
    int StartFrame();                    // FE FE addr E0; slot count, or -1 when no radio is selected
};

extern CIcomComPort IcomPort;
