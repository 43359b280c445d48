#include "radio/shell/level_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "radio/core/civ_receiver.h"

namespace {

// QScrollBar's own repeat times: the first repeat after 500 ms, then every 50.
constexpr int kFirstRepeatMs = 500;
constexpr int kRepeatMs = 50;
// How often input that waits, and an action's end, look again whether the
// exchange under way is over.
constexpr int kRetryMs = 10;
// One notch of a wheel in angleDelta's units (QWheelEvent: eighths of a
// degree, 15 degrees a notch).
constexpr int kNotch = 120;
// The focus frame's width in pixels.
constexpr int kFocusFramePx = 2;

}  // namespace

LevelBar::LevelBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setRange(0, 255);
    setSingleStep(1);
    setPageStep(10);
    setFocusPolicy(Qt::StrongFocus);
    // Takes what waits, then the end of the action.
    m_Retry.setSingleShot(true);
    m_Retry.setInterval(kRetryMs);
    connect(&m_Retry, &QTimer::timeout, this, [this] { TakeDeferred(); });
}

bool LevelBar::Stepping() const { return m_StepDepth > 0 || ExchangeBusy.Busy(); }

bool LevelBar::event(QEvent* e)
{
    bool input = false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: input = true; break;
    case QEvent::KeyPress: {
        // An auto-repeated key is dropped instead (keyPressEvent).
        auto* k = static_cast<QKeyEvent*>(e);
        input = KeyAction(k->key()) != SliderNoAction && !k->isAutoRepeat();
        break;
    }
    default: break;
    }
    if (!input || (!Stepping() && m_Deferred.empty()))
        return QScrollBar::event(e);
    // A move of the thumb that waits is folded into the next.
    if (e->type() == QEvent::MouseMove && !m_Deferred.empty() && m_Deferred.back()->type() == QEvent::MouseMove)
        m_Deferred.pop_back();
    m_Deferred.emplace_back(e->clone());
    e->accept();
    // A step of the bar takes it when it returns; an exchange that is not
    // the bar's own (the resend at an action's end, another window's)
    // leaves it to the retry.
    if (m_StepDepth == 0)
        m_Retry.start();
    return true;
}

void LevelBar::TakeDeferred()
{
    if (m_Taking)
        return;  // the loop below goes on when the event in hand returns
    while (!m_Deferred.empty()) {
        if (m_StepDepth > 0)
            return;  // RunStep calls again when the step returns
        if (ExchangeBusy.Busy()) {
            m_Retry.start();
            return;
        }
        std::unique_ptr<QEvent> e = std::move(m_Deferred.front());
        m_Deferred.erase(m_Deferred.begin());
        // Past event(): what comes meanwhile waits behind the rest.
        m_Taking = true;
        QScrollBar::event(e.get());
        m_Taking = false;
    }
    TryEnd();
}

QAbstractSlider::SliderAction LevelBar::KeyAction(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return SliderSingleStepSub;
    case Qt::Key_Right:
    case Qt::Key_Down: return SliderSingleStepAdd;
    case Qt::Key_PageUp: return SliderPageStepSub;
    case Qt::Key_PageDown: return SliderPageStepAdd;
    case Qt::Key_Home: return SliderToMinimum;
    case Qt::Key_End: return SliderToMaximum;
    default: return SliderNoAction;
    }
}

void LevelBar::RunStep(const std::function<void()>& step, bool endsAction)
{
    ++m_StepDepth;
    step();
    --m_StepDepth;
    if (endsAction)
        m_EndPending = true;
    // Input that came inside the step's waits is taken now.
    if (m_StepDepth == 0)
        TakeDeferred();
    TryEnd();
}

void LevelBar::Rearm(int ms)
{
    m_Holds = CivInputHolds();
    const SliderAction action = repeatAction();
    if (action != SliderNoAction)
        setRepeatAction(action, std::max(ms, kRepeatMs), kRepeatMs);
}

