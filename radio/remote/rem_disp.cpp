/*
 * Draws the Remote frequency display and turns clicks, wheel and keys into tuning. Twelve 40 x 95
 * cells across the top show CurFreqText, the "±" sits at x 480, and three 16-pixel status bands
 * follow below. DigitCache holds the character each cell is to show: DrawChangedDigits copies only
 * the differing characters into it and invalidates those cells, while a full paint resynchronises
 * all twelve and rebuilds the three lines. Input goes through IncrementAtX to a step and TuneBy
 * sends it and redraws; the UM_DIGITS_REDRAW and UM_STATUSLINE_REDRAW events reach the same
 * drawing through event().
 */
#include "radio/remote/rem_disp.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstring>

#include "common/ansi.h"
#include "common/strings.h"
#include "common/win_place.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/radio_ops.h"
#include "radio/remote/remote_busy.h"
#include "radio/shell/luicom_windows.h"

RemDisp* TheRemDisp = nullptr;
// 0xFF or 0 in a cell means nothing is drawn there; index 12 holds the terminator written by a
// full paint.
char DigitCache[13];

namespace {

const QColor kDigitColour(0, 0, 255);
const QColor kPlusMinusColour(255, 0, 255);
const QColor kLineColours[3] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 0)};
const QColor kWhite(255, 255, 255);

// Client size: the window's outer 530 x 175 less a typical caption and frame.
const int kClientWidth = 524;
const int kClientHeight = 150;
const int kBandWidth = 520;

// Cell i spans x 40*i to 40*i+39 over the full 95-pixel height, so cell 3 covers x 120..159 and
// the "±" at x 480 sits where a thirteenth cell would be.
QRect CellRect(int i) { return QRect(RemDisp::m_BigWidth * i, 0, RemDisp::m_BigWidth, RemDisp::m_BigHeight); }
QRect BandRect(int n)
{
    return QRect(0, RemDisp::m_BigHeight + (n - 1) * RemDisp::m_SmallHeight, kBandWidth, RemDisp::m_SmallHeight);
}

// A font whose character cell is about height pixels high and width pixels
// wide, like a font made for a given cell size.
QFont CellFont(const char* family, QFont::StyleHint hint, int height, int width, int weight)
{
    QFont f(QString::fromLatin1(family));
    f.setStyleHint(hint);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setPixelSize(height);
    int h = QFontMetrics(f).height();
    // Rescales by height*height/h so the measured height lands near the request: asking 95 and
    // measuring 110 gives 95*95/110 = 82 pixels.
    if (h > 0 && h != height)
        f.setPixelSize(qMax(1, height * height / h));
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(QLatin1Char('0'));
    // Stretch is a percentage of the normal width, kept in Qt's 1..4000 range; a '0' 50 pixels
    // wide against a wanted 40 gives 40*100/50 = 80.
    if (w > 0 && w != width)
        f.setStretch(qBound(1, width * 100 / w, 4000));
    return f;
}

}  // namespace

RemDisp::RemDisp(QWidget* parent)
    : QWidget(OwnerWindow(parent), kOwnedWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Caption only: no system menu, no close box.
    m_Shift = m_Ctrl = 0;
    setWindowTitle(QStringLiteral("DISPLAY"));
    setWindowIcon(QGuiApplication::windowIcon());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    move(MainClientLeft + 2, MainClientTop + 2);
    resize(kClientWidth, kClientHeight);
    m_FontBig = CellFont("Courier New", QFont::TypeWriter, m_BigHeight, m_BigWidth, 700);
    m_FontSmall = CellFont("Arial", QFont::SansSerif, m_SmallHeight, m_SmallWidth, 500);
    // Starting every cell at 0xFF makes each one differ from any digit, so the first
    // DrawChangedDigits invalidates all of them; until then the paint leaves them blank.
    std::memset(DigitCache, 0xFF, sizeof DigitCache);
    // From here the redraw events meant for PollTarget arrive at this window.
    PollTarget = this;
    TheRemDisp = this;
    show();
}

RemDisp::~RemDisp()
{
    // The globals are cleared only while they still point here, so a newer display that took them
    // over stays hooked.
    if (PollTarget == this)
        PollTarget = nullptr;
    if (TheRemDisp == this)
        TheRemDisp = nullptr;
}

