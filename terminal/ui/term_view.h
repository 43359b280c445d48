// Base of the two panes: a scroll area whose client area is kept in an
// image. Painting between paints (the receive view's live characters, the
// transmit view's rows) goes into the image through a ClientDC and shows at
// once; Invalidate makes the next paint lay the whole area out anew with
// OnDraw, as a repaint of the window would.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>

// Scroll-bar codes handed to OnHScroll / OnVScroll.
enum ScrollCode {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};

class CTermView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CTermView(QWidget* parent);

    // A scroll code applied to a position (step: the page); false for a
    // code that moves nothing.
    static bool ApplyScrollCode(int code, int pos, int step, int& value);

    void Invalidate();  // the whole client area, erased
    int ClientWidth() const;
    int ClientHeight() const;
    const QImage& Surface() const { return m_surface; }
    // Paints what is pending now instead of at the next pass of the loop.
    void UpdateWindow();

    // Painter on the client area outside of OnDraw (a nested one reuses the
    // painter already open). The painter is opened when first used, so a
    // scope that only copies pixels (SurfaceBits, BlitOpaque, a scroll)
    // costs no painter; it is closed when the outermost scope ends. While
    // any scope is open the client area's picture keeps its size.
    class ClientDC {
    public:
        // tracked: only the parts reported with Painted() are shown when it
        // ends (drawing between them must report what it changed); else the
        // whole area is.
        explicit ClientDC(CTermView* view, bool tracked = false);
        ~ClientDC();
        ClientDC(const ClientDC&) = delete;
        ClientDC& operator=(const ClientDC&) = delete;
        QPainter& operator*() { return Painter(); }
        QPainter* operator->() { return &Painter(); }

    private:
        QPainter& Painter();
        CTermView* m_view;
        QPainter* m_p = nullptr;  // the view's painter, once this scope used it (its state saved)
        bool m_outer;             // the outermost scope of the view
        bool m_tracked;
    };
    // A part of the client area drawn through a tracked ClientDC.
    void Painted(const QRect& r) { m_painted |= r; }

protected:
    virtual void OnDraw(QPainter& p) = 0;
    virtual void OnUserMessage(int msg) = 0;
    virtual void OnHScroll(int code, int pos) { }
    virtual void OnVScroll(int code, int pos) { }
    virtual void PaintOverlay(QPainter& p) { }

    // Erases the part (or all) of the client area and runs OnDraw on it.
    void DrawClient(const QRect* part);
    // Moves the client area's picture up by dy pixels.
    void ScrollClientUp(int dy);
    // Copies an opaque image (Format_RGB32) onto the client area at x, y,
    // cut at the area's edges: the pixels of a painter's drawImage there
    // without its per-call cost. Ignores a painter's clip.
    void BlitOpaque(const QImage& src, int x, int y);
    // The client area's picture for such copies (they show with the next update).
    QImage& SurfaceBits()
    {
        EnsureSurface();
        return m_surface;
    }

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override { }

private:
    void EnsureSurface();
    void OnBarAction(bool vertical, int action);

    QImage m_surface;
    QRect m_painted;
    bool m_dirty = true;
    QPainter* m_dc = nullptr;  // open on m_surface while a ClientDC scope uses it
    int m_dcDepth = 0;         // ClientDC scopes open
};
