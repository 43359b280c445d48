/*
 * Shows the frequency file held in LineStore as a scrollable list and hands a picked line to the
 * owner window. m_Top is the 0-based index of the top line while LineStore is read 1-based, so the
 * top line is entry m_Top + 1. Keys and scroll bars change m_Top and m_HPos; UpdateScroll clamps
 * them, sets the bars with m_Updating raised so that scrollContentsBy does not echo the change,
 * and repaints. A pick copies the line into m_Line before posting UM_LIST_PICK, so the owner finds
 * it there when the event arrives.
 */
#include "radio/remote/rem_win.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "common/ansi.h"
#include "common/win_place.h"
#include "radio/core/line_store.h"
#include "radio/shell/luicom_windows.h"

RemWin* TheRemWin = nullptr;

RemWin::RemWin(QWidget* parent, const std::string& path)
    : QAbstractScrollArea(OwnerWindow(parent)), m_pParent(parent), m_Path(path)
{
    setWindowFlags(kOwnedWindow);
    ListLoadFile(LineStore, 0, m_Path.c_str());
    ListLineCount = static_cast<int32_t>(LineStore.Count());
    // The line and character pitch are known before the first paint, so a
    // click can be mapped at any time.
    m_Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFontMetrics fm(m_Font);
    m_LineHeight = qMax(1, fm.height() + fm.leading());
    m_CharWidth = qMax(1, fm.averageCharWidth());
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(m_Page);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(m_Page);
    viewport()->setAutoFillBackground(false);
}

RemWin::~RemWin() { Teardown(); }

void RemWin::Teardown()
{
    // Both DestroyWindow and the destructor call this; the flag makes the second call do nothing.
    if (m_TornDown)
        return;
    m_TornDown = true;
    // LineStore is emptied only by the window registered in TheRemWin.
    if (TheRemWin == this) {
        TheRemWin = nullptr;
        ListClear(LineStore);
    }
}

void RemWin::Create()
{
    m_Top = 0;
    m_HPos = 0;
    m_HMax = 50;
    m_Page = 5;
    setWindowTitle(BoxTextToQString(m_Path));
    setWindowIcon(QGuiApplication::windowIcon());
    move(MainClientLeft + 2, MainClientTop + 2);
    resize(250, 200);
    // Raised so the bar changes below are not taken as user scrolling in scrollContentsBy.
    m_Updating = true;
    // The vertical range ends at the last line so that line can be the top one; an empty list
    // gives 0..0.
    verticalScrollBar()->setRange(0, qMax(0, ListLineCount - 1));
    horizontalScrollBar()->setRange(0, m_HMax);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    m_Updating = false;
    show();
}

void RemWin::DestroyWindow()
{
    Teardown();
    hide();
    deleteLater();
}

void RemWin::UpdateScroll()
{
    if (m_HPos < 0)
        m_HPos = 0;
    if (m_HPos > m_HMax)
        m_HPos = m_HMax;
    // Clamping to count - 1 before 0 makes an empty list end at 0 rather than -1; with 10 lines,
    // an m_Top of 12 becomes 9.
    if (m_Top > ListLineCount - 1)
        m_Top = ListLineCount - 1;
    if (m_Top < 0)
        m_Top = 0;
    m_Updating = true;
    verticalScrollBar()->setRange(0, qMax(0, ListLineCount - 1));
    horizontalScrollBar()->setRange(0, m_HMax);
    horizontalScrollBar()->setValue(m_HPos);
    verticalScrollBar()->setValue(m_Top);
    m_Updating = false;
    viewport()->update();
}

void RemWin::scrollContentsBy(int, int)
{
    // The scroll bars moved (arrows, shaft, thumb): they carry the new
    // positions, one line or character per arrow and m_Page per shaft click.
    if (m_Updating || ListLineCount == 0)
        return;
    m_Top = verticalScrollBar()->value();
    m_HPos = horizontalScrollBar()->value();
    UpdateScroll();
}

void RemWin::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.fillRect(e->rect(), Qt::white);
    if (ListLineCount == 0)
        return;
    p.setFont(m_Font);
    QFontMetrics fm(m_Font);
    m_LineHeight = qMax(1, fm.height() + fm.leading());
    m_CharWidth = qMax(1, fm.averageCharWidth());
    int visible = viewport()->height() / m_LineHeight;
    int last = qMin(m_Top + 1 + visible, ListLineCount);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    std::string line;
    for (int n = m_Top + 1; n <= last; ++n) {
        ListGetAt(LineStore, line, n);
        p.setPen(n == m_Top + 1 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        int y = (n - m_Top - 1) * m_LineHeight;
        // Text starts m_HPos character widths left of the viewport, which gives the horizontal
        // scroll.
        p.drawText(-m_HPos * m_CharWidth, y + fm.ascent(), AnsiToQString(line));
    }
}

void RemWin::mousePressEvent(QMouseEvent* e)
{
    if (ListLineCount == 0 || e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Row from y plus the top offset, 1-based: y 35, line height 16 and m_Top 4 give 2 + 4 + 1 =
    // 7; a row past the last line picks nothing.
    int n = static_cast<int>(e->position().y()) / m_LineHeight + m_Top + 1;
    if (n <= ListLineCount) {
        ListGetAt(LineStore, m_Line, n);
        if (m_pParent)
            QCoreApplication::postEvent(m_pParent, new QEvent(UM_LIST_PICK));
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void RemWin::PickTopLine()
{
    // False only for an empty list, where m_Top stays 0.
    if (m_Top <= ListLineCount - 1) {
        ListGetAt(LineStore, m_Line, m_Top + 1);
        if (m_pParent)
            QCoreApplication::postEvent(m_pParent, new QEvent(UM_LIST_PICK));
    }
}

void RemWin::keyPressEvent(QKeyEvent* e)
{
    // With no lines every key is dropped, not even passed to the base class.
    if (ListLineCount == 0)
        return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: PickTopLine(); break;
    case Qt::Key_PageUp:
        m_Top -= m_Page;
        UpdateScroll();
        break;
    case Qt::Key_PageDown:
        m_Top += m_Page;
        UpdateScroll();
        break;
    case Qt::Key_End:
        // End jumps to the last line and back to column 0; UpdateScroll clamps every other move.
        m_HPos = 0;
        m_Top = ListLineCount - 1;
        UpdateScroll();
        break;
    case Qt::Key_Home:
        m_Top = 0;
        m_HPos = 0;
        UpdateScroll();
        break;
    case Qt::Key_Left:
        m_HPos -= 1;
        UpdateScroll();
        break;
    case Qt::Key_Right:
        m_HPos += 1;
        UpdateScroll();
        break;
    case Qt::Key_Up:
        m_Top -= 1;
        UpdateScroll();
        break;
    case Qt::Key_Down:
        m_Top += 1;
        UpdateScroll();
        break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    e->accept();
}

void RemWin::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The number of visible rows depends on the height, so the whole viewport is repainted.
    viewport()->update();
}

void RemWin::closeEvent(QCloseEvent* e)
{
    // The close box: the window goes, and the line store with it.
    e->accept();
    // DestroyWindow empties LineStore now and defers the delete.
    DestroyWindow();
}
