#include "civ_receiver.h"

#include "civ_frames.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <string>
#include <unistd.h>

#include "common/msg.h"
#include "common/notice.h"
#include "common/strings.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "platform/clock.h"
#include "radio_records.h"
#include "radio_state.h"

ExchangeFence ExchangeBusy;
QPointer<QObject> PollTarget;
int32_t StatusLineNo = 1;

ExchangeFence& ExchangeFence::operator=(int value)
{
    if (value != 0)
        StartExchange();
    else
        ForgetStarted();
    return *this;
}

void ExchangeFence::Enter() { ++m_Running; }
void ExchangeFence::Leave()
{
    if (m_Running > 0)
        --m_Running;
}

namespace {

constexpr uint32_t kFrameLimitMs = 100;
constexpr uint32_t kReplyLimitMs = 200;

// Times the receiver went to sleep waiting for bytes.
uint64_t g_Wakeups = 0;
// Reply waits and resyncs ended (user input waited while they ran).
uint64_t g_InputHolds = 0;
// Inside a PortLossQuiet scope: the depth, and whether the port was held
// when the scope began or an exchange in it last looked.
int g_QuietDepth = 0;
bool g_PortWasHeld = false;

// Microseconds one character takes on the wire with the port's line
// settings (start bit, data bits, parity, stop bits).
int CharMicros(const plat::LineSettings& line)
{
    const uint32_t baud = line.baud > 0 ? line.baud : 9600;
    int halfBits = 2 * (1 + line.dataBits) + (line.parity != plat::Parity::None ? 2 : 0);
    halfBits += line.stopBits == plat::StopBits::Two ? 4 : (line.stopBits == plat::StopBits::OneHalf ? 3 : 2);
    return static_cast<int>((500000ull * static_cast<unsigned>(halfBits) + baud - 1) / baud);
}

// The least number of bytes the frame being received can have, from what
// has come of it (n bytes in frame[0..n-1]): the echo of the frame last sent
// is as long as that frame; a reply is at least FE FE to fr FB FD, and its
// command tells the shortest data it carries.
int ShortestFrame(const int32_t* frame, int n, const int32_t* sent)
{
    int sentLen = 0;
    while (sentLen < 100 && sent[sentLen] != CIV_END)
        ++sentLen;
    if (sentLen < 100 && sentLen >= 5) {
        bool echo = n > 2;
        for (int i = 0; echo && i < n && i <= sentLen; ++i)
            echo = frame[i] == sent[i];
        if (echo)
            return sentLen + 1;
    }
    if (n < 5)
        return 6;
    switch (frame[4]) {
    case CIV_CMD_TRANSCEIVE_FREQ:
    case CIV_CMD_READ_FREQ: return 10;  // 4 frequency bytes at least
    case CIV_CMD_TRANSCEIVE_MODE:
    case CIV_CMD_READ_MODE: return 7;  // the mode byte
    case CIV_CMD_LEVEL: return 9;      // sub command, hh ll
    case CIV_CMD_METER: return 8;      // sub command, one data byte
    case CIV_CMD_EXTENDED: return 8;
    default: return 6;
    }
}

// The most bytes a frame can have (the memory channel frame).
constexpr int kLongestFrame = CIV_LONGEST_FRAME;
static_assert(kLongestFrame <= static_cast<int>(sizeof(CIcomComPort::m_RxFrame) / sizeof(int32_t)));

// Frame assembly, one byte at a time; the state is the index of the last
// stored slot:
//   -1  waiting for an FE (any other byte is skipped);
//    0  one FE seen;
//   >0  in a frame: FE FE and what came after, or a lone FE and what came
//       after (a frame that is no CI-V frame, classified as such at its FD).
// No frame carries FE as data, so every FE is the first of a frame: an FE
// that comes after anything but an FE drops what was stored (a frame cut
// off by a collision, by a radio switched on in the middle of one, or one
// that never got its FD; bytes of noise) and starts a new frame; an FE
// right after it makes the two a preamble; a third FE after FE FE is
// skipped. So a frame with an FE inside it is never taken whole. Stores b
// (0..255, not FC) and tells whether the frame is whole (its FD stored).
bool TakeFrameByte(int32_t* frame, int32_t& last, int b)
{
    if (b == CIV_PREAMBLE) {
        if (last >= 0 && frame[last] == CIV_PREAMBLE) {
            frame[0] = frame[1] = CIV_PREAMBLE;  // FE FE, or FE FE FE: the preamble
            last = 1;
        } else {
            frame[0] = CIV_PREAMBLE;
            last = 0;
        }
        return false;
    }
    if (last < 0)
        return false;
    frame[++last] = b;
    return b == CIV_END;
}

// Sleeps for us microseconds (no event dispatching).
void SleepMicros(int us)
{
    if (us > 0)
        ::usleep(static_cast<useconds_t>(us));
}

// AwaitReply's share of the fence: it finishes the exchange that started it
// and holds the fence while it runs.
struct AwaitHold {
    explicit AwaitHold(ExchangeFence& f, bool finishesExchange) : fence(f), finishes(finishesExchange)
    {
        fence.Enter();
        if (finishesExchange)
            fence.FinishExchange();
    }
    ~AwaitHold()
    {
        fence.Leave();
        if (finishes)
            ++g_InputHolds;
    }
    ExchangeFence& fence;
    bool finishes;
};

void PostToPollTarget(QEvent::Type type)
{
    if (PollTarget)
        QCoreApplication::postEvent(PollTarget.data(), new QEvent(type));
}

// Kinds that carry values.
bool IsData(int r)
{
    return r == RK_FREQ || r == RK_MODE || r == RK_LEVEL || r == RK_SQL || r == RK_SMETER || r == RK_MEMORY;
}

// The reads that bring the link back in step: every radio answers them,
// and each answer carries its command. The first one of whose kind no
// answer may still be owed is sent.
struct Probe {
    bool (CIcomComPort::*send)();
    int command, sub;  // the read (sub -1: none)
    int kind;          // its answer
};
constexpr Probe kProbes[] = {
    {&CIcomComPort::CmdReadFreq, CIV_CMD_READ_FREQ, -1, RK_FREQ},
    {&CIcomComPort::CmdReadMode, CIV_CMD_READ_MODE, -1, RK_MODE},
    {&CIcomComPort::CmdReadSMeter, CIV_CMD_METER, CIV_METER_SMETER, RK_SMETER},
};
constexpr int kProbeCount = static_cast<int>(sizeof kProbes / sizeof kProbes[0]);
static_assert(kProbeCount == 3, "m_ProbeOwed has one flag per probe");

// Whether the frame (FE FE .. FD) is the probe's read.
bool IsProbeRead(const int32_t* frame, const Probe& p)
{
    if (frame[0] != CIV_PREAMBLE || frame[4] != p.command)
        return false;
    return p.sub < 0 ? frame[5] == CIV_END : frame[5] == p.sub && frame[6] == CIV_END;
}

bool Stands(int r)
{
    switch (r) {
    case RK_FREQ:
    case RK_MODE:
    case RK_LEVEL:
    case RK_SQL:
    case RK_SMETER:
    case RK_MEMORY:
    case RK_FA:
    case RK_FB:
    case RK_FC:
    case RK_FOREIGN:
    case RK_ECHO: return true;
    default: return false;
    }
}

}  // namespace

