// CI-V receiver and the request-reply exchange.
//
//   IcomPort.ReceiveFrame()      one frame from the port, classified by the codec
//                                (CivDecode, civ_codec.h: ReplyKind and RK_* there)
//   IcomPort.AwaitReply(kind)    frames for at most 200 ms until kind; kind or -3
//   IcomPort.PollOnce()          one poll step: at most one frame, redraw events
//   IcomPort.WaitReply(kind)     ExchangeBusy.StartExchange(), DelayMs(CmdDel), AwaitReply; 1 if kind came
//   IcomPort.WaitReplyNoDelay(k) the same without the delay
//
// One command: call its builder (civ_frames.h), then WaitReply(kind). The
// sequence "ExchangeBusy.StartExchange(); DelayMs(CmdDel);
// AwaitReply(kind)" is the same thing. ReceiveFrame, AwaitReply and PollOnce
// read the port without dispatching events; DelayMs and the timed messages
// dispatch them.
//
// ExchangeBusy keeps the pollers off the bus while any exchange is under way.
// It counts: every StartExchange (the same as "ExchangeBusy = 1") is one
// exchange that the next AwaitReply finishes, and AwaitReply/PollOnce hold
// it while they run, so an exchange that runs inside another's command delay
// does not clear the fence for the one it interrupted. Pollers test it as an
// int (ExchangeBusy == 0).
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "civ_codec.h"
#include "icom_port.h"

// The fence flag (see above). Reads as 0 or 1.
class ExchangeFence {
public:
    operator int() const { return Busy() ? 1 : 0; }
    // An exchange started and not yet finished, or a wait running.
    bool Busy() const { return m_Tokens + m_Running > 0; }
    // One exchange has started (the next AwaitReply finishes it).
    void StartExchange() { ++m_Tokens; }
    // AwaitReply's part: the exchange it waits for is finished.
    void FinishExchange()
    {
        if (m_Tokens > 0)
            --m_Tokens;
    }
    // Forgets every exchange started and not finished; waits that are
    // running still hold the fence.
    void ForgetStarted() { m_Tokens = 0; }
    // The flag's assignment: any non-zero value is StartExchange, 0 is
    // ForgetStarted.
    ExchangeFence& operator=(int value);
    // Used by AwaitReply and PollOnce while they run.
    void Enter();
    void Leave();
    void ResetForTests()
    {
        m_Tokens = 0;
        m_Running = 0;
    }

private:
    int m_Tokens = 0;
    int m_Running = 0;
};
extern ExchangeFence ExchangeBusy;

// Window that PollOnce posts its redraw events to (the frequency display);
// null while none is open. Set it to the display window when it is created.
extern QPointer<QObject> PollTarget;
// Status line (1..3) that UM_STATUSLINE_REDRAW asks the display to redraw.
extern int32_t StatusLineNo;

// Posted events without data (QCoreApplication::postEvent of a plain QEvent
// of this type): handle them in the display window's event()/customEvent().
inline constexpr QEvent::Type UM_DIGITS_REDRAW = static_cast<QEvent::Type>(QEvent::User + 1);
inline constexpr QEvent::Type UM_STATUSLINE_REDRAW = static_cast<QEvent::Type>(QEvent::User + 2);

// How many times the receiver has waited for bytes since the start (each
// wait is one wake-up of the program); benchmarks read it.
uint64_t CivReceiverWakeups();

// While one of these lives (a scan or a memory run), a port that goes away (its device
// unplugged) is told by the port's own box alone: the exchange that meets the
// loss and the ones after it return at once, without the time-out notice.
// Outside such a scope every exchange without a port waits and ends in the
// notice, as with a port that could not be opened.
class PortLossQuiet {
public:
    PortLossQuiet();
    ~PortLossQuiet();
    PortLossQuiet(const PortLossQuiet&) = delete;
    PortLossQuiet& operator=(const PortLossQuiet&) = delete;
};

// Texts and caption of the timed messages.
inline constexpr const char* CivMsgCaption = "ICOM-Message";
inline constexpr const char* CivMsgRadioOff = "ERROR: Radio OFF/NOT equipped with this function";
