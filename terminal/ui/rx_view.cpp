#include "rx_view.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ansi.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "dialogs.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

int32_t RxCursorX = 0, RxCursorY = 0;
int32_t RxLineHeight = 12, RxCharWidth = 8;
int32_t RxClientWidth = 0, RxClientHeight = 0;

std::vector<CRxView::Drawn>* CRxView::DrawTrace = nullptr;

QObject* RxViewTarget() { return TheRxView; }
bool RxInputLeft() { return TheRxView && TheRxView->InputLeft(); }

void ResetRxList()
{
    ResetRxData();
    RxCursorX = 0;
    RxCursorY = 0;
}

CRxView::CRxView(QWidget* parent) : CTermView(parent)
{
    TheRxView = this;
    RxFont = MakeTermFont(RX_Font);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("CRxView"));
    m_nextPass.setSingleShot(true);
    m_nextPass.setInterval(0);
    connect(&m_nextPass, &QTimer::timeout, this, [this] { PollTick(); });
}

CRxView::~CRxView()
{
    if (m_qtTimer)
        killTimer(m_qtTimer);
    PollTimerId = 0;
    if (TheRxView == this)
        TheRxView = nullptr;
}

void CRxView::OnInitialUpdate()
{
    m_hPos = 0;
    m_hMax = 10;
    m_vPos = 0;
    m_vMax = 10;
    m_pageStep = 5;
    horizontalScrollBar()->setPageStep(m_pageStep);
    verticalScrollBar()->setPageStep(m_pageStep);
    UpdateScrollBars();
    RxCursorX = 0;
    RxCursorY = 0;
    RxLine.clear();
}

void CRxView::OnUserMessage(int msg)
{
    switch (msg) {
    case UM_RX_DATA: OnRxData(); break;
    case UM_POLL_TIMER_START: OnPollTimerStart(); break;
    case UM_POLL_TIMER_STOP: OnPollTimerStop(); break;
    case UM_RX_CLEAR: OnRxClear(); break;
    default: break;
    }
}

// Font metrics of RxFont; the glyph images follow the font.
void CRxView::SetupMetrics()
{
    if (m_glyphW > 0 && RxFont == m_glyphFont) {
        RxLineHeight = m_glyphH;
        RxCharWidth = m_glyphW;
        return;
    }
    const QFontMetrics fm(RxFont);
    RxLineHeight = std::max(1, fm.height() + std::max(0, fm.leading()));
    RxCharWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    if (m_glyphFont != RxFont || m_glyphW != RxCharWidth || m_glyphH != RxLineHeight) {
        m_glyphFont = RxFont;
        m_glyphW = RxCharWidth;
        m_glyphH = RxLineHeight;
        m_glyphAscent = fm.ascent();
        for (QImage& g : m_glyphs)
            g = QImage();  // before the pixels they show go
        std::fill(std::begin(m_glyphDrawn), std::end(m_glyphDrawn), nullptr);
        m_glyphBits.clear();
    }
}

// The glyph of byte drawn in its cell, black on white: pixels row after
// row, in one block shared by all 256 glyphs so that drawing a run reads
// neighbouring memory.
const uint32_t* CRxView::GlyphBits(uint8_t byte)
{
    if (const uint32_t* drawn = m_glyphDrawn[byte])
        return drawn;
    const size_t size = static_cast<size_t>(m_glyphW) * static_cast<size_t>(m_glyphH);
    if (m_glyphBits.empty())
        m_glyphBits.resize(256 * size);
    uint32_t* bits = m_glyphBits.data() + byte * size;
    QImage& g = m_glyphs[byte];
    g = QImage(reinterpret_cast<uchar*>(bits), m_glyphW, m_glyphH, m_glyphW * 4, QImage::Format_RGB32);
    g.fill(Qt::white);
    {
        QPainter p(&g);
        p.setFont(m_glyphFont);
        p.setPen(Qt::black);
        p.drawText(0, m_glyphAscent, QString(Cp437Glyph(byte)));
    }
    m_glyphDrawn[byte] = bits;
    return bits;
}

// The same glyph as an image on those pixels.
const QImage& CRxView::Glyph(uint8_t byte)
{
    GlyphBits(byte);
    return m_glyphs[byte];
}

