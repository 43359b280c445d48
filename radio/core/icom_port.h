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
#include "radio_state.h"

struct CivFrame;

// Called right before IcomPort lets its device go, so that whoever watches
// the device for input (the idle poller) stops before the descriptor closes.
void SetIcomPortReleaseHook(std::function<void()> hook);

class CIcomComPort : public plat::ModemLineState {
public:
    // Setting indices of common/com_ports.h; handshake 0 RTS/CTS, 1 DTR/DSR,
    // 2 Xon/Xoff (characters 11 and 13 hex), 3 none. Opens COM(port + 1)
    // through plat::ComDevicePath. A port still held is closed first.
    // 1 opened, 0 failed (after its box).
    int Open(int port, int baud, int data, int stop, int parity, int handshake, int inQueue, int outQueue);
    int Close();     // 1 closed, 0 not open or failed
    int ClrRXBuf();  // 1, or 0 after the box
    int ClrTXBuf();  // 1, or 0 after the box
    int ReadMSR();   // 1 a line changed since the last reported change, else 0
    int ReadByte();  // 0..255, -1 queue empty, -2 read failed
    // Returns once the byte is on the line (the device paces it, within 2 s).
    // 1 written, -1 no room (also: output held by the handshake, the line
    // named on stderr), -2 write failed.
    int WriteByte(int byte);
    // The n bytes in one write: 1 written, -1 no room for all of them,
    // -2 write failed (each after its "COM-ERROR" box, as WriteByte). Output
    // held by the handshake is waited for first, up to kHeldLineWaitMs, with
    // events dispatched (DelayMs): a hold that lifts meanwhile costs
    // nothing, one that lasts refuses the frame with "WRITE(1)" and the line
    // named on stderr, and nothing of the frame is sent.
    int WriteFrame(const uint8_t* bytes, int n);
    static constexpr uint32_t kHeldLineWaitMs = 2000;
    bool IsOpen() const { return m_hCom != nullptr; }