void RemDisp::DestroyWindow()
{
    // The globals are dropped at once because deleteLater deletes only once control is back in the
    // event loop.
    if (PollTarget == this)
        PollTarget = nullptr;
    if (TheRemDisp == this)
        TheRemDisp = nullptr;
    hide();
    deleteLater();
}

void RemDisp::ResetPaintCounts()
{
    for (int& n : m_CellPaints)
        n = 0;
}

FreqHz RemDisp::IncrementAtX(int x) const
{
    // Ctrl is tested before Shift, so with both held the area from x 480 gives the F-offset;
    // OnLButtonDown has to tell that apart from a digit index.
    if (m_Ctrl && x >= 480)
        return OffsetHz;
    if (m_Shift) {
        // Only the digit cells after the separators 4 and 8 count; the bounds are strict, so x 250
        // gives cell 6 while x 240, a border, gives 0.
        static const int kShiftCells[] = {5, 6, 7, 9, 10, 11};
        for (int cell : kShiftCells)
            if (x > 40 * cell && x < 40 * cell + 40)
                return cell;
        return 0;
    }
    // Cell 0 takes x 0..39 with no border test on its left side: the 1 GHz place.
    if (x < 40)
        return 1000000000;
    // Place values per cell, 0 at the separators 4 and 8; x 130 falls in cell 3 and steps by 1
    // MHz.
    static const FreqHz kPlace[12] = {1000000000, 100000000, 10000000, 1000000, 0, 100000, 10000, 1000, 0, 100, 10, 1};
    for (int cell = 1; cell < 12; ++cell)
        if (x > 40 * cell && x < 40 * cell + 40)
            return kPlace[cell];
    // x 480 itself is a border and gives 0; only x above it gives the F-step.
    if (x > 480)
        return StepHz;
    return 0;
}

void RemDisp::TuneBy(FreqHz step, int up)
{
    FreqHz next = up ? CurFreqHz + step : CurFreqHz - step;
    if (up && next > FmaxHz)
        return;
    // Going down stops both below FminHz and below zero; with FminHz 100000 and CurFreqHz 150000,
    // a 100 kHz step down is refused.
    if (!up && (next < FminHz || next < 0))
        return;
    // Passes SaveLast::Yes, where the Shift-click digit clear passes No.
    RadioOps::SetFrequencyHz(next, RadioOps::SaveLast::Yes);
    DrawChangedDigits();
    DrawStatusLines(1, 1, 0);
}

void RemDisp::DrawChangedDigits()
{
    for (int i = 0; i < 12; ++i) {
        // The separator cells 4 and 8 are never compared, so they change only on a full paint.
        if (i == 4 || i == 8)
            continue;
        if (DigitCache[i] != CurFreqText[i]) {
            // The cache is updated before the invalidate because the paint draws from DigitCache,
            // not from CurFreqText.
            DigitCache[i] = CurFreqText[i];
            update(CellRect(i));
        }
    }
}