void CRxView::DrawBytes(QPainter& p, int x, int y, std::string_view bytes)
{
    if (DrawTrace)
        DrawTrace->push_back({x, y, std::string(bytes)});
    if (m_glyphW <= 0)
        SetupMetrics();
    const int right = Surface().width();
    for (char c : bytes) {
        if (x >= right)
            break;
        if (x + m_glyphW > 0)
            p.drawImage(x, y, Glyph(static_cast<uint8_t>(c)));
        x += m_glyphW;
    }
}

namespace {

// A pass ends after this much work, so that keys, menus and the screen keep
// their turn during a burst; the next pass follows at once.
constexpr int kPassBytes = 32 * 1024;
constexpr std::chrono::milliseconds kPassTime(4);

}  // namespace

// Characters and cells of a pass are collected along their row and drawn
// together: before the row or the place changes, before a scroll or a
// question, and at the end of every block read. text holds entries of
// entryLen characters each, drawn one after the other from x.
void CRxView::QueueText(int x, int y, const char* text, int len, int entryLen)
{
    if (DrawTrace)
        for (int at = 0; at < len; at += entryLen)
            DrawTrace->push_back(
                {x + at * m_glyphW, y, std::string(text + at, static_cast<size_t>(std::min(entryLen, len - at)))});
    if (!m_run.empty() && (y != m_runY || x != m_runX + static_cast<int>(m_run.size()) * m_glyphW))
        FlushRun();
    if (m_run.empty()) {
        m_runX = x;
        m_runY = y;
    }
    m_run.append(text, static_cast<size_t>(len));
}

// The queued glyphs go to the pass, or straight into the client area.
void CRxView::FlushRun()
{
    if (m_run.empty())
        return;
    if (m_deferring) {
        m_pass.push_back({false, m_runX, m_runY, m_passText.size(), m_run.size(), 0, {}});
        m_passText += m_run;
    } else {
        DrawRun(m_runX, m_runY, m_run);
    }
    m_run.clear();
}

// Glyphs copied row by row into the client area: the pixels of drawing each
// glyph image at its place.
void CRxView::DrawRun(int x0, int y, std::string_view text)
{
    const int right = Surface().width();
    const int gw = m_glyphW;
    // The glyphs that show: from the first that reaches into the area to the
    // last that starts inside it.
    size_t first = 0, count = 0;
    int firstX = x0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = x0 + static_cast<int>(i) * gw;
        if (x >= right)
            break;
        if (x + gw <= 0) {
            first = i + 1;
            firstX = x + gw;
            continue;
        }
        ++count;
    }
    if (count == 0)
        return;
    Painted(QRect(firstX, y, static_cast<int>(count) * gw, m_glyphH));
    // Glyphs cut by the left or right edge go through the general copy.
    auto byteAt = [&](size_t k) { return static_cast<uint8_t>(text[first + k]); };
    size_t from = 0, to = count;
    if (firstX < 0)
        BlitOpaque(Glyph(byteAt(from++)), firstX, y);
    const int lastX = firstX + static_cast<int>(to - 1) * gw;
    if (to > from && lastX + gw > right)
        BlitOpaque(Glyph(byteAt(--to)), lastX, y);
    if (from >= to)
        return;
    m_runBits.resize(to - from);
    for (size_t k = from; k < to; ++k)
        m_runBits[k - from] = GlyphBits(byteAt(k));
    BlitRow(m_runBits.data(), to - from, firstX + static_cast<int>(from) * gw, y);
}

// The steps of the pass, in order. A scroll by dy throws away the rows above
// dy, so a step whose rows all end above the sum of the scrolls after it
// leaves no pixel behind and is skipped.
void CRxView::CommitPass()
{
    FlushRun();
    if (m_pass.empty())
        return;
    const int h = Surface().height();
    std::vector<int> later(m_pass.size());
    int shift = 0;
    for (size_t i = m_pass.size(); i-- > 0;) {
        later[i] = shift;
        if (m_pass[i].scroll)
            shift = static_cast<int>(std::min<long long>(static_cast<long long>(shift) + m_pass[i].dy, 1 << 30));
    }
    for (size_t i = 0; i < m_pass.size(); ++i) {
        const PassStep& s = m_pass[i];
        if (!s.scroll) {
            if (s.y + m_glyphH > later[i])
                DrawRun(s.x, s.y, std::string_view(m_passText).substr(s.at, s.len));
            continue;
        }
        ScrollClientUp(s.dy);
        if (h > later[i])
            PaintUncovered(s.dy, s.uncovered, later[i]);
    }
    m_pass.clear();
    m_passText.clear();
}