    // ---- frame builders (civ_frames.h): true when a frame was built and
    // written, false when none is defined (nothing sent). Each is the
    // codec's builder (civ_codec.h) for the active radio and one write. ----
    bool CmdReadFreq();
    bool CmdSetFreq(const char* freqText);
    bool CmdReadMode();
    bool CmdSetMode(int mode, int filter);
    bool CmdSetAnt(int n);
    bool CmdSetAtt(int index);
    bool CmdSetPreamp(int n);
    bool CmdSetAgc(int n);
    bool CmdSetDup(int index);
    bool CmdSelectVfo(int b);
    bool CmdVfoEqual();
    bool CmdVfoMemMode(int m);
    bool CmdSetAnf(int n);
    bool CmdSetNr(int n);
    bool CmdSetNb(int n);
    bool CmdReadAf();
    bool CmdSetAf(int level);
    bool CmdReadRf();
    bool CmdSetRf(int level);
    bool CmdReadSqlLevel();
    bool CmdSetSqlLevel(int level);
    bool CmdReadNrLevel();
    bool CmdSetNrLevel(int level);
    bool CmdReadPbtH();
    bool CmdSetPbtH(int level);
    bool CmdReadPbtL();
    bool CmdSetPbtL(int level);
    bool CmdReadNbLevel();
    bool CmdSetNbLevel(int level);
    bool CmdReadTxPower();
    bool CmdSetTxPower(int level);
    bool CmdReadCwSpeed();
    bool CmdSetCwSpeed(int level);
    bool CmdReadNbWidth();
    bool CmdSetNbWidth(int level);
    bool CmdReadRttyMark();
    bool CmdSetRttyMark(int n);
    bool CmdReadRttyShift();
    bool CmdSetRttyShift(int n);
    bool CmdReadRttyKeying();
    bool CmdSetRttyKeying(int n);
    bool CmdReadRttyNewLine();
    bool CmdSetRttyNewLine(int n);
    bool CmdReadTwinPeak();
    bool CmdSetTwinPeak(int n);
    bool CmdReadSql();
    bool CmdReadSMeter();
    bool CmdSetStep(int code);
    bool CmdSelectBank(int bank);
    bool CmdSelectChannel(int channel);
    bool CmdVfoToMem();
    bool CmdClearMemory();
    // name: the caller's buffer (size nameSize) is padded with blanks to at
    // least 9 characters.
    bool CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup, char* name,
                        size_t nameSize);
    template <size_t N>
    bool CmdWriteMemory(int bank, int channel, const char* freqText, int mode, int filter, int dup, char (&name)[N])
    {
        return CmdWriteMemory(bank, channel, freqText, mode, filter, dup, name, N);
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

    // ---- keeping in step with the radio (civ_receiver.h) ----
    enum class Step {
        InStep,      // the next frame's answer can only be its own
        NotWritten,  // the port refused the probe (after its box)
        Lost,        // the radio did not answer the probe within kResyncBoundMs (the notice has been shown
                     // unless m_QuietLoss)
        Busy,        // a resync below on the stack is under way
    };
    // Before an exchange's frame goes out: brings the link back in step
    // when an answer may still be owed (Resync), then drops what waits in
    // the input. Only on InStep may the frame go.
    Step GetInStep();
    // The link counts as in step again (a new start; tests).
    void ForgetUnanswered();
    // An answer may still be owed for a frame: the next exchange resyncs.
    bool OutOfStep() const { return m_OutOfStep; }
    // The last resync failed: the radio counts as gone until one succeeds.
    bool StepLost() const { return m_StepLost; }
    // A resync is under way (user input waits for its end).
    bool Resyncing() const { return m_Resyncing; }
    // Whether build (a frame builder's call) has a frame for its arguments;
    // nothing is written.
    template <typename Build> bool HasFrame(Build build)
    {
        m_BuildOnly = true;
        const bool built = build();
        m_BuildOnly = false;
        return built;
    }

    // ---- fields ----
    // m_RLSD, m_RING, m_CTS, m_DSR and their m_Prev... come from ModemLineState.
    char m_DevName[16] = "";                     // "COM%d" of the last open
    char m_ErrText[16] = "";                     // text of the last "COM-ERROR" box
    int32_t m_RxFrame[100] = {};                 // frame being received, one byte per slot
    std::unique_ptr<plat::SerialDevice> m_hCom;  // null whenever no port is held
    plat::LineSettings m_Dcb {};                 // configuration applied by the last open
    plat::LineSettings m_SavedDcb {};            // configuration before the last open
    int32_t m_Port = -1, m_Data = -1, m_Stop = -1, m_Baud = -1, m_Parity = -1, m_Handshake = -1;
    int32_t m_RxQueue = 10000;
    int32_t m_TxQueue = 10000;
    char m_OpNames[3][10] = {"OPEN", "CLOSE", "WRITE"};
    int32_t m_TxFrame[100] = {};  // last frame sent, one byte per slot
    int32_t m_RxIndex = 0;        // last stored slot of m_RxFrame; -1 before the first FE
    bool m_AwaitRefused = false;  // the last AwaitReply received an FA (250) frame
    // Frames written since the start (an exchange whose command delay saw
    // another frame go out knows its answer cannot be told apart).
    uint32_t m_FramesSent = 0;
    // The last WriteFrame was refused after its "COM-ERROR" box (a held
    // line, no room, a failed write); false after a frame written, and
    // when no port is held (no box: the exchange times out as before).
    bool m_WriteRefused = false;
    // "Radio OFF" notices of the exchange handed out since the start
    // (AwaitReply's time-out, a resync that found the radio gone).
    uint32_t m_RadioOffNotices = 0;
    // Set by the caller while the user has just been told that the radio
    // does not answer: a resync that finds it gone shows no notice again.
    bool m_QuietLoss = false;

    // Waits up to ms for input on the port (no event dispatching); true if
    // input is waiting.
    bool WaitInput(int ms);

    ~CIcomComPort();

private:
    void ComError(const char* text);
    int WriteFailed();  // the box and result of a write that did not go
    // Waits (dispatching events) while the handshake holds the output, at
    // most kHeldLineWaitMs; the line still holding it ("CTS", "DSR",
    // "XOFF"), or null once it is free or the port cannot tell.
    const char* AwaitLineFree();
    bool RadioSelected() const;  // RadioSelection 0..3
    // Writes f when built (keeping a copy in m_TxFrame); returns built.
    bool SendFrame(const CivFrame& f, bool built);

    // The receiver's frame, decoded into m_Heard (a copy of RadioState)
    // rather than into RadioState: ReceiveFrame takes it over at once, the
    // exchange only where the frame is news or the answer it waits for.
    int HearFrame();
    void TakeHeard() { RadioState = m_Heard; }
    // The frame last heard (of kind r) is one the radio sends on its own
    // (00, 01: a turned dial), never an answer.
    bool HeardNews(int r) const;
    // Takes the frame last heard when it is news; whether it was.
    bool TakeNews(int r);
    // The frame last heard carries the command (and sub-commands) of the
    // read query (a frame as m_TxFrame holds it, FE FE .. FD).
    bool HeardAnswerTo(const int32_t* query) const;
    // Reads what waits in the input frame by frame; news is taken, the
    // rest answers nothing sent now and is dropped.
    void DropStaleInput();
    // A frame went unanswered (or its answer cannot be told apart).
    void MarkUnanswered(const int32_t* frame);
    Step Resync();

    RadioStateValues m_Heard {};
    bool m_HeardDecoded = false;  // set when HearFrame decodes a frame into m_Heard (ReceiveFrame clears it)
    bool m_OutOfStep = false;
    bool m_StepLost = false;
    bool m_Resyncing = false;
    bool m_BuildOnly = false;  // HasFrame: the builders build and write nothing
    // Per probe read (kProbes in civ_receiver.cpp): an answer of that kind
    // may still come for a frame sent before the link was last in step.
    bool m_ProbeOwed[3] = {};
};

extern CIcomComPort IcomPort;
