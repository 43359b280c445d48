/*
 * Draws the scan display into an off-screen QImage, m_Picture, that is kept exactly the size of
 * the widget. Each drawing method paints its part into the picture and passes only the changed
 * rectangle to update(), and paintEvent copies the exposed area out. Everything drawn is read
 * straight from the shared scan globals (ScanKind, StepCount, StepFreq, StepLevel, CurStep and the
 * status flags), which the engine reaches through TheScanView. ScanDisp is the owned top-level
 * window that holds the view and registers itself in TheScanDisp. Clicks and keys pick a step only
 * while no scan runs, inside a ScanHandlerScope, and printing reproduces the two text lines and
 * the axes on one page.
 */
#include "radio/scan/scan_view.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <cstring>

#include "common/ansi.h"
#include "common/msg_win.h"
#include "common/strings.h"
#include "common/win_place.h"
#include "radio/core/freq_text.h"
#include "radio/core/radio_state.h"
#include "radio/core/scan_data.h"
#include "radio/core/scan_engine.h"
#include "radio/shell/luicom_windows.h"

// These are fixed 200-byte buffers holding the header and status text last drawn. PrintPage prints
// them, and paintEvent compares a freshly built header with HeaderText to find a stale picture.
char HeaderText[200] = "";
char StatusText[200] = "";
ScanDisp* TheScanDisp = nullptr;
ScanView* TheScanView = nullptr;

namespace {

// When this hook is set, it replaces the print dialog in OnFilePrint, and its boolean answer
// decides whether printing goes ahead.
ScanPrintHook g_PrintHook;

const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kMagenta(255, 0, 255);
const QColor kBlack(0, 0, 0);

// text without its leading blanks.
const char* NoLead(const char* text)
{
    while (*text == ' ')
        ++text;
    return text;
}

}  // namespace

void SetScanPrintHook(ScanPrintHook hook) { g_PrintHook = std::move(hook); }

ScanView::ScanView(QWidget* parent) : QWidget(parent)
{
    // PreCreateWindow: layout values, font and brush.
    m_Margin = 8;
    // These are starting values only: RecalcLayout later overwrites m_StepPitch and m_FirstX from
    // the width and StepCount.
    m_BottomMargin = 8;
    m_LineH = 14;
    m_CharW = 9;
    m_StepPitch = 4;
    m_FirstX = 12;
    m_TopY = 31;
    m_Font = QFont(QStringLiteral("Courier New"));
    m_Font.setStyleHint(QFont::TypeWriter);
    m_Font.setFixedPitch(true);
    m_Font.setWeight(QFont::Medium);
    // The whole character cell, descenders too, within one text band.
    for (int px = m_LineH; px > 6; --px) {
        // The loop tries pixel sizes from 14 down and stops at the first whose full height fits
        // the 14-pixel band. If none fits down to 7, the font stays at 7.
        m_Font.setPixelSize(px);
        if (QFontMetrics(m_Font).height() <= m_LineH)
            break;
    }
    // paintEvent fills every exposed pixel from the picture, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    // The engine's View() returns this pointer. The destructor clears it only if it still points
    // here.
    TheScanView = this;
    AttachScanDisplay(this);
}

ScanView::~ScanView()
{
    DetachScanDisplay(this);
    if (TheScanView == this)
        TheScanView = nullptr;
}

bool ScanView::EnsurePicture()
{
    // The picture is at least 1x1, so a zero-size widget still has a valid image. A size change
    // gives a new white picture marked for rebuilding, because the old contents are gone.
    const QSize size(qMax(1, width()), qMax(1, height()));
    if (m_Picture.size() == size)
        return true;
    m_Picture = QImage(size, QImage::Format_RGB32);
    m_Picture.fill(kWhite);
    m_Rebuild = true;
    return true;
}

// Shows the changed part of the picture.
void ScanView::Show(const QRect& area) { update(area); }

void ScanView::Invalidate()
{
    // This only flags a full rebuild for the next paint; it draws nothing now.
    m_Rebuild = true;
    update();
}

void ScanView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Invalidate();
}