namespace {

// Rows y0..y1 of glyphs side by side; Width, when not 0, is the glyph width
// known when compiled, so that a glyph row is a few moves instead of a call.
template <int Width>
void CopyGlyphRows(uchar* bits, qsizetype bpl, const uint32_t* const* glyphs, size_t count, int x, int y, int y0,
                   int y1, int gw)
{
    if constexpr (Width != 0)
        gw = Width;
    const size_t rowBytes = static_cast<size_t>(gw) * 4;
    for (int row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<uint32_t*>(bits + row * bpl) + x;
        const size_t offset = static_cast<size_t>(row - y) * static_cast<size_t>(gw);
        for (size_t k = 0; k < count; ++k, d += gw)
            std::memcpy(d, glyphs[k] + offset, rowBytes);
    }
}

}  // namespace

// Whole glyphs of one row (GlyphBits), side by side from x (all inside the width).
void CRxView::BlitRow(const uint32_t* const* glyphs, size_t count, int x, int y)
{
    QImage& surface = SurfaceBits();
    const int gw = m_glyphW;
    const int y0 = std::max(0, y), y1 = std::min(surface.height(), y + m_glyphH);
    if (y0 >= y1 || surface.format() != QImage::Format_RGB32)
        return;
    uchar* bits = surface.bits();
    const qsizetype bpl = surface.bytesPerLine();
    switch (gw) {
    case 7: CopyGlyphRows<7>(bits, bpl, glyphs, count, x, y, y0, y1, gw); break;
    case 8: CopyGlyphRows<8>(bits, bpl, glyphs, count, x, y, y0, y1, gw); break;
    case 9: CopyGlyphRows<9>(bits, bpl, glyphs, count, x, y, y0, y1, gw); break;
    case 10: CopyGlyphRows<10>(bits, bpl, glyphs, count, x, y, y0, y1, gw); break;
    default: CopyGlyphRows<0>(bits, bpl, glyphs, count, x, y, y0, y1, gw); break;
    }
}

// Hands bytes from the front of data to the decoder, draws what it shows and
// takes them from the port; returns how many. Stops early after the byte
// that made a line too long, once the question about it is answered.
//
// Each byte is handled as the display rules say; bytes that follow on the
// same row with no wrap, scroll or line end between them are handled
// together, which gives the same result.
int CRxView::HandleBlock(const uint8_t* data, int n)
{
    const int mode = RX_DispMode;
    const bool cells = mode == RX_MODE_CHARS || mode == RX_MODE_DEC_CELLS || mode == RX_MODE_HEX_CELLS;
    const int entryLen = RxEntryLength(mode);
    StdioFile* capture = RxRecOpen ? &RxRecFile : nullptr;
    for (int i = 0; i < n;) {
        // How many entries go on the row from the cursor (one while a
        // scroll is due), and the width of each.
        int room = n - i;
        int width = 0;
        if (cells) {
            width = mode == RX_MODE_CHARS ? RxCharWidth : mode == RX_MODE_DEC_CELLS ? m_decCellWidth : m_hexCellWidth;
            if (RxCursorX + width > RxClientWidth) {
                RxCursorX = 0;
                RxCursorY += RxLineHeight;
            }
            ScrollIfFull();
            room = 1;
            if (RxCursorY <= RxClientHeight - RxLineHeight && width == entryLen * m_glyphW && width > 0
                && RxClientWidth - RxCursorX - width >= width)
                room = 1 + std::min(n - i - 1, (RxClientWidth - RxCursorX - width) / width);
        } else if (mode == RX_MODE_LINES) {
            ScrollIfFull();
            width = RxCharWidth;
            if (RxCursorY > RxClientHeight - RxLineHeight)
                room = 1;
        }
        const RxDecoder::Step step
            = m_decoder.Next(mode, data + i, static_cast<size_t>(n - i), static_cast<size_t>(room), capture);
        const int k = static_cast<int>(step.taken);
        i += k;
        switch (step.kind) {
        case RxDecoder::StepKind::Shown:
        case RxDecoder::StepKind::LongLine:
            QueueText(RxCursorX, RxCursorY, step.text.data(), static_cast<int>(step.text.size()), entryLen);
            RxCursorX += k * width;
            if (step.kind == RxDecoder::StepKind::LongLine) {
                // The question comes with this byte drawn and taken, the
                // bytes behind it still waiting at the port.
                CommitPass();
                ComPort.TakeInput(i);
                OnLineTooLong();
                WidenTo(static_cast<int>(step.lineLength));
                return i;
            }
            if (mode == RX_MODE_LINES)
                WidenTo(static_cast<int>(step.lineLength));
            break;
        case RxDecoder::StepKind::LineEnd:
            RxCursorX = 0;
            RxCursorY += RxLineHeight;
            break;
        case RxDecoder::StepKind::Unshown: break;
        }
    }
    FlushRun();
    ComPort.TakeInput(n);
    return n;
}