void RemDisp::BuildLine(int n)
{
    if (n == 1) {
        char* t = m_Line1;
        StrCopy(t, sizeof m_Line1, " Mode: ");
        StrAppend(t, sizeof m_Line1, CurModeName);
        StrAppend(t, sizeof m_Line1, " Fi: ");
        StrAppend(t, sizeof m_Line1, CurFilterName);
        StrAppend(t, sizeof m_Line1, "   ");
        StrAppend(t, sizeof m_Line1, " SQL: ");
        // Not known (no answer to the read) shows as the S-meter's "-".
        StrAppend(t, sizeof m_Line1, SqlOpen == SQL_UNKNOWN ? "-" : SqlOpen ? "O" : "C");
        StrAppend(t, sizeof m_Line1, "   ");
        StrAppend(t, sizeof m_Line1, " S-Meter: ");
        StrAppend(t, sizeof m_Line1, SMeterTextBuf);
    } else if (n == 2) {
        char* t = m_Line2;
        StrCopy(t, sizeof m_Line2, " Fla: ");
        StrAppend(t, sizeof m_Line2, LastFreqText);
        StrAppend(t, sizeof m_Line2, "  Fs: ");
        StrAppend(t, sizeof m_Line2, StepText);
        StrAppend(t, sizeof m_Line2, "  Fo: ");
        StrAppend(t, sizeof m_Line2, OffsetText);
    } else if (n == 3) {
        static const char* const kAtt[4] = {"-", "1", "2", "3"};
        static const char* const kPamp[3] = {"-", "1", "2"};
        char* t = m_Line3;
        StrCopy(t, sizeof m_Line3, " Ant:");
        // Ant 0 shows as antenna 1, and any other value shows as 2.
        StrAppend(t, sizeof m_Line3, Ant == 0 ? "1" : "2");
        StrAppend(t, sizeof m_Line3, "  Att:");
        // Att 0..3 and Preamp 0..2 index the tables, with 0 shown as "-"; a value out of range
        // shows nothing.
        StrAppend(t, sizeof m_Line3, Att >= 0 && Att <= 3 ? kAtt[Att] : "");
        StrAppend(t, sizeof m_Line3, "  PAMP:");
        StrAppend(t, sizeof m_Line3, Preamp >= 0 && Preamp <= 2 ? kPamp[Preamp] : "");
        StrAppend(t, sizeof m_Line3, "  NB:");
        StrAppend(t, sizeof m_Line3, NbOn ? "+" : "-");
        StrAppend(t, sizeof m_Line3, "  NR:");
        StrAppend(t, sizeof m_Line3, NrOn ? "+" : "-");
        StrAppend(t, sizeof m_Line3, "  ANF:");
        StrAppend(t, sizeof m_Line3, AnfOn ? "+" : "-");
    }
}

void RemDisp::DrawStatusLines(int line1, int line2, int line3)
{
    const int flags[3] = {line1, line2, line3};
    for (int n = 1; n <= 3; ++n) {
        // A nonzero flag rebuilds that line's text and invalidates only its band.
        if (flags[n - 1]) {
            BuildLine(n);
            update(BandRect(n));
        }
    }
}

void RemDisp::InvalidateAll()
{
    // The flag forces the resynchronising full paint even when the invalidated region is not the
    // whole window.
    m_FullPaint = true;
    update();
}

void RemDisp::paintEvent(QPaintEvent* e)
{
    const QRegion& region = e->region();
    // A region that covers the whole client rectangle also counts as a full paint.
    if (m_FullPaint || QRegion(rect()).subtracted(region).isEmpty()) {
        // A full paint shows the whole current state.
        m_FullPaint = false;
        // Only the 12 cell characters are copied and the cache is terminated, so the cells match
        // the text and DrawChangedDigits finds nothing stale.
        std::memcpy(DigitCache, CurFreqText, 12);
        DigitCache[12] = '\0';
        for (int n = 1; n <= 3; ++n)
            BuildLine(n);
    }
    QPainter p(this);
    // With WA_OpaquePaintEvent nothing is erased beforehand, so the exposed rectangle is filled
    // white first.
    p.fillRect(e->rect(), kWhite);
    p.setBackgroundMode(Qt::TransparentMode);

    p.setFont(m_FontBig);
    QFontMetrics big(m_FontBig);
    bool digitPainted = false;
    p.setPen(kDigitColour);
    for (int i = 0; i < 12; ++i) {
        QRect cell = CellRect(i);
        if (!region.intersects(cell))
            continue;
        unsigned char ch = static_cast<unsigned char>(DigitCache[i]);
        if (ch != 0xFF && ch != 0)
            p.drawText(cell.left(), big.ascent(), AnsiToQString(std::string_view(&DigitCache[i], 1)));
        // Only the ten digit cells are counted and trigger the hook, even when they are blank.
        if (i != 4 && i != 8) {
            ++m_CellPaints[i];
            digitPainted = true;
        }
    }
    // The "±" is drawn in its own colour whenever its area is in the region.
    if (region.intersects(QRect(480, 0, m_BigWidth, m_BigHeight))) {
        p.setPen(kPlusMinusColour);
        p.drawText(480, big.ascent(), QString(QChar(0x00B1)));
    }

    p.setFont(m_FontSmall);
    QFontMetrics small(m_FontSmall);
    for (int n = 1; n <= 3; ++n) {
        QRect band = BandRect(n);
        if (!region.intersects(band))
            continue;
        p.setPen(kLineColours[n - 1]);
        p.drawText(0, band.top() + small.ascent(), AnsiToQString(LineText(n)));
    }
    p.end();
    // The hook runs after the painter has ended, once for each paint that reached a digit cell.
    if (digitPainted && m_AfterDigitPaint)
        m_AfterDigitPaint(m_AfterDigitPaintCtx);
}