void ScanView::paintEvent(QPaintEvent* e)
{
    EnsurePicture();
    // The picture is rebuilt whenever it no longer shows the state: after
    // an Invalidate, and when the table or the header changed behind its
    // back (a preparation that failed half-way, a library loaded).
    const QRect area = e->rect();
    if (m_Rebuild || StepCount != m_BuiltSteps || BuildHeader() != HeaderText) {
        OnDraw();
        if (!area.contains(rect()))
            update();  // the rest of the new picture too
    }
    QPainter p(this);
    // Picture and widget are the same size, so the exposed rectangle is copied to the same
    // coordinates.
    p.drawImage(area.topLeft(), m_Picture, area);
}

void ScanView::OnDraw()
{
    m_Rebuild = false;
    // Recording StepCount lets paintEvent notice a table that changed without an Invalidate.
    m_BuiltSteps = StepCount;
    m_Picture.fill(kWhite);
    RecalcLayout();
    DrawHeaderLine();
    DrawStatusLine();
    DrawAxes();
    // An empty first frequency means no table is prepared, so only the header, status line and
    // axes appear. Markers for steps 0..CurStep are redrawn, so a scan in progress reappears up to
    // where it was. With CurStep 0, no marker is drawn.
    if (StepFreq[0][0] != '\0') {
        if (CurStep > 0)
            for (int i = 0; i <= CurStep && i < kScanSteps; ++i)
                DrawStepMarker(i);
        for (int i = 0; i < StepCount && i < kScanSteps; ++i)
            DrawLevelBar(i);
    }
}

void ScanView::RecalcLayout()
{
    const int w = width();
    // With no steps the layout is left alone, which avoids dividing by zero.
    if (StepCount <= 0)
        return;
    // The steps share the width less three margins. For example, a 594-pixel view with 100 steps
    // gives (594-24)/100 = 5 pixels per step, and the first step lands at x = 5+8 = 13.
    m_StepPitch = (w - 3 * m_Margin) / StepCount;
    if (m_StepPitch < 1)
        m_StepPitch = 1;
    m_FirstX = m_StepPitch + m_Margin;
}

int ScanView::HitTestStep(int x) const
{
    // A click at or left of the first centre gives step 0, and one at or past the last centre
    // gives the last step. Between them, x must lie within half of some centre, or the result is
    // -1. For example, pitch 10 gives half 4 and a first centre of 18: step 0 covers 14..22, step
    // 1 covers 24..32, and x 23 gives -1.
    if (x <= m_FirstX)
        return 0;
    if (x >= m_FirstX + m_StepPitch * (StepCount - 1))
        return StepCount - 1;
    int half;
    if (m_StepPitch <= 1)
        half = 0;
    else if (m_StepPitch <= 3)
        half = 1;  // pitch 2 too: every pixel belongs to a step, a tie to the left one
    else
        half = static_cast<int>(m_StepPitch * 0.4);
    for (int i = 0; i < StepCount; ++i) {
        const int centre = m_FirstX + i * m_StepPitch;
        if (x >= centre - half && x <= centre + half)
            return i;
    }
    return -1;
}

void ScanView::DrawText(QPainter& p, int y, const char* text, const QColor& color)
{
    p.setFont(m_Font);
    p.setPen(color);
    QFontMetrics fm(m_Font);
    // y is the top of the text band; adding the ascent places the baseline so the glyphs start at
    // y.
    p.drawText(0, y + fm.ascent(), BoxTextToQString(text));
}