// The horizontal range reaches a received line of len characters.
void CRxView::WidenTo(int len)
{
    if (len > m_hMax) {
        m_hMax = len;
        horizontalScrollBar()->setRange(0, m_hMax);
    }
}

void CRxView::OnRxData()
{
    PollBusy = 1;
    m_inputLeft = false;
    const bool recFailedBefore = RxRecFile.Failed();
    {
        ClientDC dc(this, true);  // shows the rows drawn (a scroll shows everything)
        if (m_glyphW <= 0)
            SetupMetrics();
        const auto start = std::chrono::steady_clock::now();
        int handled = 0;
        m_deferring = true;
        for (;;) {
            const uint8_t* data = nullptr;
            const int n = ComPort.PeekInput(&data);
            if (n <= 0)
                break;  // the queue is empty (-1) or the read failed (-3)
            handled += HandleBlock(data, n);
            if (handled >= kPassBytes || std::chrono::steady_clock::now() - start >= kPassTime) {
                m_inputLeft = true;
                break;
            }
        }
        CommitPass();
        m_deferring = false;
        // What the counter shows is in the capture file, whatever happens
        // to the program next.
        if (RX_DispMode == RX_MODE_CAPTURE && RxRecOpen)
            RxRecFile.Flush();
        m_passBytes = handled;
    }
    PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
    PollBusy = 0;
    if (RxRecOpen && !recFailedBefore && RxRecFile.Failed()) {
        // The first failed write of the capture (a full disk) is told at
        // once, in a box that leaves the port being read while it is up (a
        // modal one would hold the polling, and the line would overrun);
        // the file keeps what was written up to the failure.
        const std::string text = WriteErrorText("RXREC", RxRecFile.Error())
            + "\nRXREC-File is incomplete: it ends here, receiving goes on.";
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("LuTerm"), BoxTextToQString(text),
                                    QMessageBox::Ok, window());
        box->setObjectName(QStringLiteral("RxRecWriteError"));
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
}

void CRxView::ScrollIfFull()
{
    if (RxCursorY <= RxClientHeight - RxLineHeight)
        return;
    FlushRun();  // what waits to be drawn belongs above the scroll
    QScrollBar* vbar = verticalScrollBar();
    m_vPosOld = vbar->value();
    m_vPos = m_vPosOld + m_rowsPerPage - 1;
    m_vMax += m_rowsPerPage;
    vbar->setRange(0, m_vMax);
    const int dy = (m_rowsPerPage - 1) * RxLineHeight;
    if (m_deferring) {
        vbar->setValue(m_vPos);
        // The uncovered part is laid out at once (the cursor ends behind
        // the last entry laid out) and drawn with the pass.
        m_pass.push_back({true, 0, 0, 0, 0, dy, LayoutList()});
        return;
    }
    ScrollClientUp(dy);
    vbar->setValue(m_vPos);
    PaintUncovered(dy, LayoutList());
}

// The part a scroll by dy uncovered (all of the pane for none), cleared and
// drawn as OnDraw draws it; only from row top down where the rows above it
// are moved out of the pane before they could show.
void CRxView::PaintUncovered(int dy, const ListPaint& lp, int top)
{
    const QRect all(QPoint(0, 0), Surface().size());
    QRect area = dy > 0 ? QRect(0, std::max(0, all.height() - dy), all.width(), std::min(dy, all.height())) : all;
    area &= QRect(0, top, all.width(), all.height());
    if (area.isEmpty())
        return;
    ClientDC dc(this);
    if (lp.bottom <= area.top()) {
        // No entry reaches into it: white pixels are all it gets.
        QImage& surface = SurfaceBits();
        for (int row = area.top(); row <= area.bottom(); ++row)
            std::memset(surface.scanLine(row) + area.left() * 4, 0xFF, static_cast<size_t>(area.width()) * 4);
        return;
    }
    dc->save();
    dc->setClipRect(area);
    dc->fillRect(area, Qt::white);
    SetupMetrics();
    PaintList(*dc, lp);
    dc->restore();
}

