#include "term_view.h"

#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "term_ui.h"

CTermView::CTermView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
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
    if (m_dc)
        return;  // never reallocate under an open painter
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
    if (m_view->m_dc) {
        m_p = m_view->m_dc;
        m_p->save();
        m_owned = false;
    } else {
        m_p = new QPainter(&m_view->m_surface);
        m_view->m_dc = m_p;
        m_owned = true;
    }
}

CTermView::ClientDC::~ClientDC()
{
    if (m_owned) {
        m_p->end();
        delete m_p;
        m_view->m_dc = nullptr;
    } else {
        m_p->restore();
    }
    if (!m_tracked) {
        m_view->viewport()->update();
    } else if (!m_view->m_painted.isEmpty()) {
        m_view->viewport()->update(m_view->m_painted);
    }
    if (m_owned)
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
