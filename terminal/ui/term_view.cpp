#include "term_view.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstring>
#include <optional>

#include "term_ui.h"

namespace {

// A scroll bar that is painted again only when what it shows changed. A
// view that scrolls sets a new range and value several times in one pass,
// and at its end the slider stays where it was: the bar looks at itself once
// the pass is over and is painted only if its slider or ends changed.
class TermScrollBar : public QScrollBar {
public:
    explicit TermScrollBar(Qt::Orientation o) : QScrollBar(o) { }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (m_checkPending)
            return;
        m_checkPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checkPending = false;
                if (!m_shown || !(*m_shown == CurrentLook()))
                    update();
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* e) override
    {
        m_shown = CurrentLook();
        QScrollBar::paintEvent(e);
    }

private:
    // What the style draws from the range and value: the slider's place and
    // whether the value stands at either end.
    struct Look {
        QRect slider;
        bool atMin, atMax;
        QStyle::State state;
        bool operator==(const Look& o) const
        {
            return slider == o.slider && atMin == o.atMin && atMax == o.atMax && state == o.state;
        }
    };
    Look CurrentLook() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        opt.subControls = QStyle::SC_All;
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum(), opt.state};
    }
    std::optional<Look> m_shown;  // as last painted
    bool m_checkPending = false;
};

}  // namespace

CTermView::CTermView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBar(new TermScrollBar(Qt::Horizontal));
    setVerticalScrollBar(new TermScrollBar(Qt::Vertical));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // A bar whose range or value changed is painted alone: it fills its own
    // background (the window colour that lies under it), so the frame and
    // the splitter beneath it are not painted with it; and as both bars are
    // always shown, a new range does not lay the area out again (which
    // restacks both bars and repaints them whole).
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setAutoFillBackground(true);
        if (metaObject()->indexOfSlot("_q_showOrHideScrollBars()") >= 0)
            disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    }
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(false, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(true, action); });
}

void CTermView::OnBarAction(bool vertical, int action)
{
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    default: break;
    }
    const int pos = bar->sliderPosition();
    if (code >= 0) {
        if (vertical)
            OnVScroll(code, pos);
        else
            OnHScroll(code, pos);
    }
    // The bar shows the view's own position, whatever the slider computed.
    bar->setSliderPosition(bar->value());
}

void CTermView::Invalidate()
{
    m_dirty = true;
    viewport()->update();
}

int CTermView::ClientWidth() const { return viewport()->width(); }
int CTermView::ClientHeight() const { return viewport()->height(); }

void CTermView::UpdateWindow() { viewport()->repaint(); }

void CTermView::EnsureSurface()
{
    if (m_dcDepth > 0)
        return;  // never reallocate under an open ClientDC
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_surface.size() != size) {
        m_surface = QImage(size, QImage::Format_RGB32);
        m_surface.fill(Qt::white);
        m_dirty = true;
    }
}

CTermView::ClientDC::ClientDC(CTermView* view, bool tracked) : m_view(view), m_tracked(tracked)
{
    m_view->EnsureSurface();
    m_outer = m_view->m_dcDepth++ == 0;
}

QPainter& CTermView::ClientDC::Painter()
{
    if (!m_p) {
        if (!m_view->m_dc)
            m_view->m_dc = new QPainter(&m_view->m_surface);
        m_p = m_view->m_dc;
        m_p->save();
    }
    return *m_p;
}

CTermView::ClientDC::~ClientDC()
{
    if (m_p)
        m_p->restore();
    if (--m_view->m_dcDepth == 0 && m_view->m_dc) {
        m_view->m_dc->end();
        delete m_view->m_dc;
        m_view->m_dc = nullptr;
    }
    if (!m_tracked) {
        m_view->viewport()->update();
    } else if (!m_view->m_painted.isEmpty()) {
        m_view->viewport()->update(m_view->m_painted);
    }
    if (m_outer)
        m_view->m_painted = QRect();
}

void CTermView::DrawClient(const QRect* part)
{
    ClientDC dc(this);
    const QRect area = part ? *part : QRect(QPoint(0, 0), m_surface.size());
    dc->save();
    dc->setClipRect(area);
    dc->fillRect(area, Qt::white);
    OnDraw(*dc);
    dc->restore();
}

void CTermView::ScrollClientUp(int dy)
{
    if (dy <= 0)
        return;
    ClientDC dc(this);
    const int h = m_surface.height();
    if (dy < h) {
        // The rows move within the picture; what they uncover is drawn anew
        // by the caller.
        const qsizetype bpl = m_surface.bytesPerLine();
        uchar* bits = m_surface.bits();
        std::memmove(bits, bits + dy * bpl, static_cast<size_t>((h - dy) * bpl));
    }
}

void CTermView::BlitOpaque(const QImage& src, int x, int y)
{
    EnsureSurface();
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(m_surface.width(), x + src.width());
    const int y1 = std::min(m_surface.height(), y + src.height());
    if (x0 >= x1 || y0 >= y1 || src.format() != m_surface.format())
        return;
    const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
    const qsizetype dstBpl = m_surface.bytesPerLine();
    uchar* dst = m_surface.bits() + y0 * dstBpl + x0 * 4;
    const uchar* from = src.constBits() + (y0 - y) * src.bytesPerLine() + (x0 - x) * 4;
    for (int row = y0; row < y1; ++row) {
        std::memcpy(dst, from, bytes);
        dst += dstBpl;
        from += src.bytesPerLine();
    }
}

bool CTermView::event(QEvent* e)
{
    const int t = static_cast<int>(e->type());
    if (t > UM_BASE && t <= UM_TX_CLEAR) {
        OnUserMessage(t);
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void CTermView::paintEvent(QPaintEvent* e)
{
    EnsureSurface();
    if (m_dirty) {
        m_dirty = false;
        DrawClient(nullptr);
    }
    QPainter vp(viewport());
    vp.drawImage(e->rect(), m_surface, e->rect());
    PaintOverlay(vp);
}

void CTermView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    Invalidate();
}

bool CTermView::ApplyScrollCode(int code, int pos, int step, int& value)
{
    switch (code) {
    case SB_LINEUP: value -= 1; return true;
    case SB_LINEDOWN: value += 1; return true;
    case SB_PAGEUP: value -= step; return true;
    case SB_PAGEDOWN: value += step; return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: value = pos; return true;
    default: return false;
    }
}