std::string ScanView::BuildHeader()
{
    // Every paint calls this to compare against HeaderText, so it only composes text and changes
    // no state.
    std::string h;
    const bool range = ScanKind == SCAN_RANGE || (ScanKind == SCAN_LIBRARY && OpMode == OPMODE_RANGE);
    if (ScanKind == SCAN_NONE) {
        h = "Select SCAN, M-SCAN or load a Library";
    } else {
        if (range) {
            h = ScanKind == SCAN_RANGE ? "SCAN:" : "LIB/scan:";
            h += NoLead(LoF);
            h += "-";
            h += NoLead(HiF);
            h += "/Step:";
            h += NoLead(StepText);
            h += "/";
            h += CurModeName;
            h += " ";
            h += CurFilterName;
        } else if (ScanKind == SCAN_MSCAN) {
            h = "M-SCAN:" + MScanFile;
        } else if (ScanKind == SCAN_LIBRARY && OpMode == OPMODE_MSCAN) {
            h = "LIB/m-scan:" + LibFile;
        } else {
            h = "LIB:" + LibFile;
        }
        static const char* const kAtt[4] = {"-", "1", "2", "3"};
        static const char* const kPamp[3] = {"-", "1", "2"};
        h += " Att:";
        // An Att outside 0..3, or a Preamp outside 0..2, leaves its field empty after the label
        // rather than indexing past the tables.
        if (Att >= 0 && Att <= 3)
            h += kAtt[Att];
        h += "/PAMP:";
        if (Preamp >= 0 && Preamp <= 2)
            h += kPamp[Preamp];
    }
    // Cutting to 199 characters lets StrCopy store the header with its terminator, and keeps the
    // comparison in paintEvent equal to what was stored.
    if (h.size() >= sizeof HeaderText)
        h.resize(sizeof HeaderText - 1);
    return h;
}

void ScanView::DrawHeaderLine()
{
    EnsurePicture();
    const std::string h = BuildHeader();
    StrCopy(HeaderText, h.c_str());
    QPainter p(&m_Picture);
    p.fillRect(0, 0, m_Picture.width(), m_LineH, kWhite);
    DrawText(p, 0, HeaderText, kBlue);
    Show(QRect(0, 0, m_Picture.width(), m_LineH));
}

void ScanView::DrawStatusLine()
{
    EnsurePicture();
    // With no scan kind the line is blanked. With a kind set but none of the three flags set,
    // StatusText keeps its earlier text.
    if (ScanKind == SCAN_NONE) {
        StatusText[0] = '\0';
    } else if (StatusStarted) {
        StrCopy(StatusText, "STARTED:");
        StrAppend(StatusText, StartStamp);
    } else if (StatusStopped || StatusRestarted) {
        StrCopy(StatusText, StatusStopped ? "STOPPED:" : "RESTARTED:");
        StrAppend(StatusText, StopStamp);
        StrAppend(StatusText, "/");
        if (CurStep >= 0 && CurStep < kScanSteps)
            StrAppend(StatusText, StepFreq[CurStep]);
    }
    QPainter p(&m_Picture);
    // Only the second text band is cleared, so the header above stays.
    p.fillRect(0, m_LineH, m_Picture.width(), m_LineH, kWhite);
    DrawText(p, m_LineH, StatusText, kRed);
    Show(QRect(0, m_LineH, m_Picture.width(), m_LineH));
}

void ScanView::ClearScanArea(ScanArea which)
{
    EnsurePicture();
    const int w = m_Picture.width();
    const int h = m_Picture.height();
    QRect area;
    // The StepMarkers strip is the bottom 6 rows, where DrawStepMarker draws. Spectrum is the plot
    // above the axis from m_TopY. Both start at m_FirstX, which lies right of the vertical axis at
    // m_Margin, so the axis survives. Any other value clears nothing.
    if (which == ScanArea::StepMarkers)
        area = QRect(QPoint(m_FirstX, h - 6), QPoint(w - 1, h - 1));
    else if (which == ScanArea::Spectrum)
        area = QRect(QPoint(m_FirstX, m_TopY), QPoint(w - 1, h - m_BottomMargin - 1));
    else
        return;
    QPainter p(&m_Picture);
    p.fillRect(area, kWhite);
    Show(area);
}

void ScanView::DrawAxes()
{
    EnsurePicture();
    const int w = m_Picture.width();
    const int h = m_Picture.height();
    QPainter p(&m_Picture);
    p.setPen(QPen(kBlack, 1));
    // The end point of a line is not part of it.
    p.drawLine(m_Margin, h - m_BottomMargin, m_Margin, m_TopY + 1);
    // The baseline lies m_BottomMargin pixels above the bottom and runs to 3 pixels short of the
    // right edge.
    p.drawLine(m_Margin, h - m_BottomMargin, w - 3, h - m_BottomMargin);
    Show(QRect(0, m_TopY, w, h - m_TopY));
}