void LevelBar::EndAction()
{
    m_EndPending = true;
    TryEnd();
}

void LevelBar::TryEnd()
{
    if (!m_EndPending || m_StepDepth > 0 || !m_Deferred.empty())
        return;  // the step under way, or the input that waits, calls again
    if (ExchangeBusy.Busy()) {
        m_Retry.start();
        return;
    }
    m_EndPending = false;
    emit actionEnded();
}

void LevelBar::keyPressEvent(QKeyEvent* e)
{
    const SliderAction action = KeyAction(e->key());
    if (action == SliderNoAction) {
        QScrollBar::keyPressEvent(e);
        return;
    }
    e->accept();
    if (e->isAutoRepeat() && Stepping())
        return;
    RunStep([this, action] { triggerAction(action); });
}

void LevelBar::keyReleaseEvent(QKeyEvent* e)
{
    QScrollBar::keyReleaseEvent(e);
    if (KeyAction(e->key()) != SliderNoAction && !e->isAutoRepeat())
        EndAction();
}

void LevelBar::mousePressEvent(QMouseEvent* e)
{
    QElapsedTimer since;
    since.start();
    // The first step; QScrollBar arms its repeat before it.
    RunStep([this, e] { QScrollBar::mousePressEvent(e); });
    Rearm(kFirstRepeatMs - static_cast<int>(since.elapsed()));
}

void LevelBar::mouseMoveEvent(QMouseEvent* e)
{
    RunStep([this, e] { QScrollBar::mouseMoveEvent(e); });
}

void LevelBar::mouseReleaseEvent(QMouseEvent* e)
{
    // The thumb's release sends its position.
    RunStep([this, e] { QScrollBar::mouseReleaseEvent(e); });
    EndAction();
}

void LevelBar::wheelEvent(QWheelEvent* e)
{
    // Taken here, also a part of a notch: the window behind must not scroll.
    e->accept();
    // Up raises, as on the frequency display; in Qt a positive x is a turn
    // to the left, and inverted() tells that the deltas are turned round.
    const QPoint angle = e->angleDelta();
    int delta = angle.y() != 0 ? angle.y() : -angle.x();
    if (e->inverted())
        delta = -delta;
    if (delta == 0)
        return;
    // What is left of a turn the other way does not count against this one.
    if ((m_WheelDelta > 0 && delta < 0) || (m_WheelDelta < 0 && delta > 0))
        m_WheelDelta = 0;
    m_WheelDelta += delta;
    const int notches = m_WheelDelta / kNotch;
    m_WheelDelta -= notches * kNotch;
    if (notches == 0)
        return;
    const SliderAction action = notches > 0 ? SliderSingleStepAdd : SliderSingleStepSub;
    // One step a notch, each with its exchange; the event's steps are one
    // action, which ends after them (and after the notches that wait).
    RunStep(
        [this, action, n = std::abs(notches)] {
            for (int i = 0; i < n; ++i)
                triggerAction(action);
        },
        true);
}

void LevelBar::paintEvent(QPaintEvent* e)
{
    QScrollBar::paintEvent(e);
    // QWidget's focusInEvent and focusOutEvent repaint the bar, also when
    // the window's activation takes the focus away or gives it back.
    if (!hasFocus())
        return;
    QPainter p(this);
    const QColor c = palette().color(QPalette::Highlight);
    const QRect r = rect();
    const int w = std::min({kFocusFramePx, r.width() / 2, r.height() / 2});
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
}

void LevelBar::timerEvent(QTimerEvent* e)
{
    const SliderAction action = repeatAction();
    if (action == SliderNoAction) {
        QScrollBar::timerEvent(e);
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window()) {
        setRepeatAction(SliderNoAction);
        return;
    }
    if (Stepping() || !m_Deferred.empty() || CivInputHolds() != m_Holds) {
        Rearm(kRepeatMs);
        return;
    }
    RunStep([this, e] { QScrollBar::timerEvent(e); });
    Rearm(kRepeatMs);
}