void CRxView::OnDraw(QPainter& p)
{
    const ListPaint lp = LayoutList();
    PaintList(p, lp);
}

// The place of the entry after the one at x, y: the next row for a line,
// else the next cell, wrapping before one that would not fit.
void CRxView::NextPlace(const ListPaint& lp, int& x, int& y)
{
    if (lp.lines) {
        x = 0;
        y += RxLineHeight;
        return;
    }
    x += lp.step;
    if (x + lp.step > RxClientWidth) {
        x = 0;
        y += RxLineHeight;
    }
}

CRxView::ListPaint CRxView::LayoutList()
{
    SetupMetrics();
    m_hexCellWidth = 5 * RxCharWidth;
    m_decCellWidth = 6 * RxCharWidth;
    m_rcClient = QRect(0, 0, ClientWidth(), ClientHeight());
    RxClientWidth = m_rcClient.width();
    RxClientHeight = m_rcClient.height();
    m_rowsPerPage = RxClientHeight / RxLineHeight;
    WIN_SPLITY = RxClientHeight + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    const int n = static_cast<int>(RxList.Count());
    ListPaint lp;
    lp.shift = m_hPos * RxCharWidth;
    const int w = RxClientWidth;
    switch (RX_DispMode) {
    case RX_MODE_CHARS:
    case RX_MODE_COUNT:
        m_cellsPerRow = std::max(1, w / RxCharWidth);
        m_hMax = m_cellsPerRow;
        m_vMax = n / m_cellsPerRow;
        lp.step = RxCharWidth;
        break;
    case RX_MODE_DEC_CELLS:
        m_cellsPerRow = std::max(1, w / m_decCellWidth);
        m_hMax = 6 * m_cellsPerRow;
        m_vMax = n / m_cellsPerRow;
        lp.step = m_decCellWidth;
        break;
    case RX_MODE_HEX_CELLS:
        m_cellsPerRow = std::max(1, w / m_hexCellWidth);
        m_hMax = 6 * m_cellsPerRow;
        m_vMax = n / m_cellsPerRow;
        lp.step = m_hexCellWidth;
        break;
    case RX_MODE_LINES:
        m_cellsPerRow = 1;
        m_hMax = 100;
        m_vMax = n;
        lp.lines = true;
        break;
    default: break;
    }
    m_cellsPerRow = std::max(1, m_cellsPerRow);
    if (m_vMax < m_rowsPerPage)
        m_vMax = m_rowsPerPage;
    verticalScrollBar()->setRange(0, m_vMax);
    horizontalScrollBar()->setRange(0, m_hMax);

    // The entries that fit from the top, one after the other; the cursor
    // ends behind the last.
    int x = 0, y = 0;
    if (lp.step > 0 || lp.lines) {
        lp.first = static_cast<long long>(m_vPos) * m_cellsPerRow + 1;
        const long long last = std::min<long long>(lp.first + static_cast<long long>(m_rowsPerPage) * m_cellsPerRow, n);
        long long i = lp.first;
        for (; i <= last && y + RxLineHeight <= RxClientHeight; ++i) {
            lp.bottom = y + RxLineHeight;
            NextPlace(lp, x, y);
        }
        lp.last = i - 1;
        if (lp.last >= lp.first)
            ListCursor = static_cast<uint32_t>(lp.last);  // as reading them one by one leaves it
    }
    RxCursorX = x;
    RxCursorY = y;
    return lp;
}

void CRxView::PaintList(QPainter& p, const ListPaint& lp)
{
    p.setFont(RxFont);
    // Rows the clip leaves out are passed over, not drawn.
    const QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : QRect();
    int x = 0, y = 0;
    for (long long i = lp.first; i <= lp.last; ++i) {
        if (clip.isNull() || (y + RxLineHeight > clip.top() && y <= clip.bottom()))
            DrawBytes(p, x - lp.shift, y, RxList.At(static_cast<uint32_t>(i)));
        NextPlace(lp, x, y);
    }
}