void ScanView::DrawStepMarker(int i)
{
    EnsurePicture();
    const int h = m_Picture.height();
    const int x = m_FirstX + i * m_StepPitch;
    QPainter p(&m_Picture);
    p.setPen(QPen(kMagenta, 1));
    // The marker is a 3-pixel magenta tick in rows h-5..h-3, inside the strip that
    // ClearScanArea(StepMarkers) wipes.
    p.drawLine(x, h - 3, x, h - 5);
    Show(QRect(x, h - 5, 1, 3));
}

void ScanView::DrawLevelBar(int i)
{
    if (i < 0 || i >= kScanSteps)
        return;
    EnsurePicture();
    const int h = m_Picture.height();
    const int x = m_FirstX + i * m_StepPitch;
    const int y0 = h - m_BottomMargin - 1;
    const int level = StepLevel[i];
    if (level <= 0)
        return;
    // The bar rises level pixels from y0, one row above the axis, and is capped at m_TopY. For
    // example, height 200 gives y0 = 191: level 50 gives top 141 and covers rows 142..191, while
    // level 200 is capped at top 31.
    const int top = level > y0 - m_TopY ? m_TopY : y0 - level;
    QPainter p(&m_Picture);
    p.setPen(QPen(kRed, 1));
    // From y0 up to (not including) top, as a line drawn from y0 to top.
    p.drawLine(x, y0, x, top + 1);
    Show(QRect(x, top + 1, 1, y0 - top));
}

// ---------------------------------------------------------------------------
// Printing

void ScanView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 1);
    bool go;
    if (g_PrintHook) {
        go = g_PrintHook(printer);
    } else {
        QPrintDialog dlg(&printer, this);
        dlg.setMinMax(1, 1);
        go = dlg.exec() == QDialog::Accepted;
    }
    // Printing follows only an accepted dialog, or a true answer from the hook, and only when a
    // table is prepared. The page range is fixed at 1..1.
    if (!go || StepCount == 0)
        return;
    QPainter p;
    if (!p.begin(&printer))
        return;
    // The painter's origin is the corner of the printable area, so the page rectangle starts at
    // 0,0 with the printable size in device pixels.
    PrintPage(p, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    p.end();
}

void ScanView::PrintPage(QPainter& p, const QRect& page) const
{
    if (StepCount == 0)
        return;
    // The printer's default font; the axes keep the screen picture's
    // proportions at the page width, below the two lines.
    QFontMetrics fm(p.font());
    const int lineH = fm.height() + fm.leading();
    p.setPen(QPen(kBlack, 0));
    p.drawText(page.left(), page.top() + fm.ascent(), BoxTextToQString(HeaderText));
    p.drawText(page.left(), page.top() + lineH + fm.ascent(), BoxTextToQString(StatusText));
    // s scales the 602-pixel display width to the page width. For example, a page 4800 pixels wide
    // gives s of about 7.97, so the 8-pixel margin prints as 63 pixels.
    const double s = page.width() / 602.0;
    // The axes start below the two printed lines, offset by m_TopY less the two screen text bands
    // (31 - 28 = 3 screen pixels), scaled by s.
    const int top = page.top() + 2 * lineH + static_cast<int>(m_TopY * s - 2 * m_LineH * s);
    const int bottom = top + static_cast<int>((200 - m_TopY) * s);
    const int margin = static_cast<int>(m_Margin * s);
    const int axisY = bottom - static_cast<int>(m_BottomMargin * s);
    p.setPen(QPen(kBlack, qMax(1.0, s)));
    p.drawLine(page.left() + margin, axisY, page.left() + margin, top);
    p.drawLine(page.left() + margin, axisY, page.right() - static_cast<int>(2 * s), axisY);
}

// ---------------------------------------------------------------------------
// Mouse and keys

void ScanView::mousePressEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(point);
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(point);
    else
        QWidget::mousePressEvent(e);
}

int ScanView::ClickedStep(QPoint point) const
{
    // No step is picked while a scan runs or when the table is empty. A click between steps gives
    // -1.
    if (ScanRunning || StepCount == 0)
        return -1;
    return HitTestStep(point.x());
}

// The clicked step becomes the current frequency and mode.
static void TakeStep(int i)
{
    StrCopy(CurFreqText, StepFreq[i]);
    CurMode = StepMode[i];
    ModeIndexToName(CurMode, CurModeName);
}