// Reads and assembles one frame (TakeFrameByte; within the frame time limit
// from its last FE, at most kLongestFrame bytes); the codec classifies it and
// decodes it into m_Heard.
int CIcomComPort::HearFrame()
{
    if (!WaitInput(0))
        return RK_NOTHING;  // nothing waiting, or no port (any more)
    if (RadioSelection < 0 || RadioSelection > 3)
        return RK_UNKNOWN;

    m_RxIndex = -1;
    m_RxFrame[0] = -1;
    uint32_t start = plat::TickCount();
    for (;;) {
        // The limit is tested before a byte is taken, so that what waits
        // stays for the next call and the frames in it are found there.
        uint32_t elapsed = plat::TickCount() - start;
        if (elapsed > kFrameLimitMs)
            return RK_TIMEOUT;
        int b = ReadByte();
        if (!m_hCom)
            return RK_NOTHING;  // the device went away
        if (b == CIV_COLLISION) {
            ClrRXBuf();
            return RK_FC;
        }
        if (b < 0) {
            // Nothing yet, or a read that failed (its box is shown).
        } else if (TakeFrameByte(m_RxFrame, m_RxIndex, b)) {
            break;
        } else if (m_RxIndex >= kLongestFrame - 1) {
            // Longer than any frame: dropped. (An FE at its end starts the
            // next frame instead: TakeFrameByte.)
            return RK_FOREIGN;
        }
        if (b == CIV_PREAMBLE)
            start = plat::TickCount();  // the time limit runs from the last FE
        if (b == -1) {
            // Nothing yet (no event dispatching meanwhile). Bytes come one
            // character time apart: rather than wake for each, sleep while
            // all but the last byte of the shortest frame this can still be
            // are on the wire, then wait on the device for the next one.
            elapsed = plat::TickCount() - start;
            int left = static_cast<int>(kFrameLimitMs) - static_cast<int>(elapsed) + 1;
            if (left < 1)
                left = 1;
            ++g_Wakeups;
            const int have = m_RxIndex + 1;
            const int missing = have > 0 ? ShortestFrame(m_RxFrame, have, m_TxFrame) - have : 0;
            if (missing > 1) {
                const int us = (missing - 1) * CharMicros(m_Dcb);
                SleepMicros(us < left * 1000 ? us : left * 1000);
            } else {
                WaitInput(left);
            }
        }
    }

    m_Heard = RadioState;
    m_HeardDecoded = true;
    return CivDecode(m_RxFrame, m_RxIndex, ActiveCivRadio(), m_Heard);
}

