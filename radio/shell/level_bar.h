// The horizontal level bar of LuICOM's dialogs (the Extended dialog's ten
// bars, the scan dialog's five): a QScrollBar 0..255 with a line step of 1
// and a page step of 10 that takes the keyboard focus.
//
// Keys as on a classic horizontal scroll bar: Left and Up one less, Right
// and Down one more, PgUp a page less, PgDn a page more, Home the minimum,
// End the maximum. (QScrollBar's inverted controls would turn Left and
// Right round.) An auto-repeated key that comes while a step's exchange is
// under way is dropped: it would start an exchange inside that one.
//
// Mouse: a click on an arrow is one step, on the shaft one page; a held
// button repeats the step while it is really held. Each step waits for its
// exchange, and while a reply wait or a resync runs, user input waits
// (civ_receiver.h), so a button's release may still be queued when the
// repeat comes round. A repeat is therefore dropped (and the bar looks
// again one repeat time later) while a step of the bar or any exchange is
// under way, and when a reply wait or a resync ended since the bar last
// looked (CivInputHolds); the next repeat comes one repeat time after the
// step before it has ended. A window that blocks this one (a box) ends the
// repeat: the release would not reach the bar.
//
// Wheel: as on the frequency display's digits, wheel up raises the level
// and wheel down lowers it, one step (the line step, through triggerAction
// as the keys) for each notch of 120 units of angleDelta, each step its own
// exchange. Smaller deltas (high-resolution wheels, touchpads) add up until
// they make a notch; a turn the other way starts the count anew. A wheel
// set to natural scrolling (inverted()) counts by its physical direction.
// A tilt or a horizontal wheel (x when y is 0) raises to the right. The
// wheel never reaches the window behind the bar.
//
// A press, a move or a release of the mouse, a wheel event, or a key press
// of the bar's keys, that comes while a step of the bar or any exchange is
// under way (in its command delay, where events are dispatched) waits until
// that is over, and is then taken in order, moves of the thumb folded into
// the latest: a frame that went out inside another's delay would leave that
// one without its answer, so that a radio that answers on time would need a
// resync.
//
// actionEnded() tells that a mouse, wheel or key action on the bar is over
// (the button or the key let go, the wheel's steps taken); it comes once
// the exchange under way has ended, never inside its command delay, and
// once for input that waited behind the action: notches that queued up
// during a step end with the last of them.
//
// The bar that has the keyboard shows it by a frame in the palette's
// Highlight colour around its edge, drawn over the style's own painting
// (not every style draws a focus rectangle on a scroll bar). It shows while
// the bar has the focus, so not in a window that is not active.
#pragma once

#include <QScrollBar>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Scroll codes of the dialogs' OnHScroll (the classic scroll-bar
// notifications).
enum ScrollCode {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

class LevelBar : public QScrollBar {
    Q_OBJECT
public:
    explicit LevelBar(QWidget* parent);

    // The slider action of a key (Qt::Key_*), SliderNoAction for a key the
    // bar does not take.
    static SliderAction KeyAction(int key);

signals:
    void actionEnded();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Runs what may step the bar (and wait for its exchange); the end of an
    // action let go meanwhile follows once the outermost one has returned.
    // With endsAction the action ends with the step, before the input that
    // waited behind it is taken (so that it ends once, after that input).
    void RunStep(const std::function<void()>& step, bool endsAction = false);
    // The repeat (when one is armed) comes again ms from now.
    void Rearm(int ms);
    void EndAction();
    void TryEnd();
    // A step of the bar or an exchange is under way.
    bool Stepping() const;
    // Takes the input that waited, once nothing is under way any more.
    void TakeDeferred();

    int m_StepDepth = 0;
    std::vector<std::unique_ptr<QEvent>> m_Deferred;
    bool m_Taking = false;
    bool m_EndPending = false;
    uint64_t m_Holds = 0;  // CivInputHolds when the bar last looked
    int m_WheelDelta = 0;  // the wheel's units short of a notch, + raises
    QTimer m_Retry;        // looks again once the exchange under way is over
};
