// Placement of top-level windows by their outer rectangle.
#include "common/win_place.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "common/msg.h"

namespace {

// How long after showing a frame arriving late still moves the window: the
// window manager frames it within moments; later frame changes (a theme, a
// maximised window without borders) are the user's business.
constexpr int kSettleMs = 3000;

QSize FrameExtra(const QWidget* w)
{
    const QRect outer = w->frameGeometry();
    return outer.size() - w->size();
}

// Watches one window until its frame is known and the outer rectangle
// stands where it should.
class OuterRectKeeper : public QObject {
public:
    OuterRectKeeper(QWidget* window, const QRect& target) : QObject(window), m_Window(window), m_Target(target)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kSettleMs, this, [this] { deleteLater(); });
    }

    // Inner size and frame position for the frame extra known now.
    void Apply()
    {
        m_Extra = FrameExtra(m_Window);
        m_Window->resize(std::max(1, m_Target.width() - m_Extra.width()),
                         std::max(1, m_Target.height() - m_Extra.height()));
        m_Window->move(m_Target.topLeft());
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (obj == m_Window && !m_Applying) {
            switch (e->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::UpdateRequest:
                // Only a new frame is answered: a window the user moves
                // keeps its frame and stays where the user put it.
                if (FrameExtra(m_Window) != m_Extra) {
                    m_Applying = true;
                    Apply();
                    m_Applying = false;
                }
                break;
            default: break;
            }
        }
        return QObject::eventFilter(obj, e);
    }

private:
    QWidget* m_Window;
    QRect m_Target;
    QSize m_Extra;
    bool m_Applying = false;
};

}  // namespace

QRect OuterRect(const QWidget* window) { return window->frameGeometry(); }

void ShowAtOuterRect(QWidget* window, const QRect& r)
{
    if (!window)
        return;
    auto* keeper = new OuterRectKeeper(window, r);
    // Before the window exists its frame is unknown: a position given now
    // is the frame's, the size is the outer one until the frame is known.
    keeper->Apply();
    window->show();
    keeper->Apply();
}

QWidget* OwnerWindow(QWidget* fallback)
{
    if (QWidget* main = MainWindow())
        return main;
    return fallback;
}