int CIcomComPort::ReceiveFrame()
{
    // m_Heard holds what the last whole frame gave: only a frame decoded
    // now may be taken (not on nothing waiting, FC, a time-out, a frame
    // too long), or an older frame's values would come back.
    m_HeardDecoded = false;
    const int r = HearFrame();
    if (m_HeardDecoded)
        TakeHeard();
    return r;
}

bool CIcomComPort::HeardNews(int r) const
{
    return IsData(r) && m_RxIndex >= 5 && m_RxFrame[0] == CIV_PREAMBLE
        && (m_RxFrame[4] == CIV_CMD_TRANSCEIVE_FREQ || m_RxFrame[4] == CIV_CMD_TRANSCEIVE_MODE);
}

bool CIcomComPort::TakeNews(int r)
{
    if (!HeardNews(r))
        return false;
    TakeHeard();
    return true;
}

bool CIcomComPort::HeardAnswerTo(const int32_t* query) const
{
    // The query's command and sub-commands stand between its addresses and
    // its FD; the answer repeats them before its data.
    int end = 4;
    while (end < 100 && query[end] != CIV_END)
        ++end;
    if (end <= 4 || end >= 100 || m_RxIndex < end)
        return false;
    for (int i = 4; i < end; ++i)
        if (m_RxFrame[i] != query[i])
            return false;
    return true;
}

uint64_t CivReceiverWakeups() { return g_Wakeups; }
uint64_t CivInputHolds() { return g_InputHolds; }

PortLossQuiet::PortLossQuiet()
{
    if (g_QuietDepth++ == 0)
        g_PortWasHeld = IcomPort.IsOpen();
}

PortLossQuiet::~PortLossQuiet()
{
    if (g_QuietDepth > 0)
        --g_QuietDepth;
}

void CIcomComPort::DecodeFreqReply(int i) { CivDecodeFreq(m_RxFrame, i, ActiveCivRadio(), RadioState); }

void CIcomComPort::DecodeModeReply(int m, int f) { CivDecodeMode(m_RxFrame, m, f, ActiveCivRadio(), RadioState); }