void CRxView::OnLineTooLong()
{
    COMWARNINGDlg dlg(this);
    dlg.m_MaxStr = QString::number(RX_MaxStr);
    dlg.m_Choice = 1;
    // Cancel keeps the limit and, as preset, keeps the line.
    bool keep = true;
    if (dlg.DoModal() == IDOK) {
        RX_MaxStr = std::atoi(dlg.m_MaxStr.toLatin1().constData());
        keep = dlg.m_Choice == 1;
    }
    m_decoder.EndLongLine(keep);
    RxCursorX = 0;
    RxCursorY += RxLineHeight;
}

void CRxView::OnRxClear() { OnClearRxScreen(); }

void CRxView::OnClearRxScreen()
{
    if (ComOpened) {
        MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
        return;
    }
    ResetRxList();
    if (ComPort.m_Open)
        ComPort.ClrRXBuf();
    RxCount = 0;
    RxCursorX = 0;
    RxCursorY = 0;
    m_vPos = 0;
    m_hPos = 0;
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    Invalidate();
    PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
}

void CRxView::UpdateScrollBars()
{
    bool clamped = false;
    if (m_hPos < 0) {
        m_hPos = 0;
        clamped = true;
    }
    if (m_hPos > m_hMax) {
        m_hPos = m_hMax;
        clamped = true;
    }
    if (m_vPos < 0) {
        m_vPos = 0;
        clamped = true;
    }
    if (m_vPos > m_vMax) {
        m_vPos = m_vMax;
        clamped = true;
    }
    verticalScrollBar()->setRange(0, m_vMax);
    horizontalScrollBar()->setRange(0, m_hMax);
    horizontalScrollBar()->setValue(m_hPos);
    verticalScrollBar()->setValue(m_vPos);
    if (!clamped)
        Invalidate();
}

void CRxView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageUp: m_vPos -= m_pageStep; break;
    case Qt::Key_PageDown: m_vPos += m_pageStep; break;
    case Qt::Key_End:
        m_hPos = 0;
        m_vPos = m_vMax;
        break;
    case Qt::Key_Home:
        m_hPos = 0;
        m_vPos = 0;
        break;
    case Qt::Key_Left: m_hPos -= 1; break;
    case Qt::Key_Right: m_hPos += 1; break;
    case Qt::Key_Up: m_vPos -= 1; break;
    case Qt::Key_Down: m_vPos += 1; break;
    default: e->ignore(); return;
    }
    UpdateScrollBars();
}

void CRxView::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    m_vPos += delta > 0 ? -1 : 1;
    UpdateScrollBars();
}

void CRxView::OnHScroll(int code, int pos)
{
    if (CTermView::ApplyScrollCode(code, pos, m_pageStep, m_hPos))
        UpdateScrollBars();
}

void CRxView::OnVScroll(int code, int pos)
{
    if (CTermView::ApplyScrollCode(code, pos, m_pageStep, m_vPos))
        UpdateScrollBars();
}

void CRxView::OnPollTimerStart()
{
    if (PollTimerId != 0 && m_qtTimer) {
        killTimer(m_qtTimer);
        m_qtTimer = 0;
    }
    // As the system's timers do, periods below 10 ms run at 10 ms.
    const int interval = COM_POLL_IV < 10 ? 10 : COM_POLL_IV;
    m_qtTimer = startTimer(interval, Qt::PreciseTimer);
    PollTimerId = m_qtTimer ? 1 : 0;
    if (!m_qtTimer)
        MsgBox("LuTerm", "ERROR: Timer\nClose COM", BOX_ERROR);
}

void CRxView::OnPollTimerStop()
{
    m_nextPass.stop();
    if (PollTimerId != 0) {
        if (m_qtTimer)
            killTimer(m_qtTimer);
        m_qtTimer = 0;
        PollTimerId = 0;
    }
}

void CRxView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_qtTimer)
        PollTick();
    CTermView::timerEvent(e);
}

void CRxView::PollTick()
{
    if (PollTimerId == 0 || !ComPort.m_Open || PollBusy)
        return;
    bool passed = false;
    if (ComPort.BytesWaiting() != 0) {
        SendUserMessage(TheRxView, UM_RX_DATA);
        passed = true;
    }
    if (ComPort.ReadModemStatus())
        SendUserMessage(TheTxView, UM_MSR_CHANGED);
    // A pass that stopped short of the end is followed at once, not at the
    // next tick.
    if (passed && m_inputLeft)
        m_nextPass.start();
}