void ScanView::OnLButtonDown(QPoint point)
{
    const int i = ClickedStep(point);
    if (i < 0)
        return;
    // This counts the handler as on the stack during TuneToStep, so a close asked for meanwhile is
    // deferred. The QPointer then tells whether the view was deleted in the meantime, in which
    // case nothing more is drawn.
    ScanHandlerScope busy;
    QPointer<ScanView> self(this);
    // A step the radio was never told of is not taken.
    const bool tuned = TuneToStep(i);
    if (!self || !tuned)
        return;
    ClearScanArea(ScanArea::StepMarkers);
    DrawStepMarker(i);
    TakeStep(i);
}

void ScanView::OnRButtonDown(QPoint point)
{
    const int i = ClickedStep(point);
    if (i < 0)
        return;
    ScanHandlerScope busy;
    // The right button makes the step current without tuning the radio, then shows its frequency
    // in a 200 by 100 notice at the click.
    TakeStep(i);
    // The notice is a window of its own: its rectangle is in screen
    // coordinates, at the click point.
    const QPoint g = mapToGlobal(point);
    ShowMsgWin(this, "Frequency", CurFreqText, 1000, g.x(), g.y(), g.x() + 200, g.y() + 100);
}

void ScanView::keyPressEvent(QKeyEvent* e)
{
    // Keys are accepted and dropped while a scan runs or no table exists, so they do not reach the
    // parent.
    if (ScanRunning || StepCount == 0) {
        e->accept();
        return;
    }
    OnKeyDown(e->key());
    e->accept();
}

void ScanView::OnKeyDown(int key)
{
    if (ScanRunning || StepCount == 0)
        return;
    ScanHandlerScope busy;
    QPointer<ScanView> self(this);
    // Home and End jump to the first and last step, and Up and Down wrap around the table. Any
    // other key keeps CurStep, which is then tuned again.
    int step = CurStep;
    switch (key) {
    case Qt::Key_Home: step = 0; break;
    case Qt::Key_End: step = StepCount - 1; break;
    case Qt::Key_Down:
        if (--step < 0)
            step = StepCount - 1;
        break;
    case Qt::Key_Up:
        if (++step >= StepCount)
            step = 0;
        break;
    default: break;
    }
    // A step the radio was never told of is not taken.
    const bool tuned = TuneToStep(step);
    if (!self || !tuned)
        return;
    ClearScanArea(ScanArea::StepMarkers);
    DrawStepMarker(CurStep);
}

// ---------------------------------------------------------------------------

ScanDisp::ScanDisp(QWidget* parent)
    : QWidget(OwnerWindow(parent), kOwnedWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Owned by the main window, as the Remote dialog's display: it stays
    // above it. Caption only: no system menu, no close box.
    setWindowTitle(QStringLiteral("DISPLAY"));
    // The window's icon is the application's, and its title is fixed at DISPLAY.
    setWindowIcon(QGuiApplication::windowIcon());
    TheScanDisp = this;
    auto* view = new ScanView(this);
    view->setGeometry(rect());
    // Outer rectangle 602 x 200 at the main window's client corner + 2,
    // once the window manager has framed it.
    ShowAtOuterRect(this, QRect(MainClientLeft + 2, MainClientTop + 2, 602, 200));
    // The view is fitted again now that framing has fixed the client size; the first setGeometry
    // gave it only a starting size.
    view->setGeometry(rect());
    view->show();
}

ScanDisp::~ScanDisp()
{
    if (TheScanDisp == this)
        TheScanDisp = nullptr;
}

void ScanDisp::DestroyWindow()
{
    // The window hides at once and is deleted on a later pass of the event loop, so a caller still
    // on the stack is not left inside a deleted window.
    hide();
    deleteLater();
}

void ScanDisp::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Only a view that is this window's child is resized and rebuilt.
    if (TheScanView && TheScanView->parentWidget() == this) {
        TheScanView->setGeometry(rect());
        TheScanView->Invalidate();
    }
}

void ScanDisp::closeEvent(QCloseEvent* e)
{
    // The window refuses to close while the scan dialog is open. Otherwise closing deletes it
    // later.
    if (ScanDlgOpen) {
        e->ignore();
        return;
    }
    e->accept();
    deleteLater();
}