int CIcomComPort::AwaitReply(int kind)
{
    AwaitHold hold(ExchangeBusy, true);
    m_AwaitRefused = false;
    const bool held = m_hCom != nullptr;
    if (held)
        g_PortWasHeld = true;
    else if (g_QuietDepth > 0 && g_PortWasHeld)
        return RK_TIMEOUT;  // the port went away in this scope: its box has told
    uint32_t start = plat::TickCount();
    for (;;) {
        int raw = HearFrame();
        if (raw == RK_FA)
            m_AwaitRefused = true;
        const bool news = TakeNews(raw);
        int r = Stands(raw) ? raw : RK_TIMEOUT;
        uint32_t elapsed = plat::TickCount() - start;
        if (elapsed > kReplyLimitMs)
            break;
        // The answer: FB, or the data of the read just sent (a data frame of
        // another command, or the radio's news, answers nothing asked).
        if (r == kind && r != RK_TIMEOUT && (!IsData(kind) || (!news && HeardAnswerTo(m_TxFrame)))) {
            TakeHeard();
            return r;
        }
        if (held && !m_hCom && g_QuietDepth > 0) {
            MarkUnanswered(m_TxFrame);
            return RK_TIMEOUT;  // gone while waiting: its box has been shown
        }
        if (raw == RK_NOTHING) {
            int left = static_cast<int>(kReplyLimitMs) - static_cast<int>(elapsed) + 1;
            ++g_Wakeups;
            WaitInput(left > 0 ? left : 1);
        }
    }
    // An FA in time is the radio's answer (it refused the frame). Without
    // any answer one may still come, before the notice is over too.
    if (!m_AwaitRefused)
        MarkUnanswered(m_TxFrame);
    ++m_RadioOffNotices;
    TimedNotice(CivMsgCaption, CivMsgRadioOff, 1000, 0, 0, 500, 100);
    return RK_TIMEOUT;
}

int CIcomComPort::PollOnce()
{
    AwaitHold hold(ExchangeBusy, false);
    int r = HearFrame();
    // No exchange waits now: a data frame that is not the radio's news
    // answers a query whose wait has ended. It came late; its values are of
    // another moment and are passed over.
    if (IsData(r) && !TakeNews(r))
        return r;
    switch (r) {
    case RK_FREQ: PostToPollTarget(UM_DIGITS_REDRAW); break;
    case RK_MODE:
    case RK_SQL:
        StatusLineNo = 1;
        PostToPollTarget(UM_STATUSLINE_REDRAW);
        break;
    case RK_SMETER:
        SMeterText(SMeterRaw, SMeterMode == SMETER_S_VALUES ? SMETER_S_VALUES : SMETER_NUMBERS);
        StatusLineNo = 1;
        PostToPollTarget(UM_STATUSLINE_REDRAW);
        break;
    case RK_FA:
        if (ConfirmationOn)
            TimedNotice(CivMsgCaption, "Data NOT OK", 300, 0, 0, 200, 150);
        break;
    case RK_FB:
        if (ConfirmationOn)
            TimedNotice(CivMsgCaption, "Data OK", 300, 0, 0, 200, 150);
        break;
    case RK_FC: TimedNotice(CivMsgCaption, "Collision on ICOM-Bus", 300, 0, 0, 200, 150); break;
    case RK_TIMEOUT: TimedNotice(CivMsgCaption, CivMsgRadioOff, 300, 0, 0, 500, 100); break;
    default: break;
    }
    return r;
}

int CIcomComPort::WaitReply(int kind)
{
    ExchangeBusy.StartExchange();
    const uint32_t sent = m_FramesSent;
    DelayMs(static_cast<uint32_t>(CmdDel > 0 ? CmdDel : 0));
    if (m_FramesSent != sent) {
        // Another exchange went out during the delay, so which answer is
        // whose cannot be told. That exchange resynced first (GetInStep: its
        // probe's answer came after this frame's) or left the link out of
        // step; this one ends without an answer, and without the notice.
        ExchangeBusy.FinishExchange();
        m_AwaitRefused = false;
        return 0;
    }
    return AwaitReply(kind) == kind ? 1 : 0;
}

int CIcomComPort::WaitReplyNoDelay(int kind)
{
    ExchangeBusy.StartExchange();
    return AwaitReply(kind) == kind ? 1 : 0;
}

// ---- keeping in step with the radio

void CIcomComPort::ForgetUnanswered()
{
    m_OutOfStep = m_StepLost = false;
    for (bool& owed : m_ProbeOwed)
        owed = false;
}

void CIcomComPort::MarkUnanswered(const int32_t* frame)
{
    m_OutOfStep = true;
    for (int k = 0; k < kProbeCount; ++k)
        if (IsProbeRead(frame, kProbes[k]))
            m_ProbeOwed[k] = true;
}