void RemDisp::OnLButtonDown(QPoint pt)
{
    // y below 95 is the status bands, which do not tune.
    if (pt.y() > 95)
        return;
    FreqHz v = IncrementAtX(pt.x());
    if (m_Shift) {
        // With Ctrl the "±" area gives the F-offset, which is no digit index
        // even when it is a few hertz.
        if (v < 5 || v > 11 || (m_Ctrl && pt.x() >= 480))
            return;
        // Clear the digit; like every other tuning it stays within the
        // radio's range.
        char text[16];
        std::memcpy(text, CurFreqText, sizeof text);
        // Zeroes the character at the cell's index (cell 6 is the 10 kHz digit), and the result is
        // range-checked before anything is sent.
        text[v] = '0';
        FreqHz hz = FreqTextToHz(text);
        if (hz < FminHz || hz > FmaxHz)
            return;
        RadioOps::SetFrequency(text, RadioOps::SaveLast::No);
        DrawChangedDigits();
        return;
    }
    // A left click tunes down only while the frequency exceeds the step, so at 500000 Hz the 1 MHz
    // cell does nothing.
    if (CurFreqHz > v)
        TuneBy(v, 0);
}

void RemDisp::OnRButtonDown(QPoint pt)
{
    // A right click tunes up; with Shift held it does nothing.
    if (pt.y() <= 95 && !m_Shift)
        TuneBy(IncrementAtX(pt.x()), 1);
}

void RemDisp::mousePressEvent(QMouseEvent* e)
{
    // The scope means a close asked for while tuning waits runs only after this handler returns.
    RemoteHandlerScope busy;
    QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(pt);
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(pt);
    QWidget::mousePressEvent(e);
}

void RemDisp::wheelEvent(QWheelEvent* e)
{
    RemoteHandlerScope busy;
    int delta = e->angleDelta().y();
    QPoint pt = e->position().toPoint();
    // Accepted even when ignored, so the wheel never passes on to the parent.
    e->accept();
    if (delta == 0 || pt.y() > 95 || m_Shift)
        return;
    // Each event moves one increment whatever the size of the delta; a positive delta tunes up.
    TuneBy(IncrementAtX(pt.x()), delta > 0);
}

void RemDisp::keyPressEvent(QKeyEvent* e)
{
    RemoteHandlerScope busy;
    switch (e->key()) {
    // Shift and Ctrl only set the flags read by IncrementAtX and the click handlers.
    case Qt::Key_Shift: m_Shift = 1; break;
    case Qt::Key_Control: m_Ctrl = 1; break;
    case Qt::Key_Up: TuneBy(StepHz, 1); break;
    case Qt::Key_Down: TuneBy(StepHz, 0); break;
    case Qt::Key_PageUp: TuneBy(OffsetHz, 1); break;
    case Qt::Key_PageDown: TuneBy(OffsetHz, 0); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void RemDisp::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat releases are skipped because they arrive while the key is still held and would
    // clear the flag.
    if (e->key() == Qt::Key_Shift && !e->isAutoRepeat())
        m_Shift = 0;
    else if (e->key() == Qt::Key_Control && !e->isAutoRepeat())
        m_Ctrl = 0;
    else
        QWidget::keyReleaseEvent(e);
}

void RemDisp::closeEvent(QCloseEvent* e)
{
    // Only the Remote dialog's E&XIT closes the display.
    if (RemoteOpen) {
        // Ignored while RemoteOpen is set, so the window stays.
        e->ignore();
        return;
    }
    e->accept();
}

bool RemDisp::event(QEvent* e)
{
    if (e->type() == UM_DIGITS_REDRAW) {
        DrawChangedDigits();
        return true;
    }
    if (e->type() == UM_STATUSLINE_REDRAW) {
        // A StatusLineNo outside 1..3 is swallowed without drawing.
        if (StatusLineNo >= 1 && StatusLineNo <= 3)
            DrawStatusLines(StatusLineNo == 1, StatusLineNo == 2, StatusLineNo == 3);
        return true;
    }
    return QWidget::event(e);
}
