// The timed message window.
#include "common/msg_win.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>

#include "common/ansi.h"
#include "common/msg.h"
#include "common/win_place.h"

CLuMsgWin* ActiveMsgWin = nullptr;

CLuMsgWin::CLuMsgWin(QWidget* parent, const char* title, const char* text)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_Text(BoxTextToQString(text ? text : ""))
{
    setWindowTitle(BoxTextToQString(title ? title : ""));
}

CLuMsgWin::~CLuMsgWin()
{
    if (ActiveMsgWin == this)
        ActiveMsgWin = nullptr;
}

void CLuMsgWin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The client area less 2 pixels on the left and the right; the line is
    // centred on its middle with the base line at half the height.
    const QRect area = rect().adjusted(2, 0, -2, 0);
    const int x = (area.right() + 1) / 2;
    const int y = (area.bottom() + 1) / 2;
    const int width = QFontMetrics(font()).horizontalAdvance(m_Text);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(x - width / 2, y, m_Text);
}

void CLuMsgWin::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void ShowMsgWin(QWidget* parent, const char* title, const char* text, int ms, int left, int top, int right, int bottom)
{
    if (ActiveMsgWin)
        return;
    // The parent owns the window: a window that goes away takes the notice
    // with it, and the destructor clears ActiveMsgWin.
    auto* win = new CLuMsgWin(parent, title, text);
    ActiveMsgWin = win;
    const int width = right - left > 1 ? right - left : 1;
    const int height = bottom - top > 1 ? bottom - top : 1;
    // A notice: the keyboard stays with the window the user types in.
    win->setAttribute(Qt::WA_ShowWithoutActivating);
    win->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // The rectangle is the outer one, frame included.
    ShowAtOuterRect(win, QRect(left, top, width, height));

    DelayMs(ms > 0 ? static_cast<uint32_t>(ms) : 0u);

    // Another handler may have destroyed it during the wait; the pointer
    // is then null and the object must not be touched.
    if (ActiveMsgWin)
        delete ActiveMsgWin;
    ActiveMsgWin = nullptr;
}