void CIcomComPort::DropStaleInput()
{
    // A frame being received is read whole; within one frame time.
    const uint32_t start = plat::TickCount();
    while (m_hCom && WaitInput(0) && plat::TickCount() - start <= kFrameLimitMs) {
        const int r = HearFrame();
        TakeNews(r);
        if (r == RK_NOTHING || r == RK_UNKNOWN)
            break;
    }
    if (m_hCom && WaitInput(0))
        ClrRXBuf();
}

CIcomComPort::Step CIcomComPort::GetInStep()
{
    // Without a port or a radio there is nothing to be in step with.
    if (!m_hCom || !RadioSelected())
        return Step::InStep;
    if (m_Resyncing)
        return Step::Busy;
    // An exchange in its command delay (this one runs inside it): its
    // answer and this one's could not be told apart.
    if (ExchangeBusy.Started() > 0)
        MarkUnanswered(m_TxFrame);
    if (m_OutOfStep) {
        const Step s = Resync();
        if (s != Step::InStep)
            return s;
    }
    DropStaleInput();
    return Step::InStep;
}

CIcomComPort::Step CIcomComPort::Resync()
{
    struct Hold {
        explicit Hold(CIcomComPort& p) : port(p)
        {
            port.m_Resyncing = true;
            ExchangeBusy.Enter();  // the pollers stay off: the probe's answer is ours
        }
        ~Hold()
        {
            port.m_Resyncing = false;
            ExchangeBusy.Leave();
            ++g_InputHolds;
            // The input held back is taken at the event loop's next pass:
            // woken, as some platforms look at held input only then.
            if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance())
                events->wakeUp();
        }
        CIcomComPort& port;
    };
    int probe = -1;
    auto sendProbe = [this, &probe]() -> bool {
        probe = 0;
        while (probe < kProbeCount && m_ProbeOwed[probe])
            ++probe;
        if (probe == kProbeCount)
            probe = 0;  // every kind may be owed: the frequency read all the same
        return (this->*kProbes[probe].send)() && !m_WriteRefused;
    };
    int32_t sent[100];
    {
        Hold hold(*this);
        DropStaleInput();
        if (!sendProbe())
            return m_WriteRefused ? Step::NotWritten : Step::InStep;
        std::copy(m_TxFrame, m_TxFrame + 100, sent);
        const uint32_t start = plat::TickCount();
        uint32_t events = start;
        int resends = 0;
        for (;;) {
            const int r = HearFrame();
            if (!m_hCom)
                return Step::Lost;  // the port went away: its box has told
            if (!TakeNews(r) && r == kProbes[probe].kind && HeardAnswerTo(sent)) {
                // Everything owed came before this: in step.
                ForgetUnanswered();
                return Step::InStep;
            }
            if (r == RK_FC && resends < kProbeCount) {
                // The probe may have been lost in the collision: another one,
                // of another kind, so that an answer to this one is not
                // taken for it.
                ++resends;
                m_ProbeOwed[probe] = true;
                if (!sendProbe())
                    return m_WriteRefused ? Step::NotWritten : Step::Lost;
                std::copy(m_TxFrame, m_TxFrame + 100, sent);
            }
            const uint32_t now = plat::TickCount();
            if (now - start >= kResyncBoundMs)
                break;
            if (r == RK_NOTHING) {
                const uint32_t left = kResyncBoundMs - (now - start);
                ++g_Wakeups;
                WaitInput(static_cast<int>(left < kResyncSliceMs ? left : kResyncSliceMs));
            }
            // The windows repaint meanwhile; clicks and keys wait until the
            // link is in step (none of them can start an exchange now).
            if (plat::TickCount() - events >= kResyncSliceMs) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                events = plat::TickCount();
            }
        }
        m_ProbeOwed[probe] = true;
        m_StepLost = true;
    }
    // The radio counts as gone; the next exchange tries again.
    if (!m_QuietLoss) {
        ++m_RadioOffNotices;
        TimedNotice(CivMsgCaption, CivMsgRadioOff, 1000, 0, 0, 500, 100);
    }
    return Step::Lost;
}
