// CI-V receiver and the request-reply exchange.
//
//   IcomPort.ReceiveFrame()      one frame from the port, classified by the codec
//                                (CivDecode, civ_codec.h: ReplyKind and RK_* there)
//   IcomPort.AwaitReply(kind)    frames for at most 200 ms until kind; kind or -3
//   IcomPort.PollOnce()          one poll step: at most one frame, redraw events
//   IcomPort.WaitReply(kind)     ExchangeBusy.StartExchange(), DelayMs(CmdDel), AwaitReply; 1 if kind came
//   IcomPort.WaitReplyNoDelay(k) the same without the delay
//   IcomPort.GetInStep()         before a frame: resync when an answer may be owed
//
// One command: call its builder (civ_frames.h), then WaitReply(kind). The
// sequence "ExchangeBusy.StartExchange(); DelayMs(CmdDel);
// AwaitReply(kind)" is the same thing. ReceiveFrame, AwaitReply and PollOnce
// read the port without dispatching events; DelayMs and the timed messages
// dispatch them.
//
// Keeping in step with the radio. A radio answers its frames in the order
// they came, but an answer may come after its frame's 200 ms: FB and FA
// name no command, and a data answer names only its command, so a late one
// could be taken for the answer to a later frame. Therefore:
//   * A reply is taken (its values into RadioState) only by the wait for the
//     query it answers: the awaited kind, carrying the command and
//     sub-commands of the frame sent. The radio's own news (00, 01: its dial
//     or mode turned by hand) is taken whoever reads it; PollOnce takes
//     nothing else.
//   * When no answer came in time (no FB, FA or data frame), or another
//     exchange went out during an exchange's command delay, the link is out
//     of step: an answer may still be owed. Before the next exchange's frame
//     goes out, GetInStep resyncs: it sends a probe, a read whose answer
//     carries its command (03, or 04 or 15 02 where an answer of that kind
//     may still be owed), and drops every frame until the probe's answer.
//     As the radio answers in order, everything owed came before it. Events
//     other than user input are processed meanwhile (the windows repaint,
//     clicks and keys wait for the end of the resync).
//   * When the probe is not answered within kResyncBoundMs the radio counts
//     as gone: nothing is sent (OpResult::NotInStep), the notice is shown,
//     and the next exchange tries again with another probe.
//   * Before every frame what waits in the input is read and dropped, the
//     radio's news taken: it answers nothing sent now.
// This holds for any lateness up to kResyncBoundMs, and beyond it for
// answers up to three failed resyncs in a row (each probe a read of its own
// kind); only when all three probe kinds are owed is 03 sent again though an
// old answer to 03 may still come.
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

// Keeping in step (above): how long a probe's answer is waited for, and how
// often events are processed meanwhile.
inline constexpr uint32_t kResyncBoundMs = 3000;
inline constexpr uint32_t kResyncSliceMs = 20;

// The fence flag (see above). Reads as 0 or 1.
class ExchangeFence {
public:
    operator int() const { return Busy() ? 1 : 0; }
    // An exchange started and not yet finished, or a wait running.
    bool Busy() const { return m_Tokens + m_Running > 0; }
    // Exchanges whose frame went out and whose wait has not begun (in their
    // command delay).
    int Started() const { return m_Tokens; }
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
// How many reply waits (AwaitReply) and resyncs have ended since the start.
// User input waits while one runs (a reply wait processes no events, a
// resync none but timers and repaints), so a click's release may still be
// queued when it ends; a repeat that sees this count change does not take
// the button for held.
uint64_t CivInputHolds();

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
