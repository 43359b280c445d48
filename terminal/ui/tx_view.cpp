/*
 * Implements the transmit view. At the top it paints the port status line, the modem-line states
 * and the RX/TX counters. Below them it shows the history of sent lines, then the red input line
 * with a caret. Key presses become characters that either edit the input line (line mode) or go to
 * the port at once (key mode). SendChar and SendLine hold a KeyboardSend for the whole send, so
 * KeyboardSending tells other paths that a typed send is in progress. OnDraw recomputes the shared
 * globals InputLine position and Tx metrics on each paint; DrawInputLine and ShowCaret use the
 * values from the last paint.
 */
#include "tx_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "common/strings.h"
#include "common/win_place.h"
#include "dialogs.h"
#include "glyph_text.h"
#include "script_transfer.h"
#include "term_ui.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"

// OnChar keeps the line at 199 characters or fewer, so the terminator always fits in the 200
// bytes.
char InputLine[200] = "";
// These are defaults only until SetupMetrics measures the fonts.
int32_t TxRowHeight = 14, TxCharWidth = 7;
int32_t TxStatusRowHeight = 14, TxStatusCharWidth = 7;
int32_t InputX = 0, InputY = 0;

namespace {
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(30, 165, 5);
constexpr int kCaretWidth = 2;
constexpr int kCaretHeight = 12;
constexpr const char* kTextFilter = "Text Files (*.txt) |*.txt|All Files  (*.*)   |*.*||";
constexpr const char* kBinaryFilter = "All Files  (*.*)   |*.*||";
// How long a run's notice stays up.
constexpr int kRunMessageMs = 1000;

// A typed line or key for as long as it goes out.
struct KeyboardSend {
    // The counter goes up and down with the object's lifetime, so every early return in a send
    // still decrements it.
    KeyboardSend() { ++KeyboardSending; }
    ~KeyboardSend() { --KeyboardSending; }
    KeyboardSend(const KeyboardSend&) = delete;
    KeyboardSend& operator=(const KeyboardSend&) = delete;
    SendSession session {false};
};

void TextAt(QPainter& p, int x, int y, const QString& text)
{
    // drawText positions text by its baseline; adding the ascent makes y the top of the text row.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}
}  // namespace

CTxView::CTxView(QWidget* parent) : CTermView(parent), m_counterGlyphs(std::make_unique<GlyphText>())
{
    // The view registers itself globally; the destructor clears each pointer only if it still
    // points here.
    TheTxView = this;
    TheSendRunView = this;
    TxFont = MakeTermFont(12);
    TxStatusFont = MakeTermFont(12);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("CTxView"));
    SetupMetrics();
}

CTxView::~CTxView()
{
    if (TheTxView == this)
        TheTxView = nullptr;
    if (TheSendRunView == this)
        TheSendRunView = nullptr;
}

void CTxView::OnInitialUpdate()
{
    m_vPos = 0;
    m_hPos = 0;
    // The horizontal range is a fixed 100 columns; UpdateScrollBars clamps m_hPos to it.
    m_hMax = 100;
    m_pageStep = 5;
    horizontalScrollBar()->setPageStep(m_pageStep);
    verticalScrollBar()->setPageStep(m_pageStep);
    UpdateScrollBars();
    m_ctrlDown = 0;
    m_shiftDown = 0;
    m_caretCol = 0;
}

void CTxView::SetupMetrics()
{
    const QFontMetrics fs(TxStatusFont);
    // The leading is counted only when positive, and the minimum of 1 keeps the row count in
    // OnDraw from dividing by zero.
    TxStatusRowHeight = std::max(1, fs.height() + std::max(0, fs.leading()));
    TxStatusCharWidth = std::max(1, fs.horizontalAdvance(QLatin1Char('M')));
    // With a status row of 14 px and a char width of 7: the modem row spans 14–28, the separator
    // 28–30, the counters start at x 266, each label is 42 px wide, and each state glyph takes 14
    // px.
    m_modemRowBottom = 2 * TxStatusRowHeight;
    m_separatorHeight = 2;
    m_countersX = 38 * TxStatusCharWidth;
    m_stateStep = 2 * TxStatusCharWidth;
    m_labelWidth = 6 * TxStatusCharWidth;
    const QFontMetrics ft(TxFont);
    TxRowHeight = std::max(1, ft.height() + std::max(0, ft.leading()));
    TxCharWidth = std::max(1, ft.horizontalAdvance(QLatin1Char('M')));
}

void CTxView::OnUserMessage(int msg)
{
    switch (msg) {
    case UM_STATUS_REDRAW:
        DrawStatusLine();
        DrawModemLine();
        break;
    case UM_MSR_CHANGED:
        PollBusy = 1;
        DrawModemLine();
        PollBusy = 0;
        break;
    case UM_COUNTERS_REDRAW: DrawCounters(); break;
    case UM_TX_CLEAR: OnClearTxScreen(); break;
    default: break;
    }
}

void CTxView::OnDraw(QPainter& p)
{
    // Metrics are measured again on each paint so a font change takes effect at the next one.
    SetupMetrics();
    DrawStatusLine();
    DrawModemLine();
    // Resetting the cache forces DrawCounters to paint again into the freshly erased area.
    m_countersShown.reset();  // the area was erased
    DrawCounters();
    m_rcClient = QRect(0, 0, ClientWidth(), ClientHeight());

    const int top = m_modemRowBottom + m_separatorHeight;
    InputX = 0;
    InputY = top;
    const int n = static_cast<int>(TxHistory.Count());
    // Example: client bottom 299, top 30, row height 14 gives rows = 270/14 = 19. With m_vPos 0
    // and 50 entries, entries 1..18 are shown, which leaves the last row for the input line.
    const int rows = (m_rcClient.bottom() + 1 - top) / TxRowHeight;
    m_firstShown = m_vPos + 1;
    m_lastShown = std::min(m_vPos + rows - 1, n);
    p.setFont(TxFont);
    if (n > 0) {
        int y = top;
        p.setPen(Qt::black);
        for (int i = m_firstShown; i <= m_lastShown; ++i) {
            const std::string entry = ListGetAt(TxHistory, i);
            // Each entry is shifted left by m_hPos character widths.
            const int x = -m_hPos * TxCharWidth;
            TextAt(p, x, y, Cp437ToQString(entry));
            // The input line follows the last entry shown, with the same sideways shift; with no
            // history it stays at the top at x 0.
            InputX = x;
            InputY = y + TxRowHeight;
            y += TxRowHeight;
        }
    }
    p.setPen(kRed);
    TextAt(p, InputX, InputY, Cp437ToQString(InputLine));
    ShowCaret();
    // First paint: the script named on the command line, once. It runs
    // right after this paint, outside of the painting.
    if (StartupScriptPending && !CmdLineScript.empty()) {
        TX_SC_File = ScriptPathOfCommandLine(CmdLineScript);
        CmdLineScript.clear();
        StartupScriptPending = 0;
        QTimer::singleShot(0, this, [this] { RunStartupScript(); });
    }
}

void CTxView::DrawStatusLine()
{
    // Paints directly through a ClientDC outside the paint event; FormatPortStatus fills
    // PortStatusText first.
    ClientDC dc(this);
    dc->fillRect(QRect(0, 0, ClientWidth(), TxStatusRowHeight), StatusBrush);
    FormatPortStatus();
    dc->setFont(TxStatusFont);
    dc->setPen(kBlue);
    dc->setBackgroundMode(Qt::TransparentMode);
    TextAt(*dc, 0, 0, AnsiToQString(PortStatusText));
}

void CTxView::DrawModemLine()
{
    ClientDC dc(this);
    dc->fillRect(QRect(0, m_modemRowBottom, ClientWidth(), m_separatorHeight), SeparatorBrush);
    // Only the modem part up to m_countersX is cleared, leaving the counters area and its cache
    // untouched. A port that is not open gets just the blank background.
    dc->fillRect(QRect(0, TxStatusRowHeight, m_countersX, m_modemRowBottom - TxStatusRowHeight), StatusBrush);
    if (!ComOpened)
        return;
    dc->setFont(TxStatusFont);
    dc->setBackgroundMode(Qt::TransparentMode);
    static const char* const labels[4] = {"RLSD: ", "RING: ", " CTS: ", " DSR: "};
    const int states[4] = {ComPort.m_RLSD, ComPort.m_RING, ComPort.m_CTS, ComPort.m_DSR};
    int x = 0;
    const int y = TxStatusRowHeight;
    for (int i = 0; i < 4; ++i) {
        dc->setPen(Qt::black);
        TextAt(*dc, x, y, QString::fromLatin1(labels[i]));
        x += m_labelWidth;
        // An asserted line shows MSR_ChH in red, a clear one shows MSR_ChL in green. With the
        // metrics above, CTS's glyph lands at x 2*(42+14)+42 = 154.
        const char c = static_cast<char>(states[i] ? MSR_ChH : MSR_ChL);
        dc->setPen(states[i] ? kRed : kGreen);
        TextAt(*dc, x, y, Cp437ToQString(std::string_view(&c, 1)));
        x += m_stateStep;
    }
}

// The counters after every receive pass and every byte sent: drawn only when
// their text or place changed since they were last drawn.
void CTxView::DrawCounters()
{
    const QRect area(m_countersX, TxStatusRowHeight, std::max(0, ClientWidth() - m_countersX),
                     m_modemRowBottom - TxStatusRowHeight);
    char text[64] = "";
    // While both counts are zero the text stays empty and the area is only cleared.
    if (RxCount != 0 || TxCount != 0)
        std::snprintf(text, sizeof text, "RX: %d TX: %d", RxCount, TxCount);
    // Nothing is painted when both the area and the text match the last drawing.
    if (m_countersShown && m_countersShown->area == area && m_countersShown->text == text)
        return;
    m_countersShown = CountersShown {area, text};
    ClientDC dc(this, true);
    dc->fillRect(area, StatusBrush);
    Painted(area);
    if (text[0] != '\0') {
        dc->setPen(Qt::black);
        dc->setBackgroundMode(Qt::TransparentMode);
        // When the glyph cache cannot draw the text, plain text in the status font is drawn
        // instead.
        if (!m_counterGlyphs->Draw(*dc, TxStatusFont, m_countersX + 1, TxStatusRowHeight, text)) {
            dc->setFont(TxStatusFont);
            TextAt(*dc, m_countersX + 1, TxStatusRowHeight, QString::fromLatin1(text));
        }
    }
}

void CTxView::DrawInputLine()
{
    {
        ClientDC dc(this);
        // The row is cleared from InputX to the right edge before redrawing, so deleted characters
        // disappear.
        dc->fillRect(QRect(InputX, InputY, std::max(0, ClientWidth() - InputX), TxRowHeight), InputBrush);
        dc->setFont(TxFont);
        dc->setPen(kRed);
        TextAt(*dc, InputX, InputY, Cp437ToQString(InputLine));
    }
    ShowCaret();
}

// The caret stands at its column of the input line, wherever the line is
// drawn (also when the history is scrolled sideways).
void CTxView::ShowCaret()
{
    // Example: column 5, char width 7, history scrolled 2 columns so InputX is -14 gives a caret
    // at x 21.
    m_caretPos = QPoint(InputX + m_caretCol * TxCharWidth, InputY);
    const QRect now = CaretRect();
    // Both the old and the new rectangle are repainted so the caret is erased where it was;
    // nothing happens when it has not moved.
    if (now != m_caretDrawn) {
        viewport()->update(m_caretDrawn);
        viewport()->update(now);
    }
}

QRect CTxView::CaretRect() const
{
    // There is no caret while the view lacks focus.
    if (!m_caretCreated)
        return QRect();
    return QRect(m_caretPos, QSize(kCaretWidth, kCaretHeight));
}

void CTxView::PaintOverlay(QPainter& p)
{
    // The rectangle painted here is what ShowCaret later erases.
    m_caretDrawn = CaretRect();
    if (m_caretCreated && m_caretOn)
        p.fillRect(m_caretDrawn, Qt::black);
}

void CTxView::focusInEvent(QFocusEvent* e)
{
    CTermView::focusInEvent(e);
    m_caretCreated = true;
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    // The caret toggles at half the system flash time; when the flash time is not positive no
    // timer runs and the caret stays on.
    if (flash > 0 && !m_blinkTimer)
        m_blinkTimer = startTimer(flash / 2);
    ShowCaret();
}

void CTxView::focusOutEvent(QFocusEvent* e)
{
    CTermView::focusOutEvent(e);
    if (m_blinkTimer)
        killTimer(m_blinkTimer);
    m_blinkTimer = 0;
    // The repaint is queued before m_caretCreated goes false, because CaretRect returns an empty
    // rectangle afterwards.
    viewport()->update(CaretRect());
    m_caretCreated = false;
    m_caretOn = false;
}

void CTxView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_blinkTimer) {
        m_caretOn = !m_caretOn;
        viewport()->update(CaretRect());
        return;
    }
    CTermView::timerEvent(e);
}

void CTxView::MoveCaret(int delta)
{
    // Only the lower bound is enforced here; callers check the upper end against the line length.
    m_caretCol = std::max(0, m_caretCol + delta);
    ShowCaret();
}

// The character a key gives, as the keyboard translation of the system
// makes it: -1 for keys that give none.
static int CharOfKey(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Ctrl+Alt passes this test, so AltGr characters still reach the text below.
    if (alt && !ctrl)
        return -1;  // Alt combinations are menu keys, not characters
    const int key = e->key();
    switch (key) {
    case Qt::Key_Return:
    // Ctrl+Enter gives LF (10) and plain Enter CR (13); Ctrl+Backspace gives DEL (127).
    case Qt::Key_Enter: return ctrl ? 10 : 13;
    case Qt::Key_Backspace: return ctrl ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return ctrl ? -1 : 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return -1;  // an edit key, not a character (its text is DEL)
    default: break;
    }
    if (ctrl && !alt) {
        // Ctrl+A..Z give 1..26; for example, Ctrl+C gives 3.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return key - Qt::Key_A + 1;
        if (key == Qt::Key_BracketLeft)
            return 27;
        if (key == Qt::Key_Backslash)
            return 28;
        if (key == Qt::Key_BracketRight)
            return 29;
        if (key == Qt::Key_Space)
            return 32;
        return -1;
    }
    const QString text = e->text();
    if (text.isEmpty())
        return -1;
    const QChar c = text.at(0);
    if (c.unicode() < 32)
        return c.unicode();
    const std::string ansi = QStringToAnsi(QString(c));
    // A '?' result for a character other than '?' means it has no single-byte form in the code
    // page, so the key gives nothing.
    if (ansi.size() != 1 || (ansi[0] == '?' && c != QLatin1Char('?')))
        return -1;
    return static_cast<uint8_t>(ansi[0]);
}

void CTxView::keyPressEvent(QKeyEvent* e)
{
    // OnKeyDown handles the navigation and edit keys for every press, including those that give no
    // character.
    OnKeyDown(e);
    const int ch = CharOfKey(e);
    if (ch < 0)
        return;
    const bool noAlt = !(e->modifiers() & Qt::AltModifier);
    // Auto-repeated keys, and an Enter from the keypad, are marked here so OnChar does not send or
    // delete for them. Holding Enter therefore sends only once.
    const bool mainEnter
        = e->key() == Qt::Key_Return && !e->isAutoRepeat() && noAlt && !(e->modifiers() & Qt::KeypadModifier);
    const bool plainBackspace = e->key() == Qt::Key_Backspace && !e->isAutoRepeat() && noAlt;
    const bool plainCtrlC = e->key() == Qt::Key_C && !e->isAutoRepeat() && noAlt;
    OnChar(ch, mainEnter, plainBackspace, plainCtrlC);
}

void CTxView::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control)
        m_ctrlDown = 0;
    if (e->key() == Qt::Key_Shift)
        m_shiftDown = 0;
    CTermView::keyReleaseEvent(e);
}

void CTxView::OnKeyDown(QKeyEvent* e)
{
    const int n = static_cast<int>(TxHistory.Count());
    const int len = static_cast<int>(std::strlen(InputLine));
    bool scrolled = false;
    switch (e->key()) {
    case Qt::Key_Control: m_ctrlDown = 1; break;
    case Qt::Key_Shift: m_shiftDown = 1; break;
    case Qt::Key_Insert:
        if (m_ctrlDown) {
            MsgBox("LuTerm", "CTRL+INS: NO Handler yet", BOX_ERROR);
            m_ctrlDown = 0;
        }
        if (m_shiftDown) {
            MsgBox("LuTerm", "SHIFT+INS: NO Handler yet", BOX_ERROR);
            m_shiftDown = 0;
        }
        break;
    case Qt::Key_Delete:
        // Delete removes the character under the caret, and only in line mode while the caret is
        // inside the line.
        if (TxKeyMode == TX_LINE_MODE && m_caretCol < len) {
            StrDelChar(InputLine, m_caretCol);
            DrawInputLine();
        }
        break;
    case Qt::Key_Left:
        if (TxKeyMode == TX_LINE_MODE && m_caretCol > 0)
            MoveCaret(-1);
        break;
    case Qt::Key_Right:
        if (TxKeyMode == TX_LINE_MODE && m_caretCol < len)
            MoveCaret(+1);
        break;
    case Qt::Key_Up:
        // The position may run out of range here; UpdateScrollBars clamps it.
        m_vPos -= 1;
        scrolled = true;
        break;
    case Qt::Key_Down:
        m_vPos += 1;
        scrolled = true;
        break;
    case Qt::Key_PageUp:
        m_vPos -= m_pageStep;
        scrolled = true;
        break;
    case Qt::Key_PageDown:
        m_vPos += m_pageStep;
        scrolled = true;
        break;
    case Qt::Key_Home:
        m_vPos = 0;
        m_hPos = 0;
        scrolled = true;
        break;
    case Qt::Key_End:
        m_hPos = 0;
        m_vPos = n - 1;
        scrolled = true;
        break;
    default: break;
    }
    if (scrolled)
        UpdateScrollBars();
}

bool CTxView::OnChar(int ch, bool mainEnter, bool plainBackspace, bool plainCtrlC)
{
    // While a script or file transfer sends, what would go out stays back;
    // a line being edited stays in the input line.
    if (ch == 3 && plainCtrlC) {
        if (!KeyboardHeldBySend())
            SendChar(3);
        return false;
    }
    if (TxKeyMode == TX_LINE_MODE) {
        const int len = static_cast<int>(std::strlen(InputLine));
        if (ch == 13) {
            // A line still going out keeps the next one in the input line.
            if (!mainEnter || KeyboardHeldBySend() || KeyboardSending)
                return false;
            // The line is recorded before it is sent. Afterwards m_vPos is Count-1, so the newest
            // entry is the top row. Example: after the 10th line, entry 10 is shown with the empty
            // input line below it.
            ListAddText(TxHistory, InputLine);
            SendLine(InputLine);
            InputLine[0] = '\0';
            m_caretCol = 0;
            m_hPos = 0;
            m_vPos = static_cast<int>(TxHistory.Count()) - 1;
            UpdateScrollBars();
            return false;
        }
        if (ch == 8) {
            if (!plainBackspace || len == 0)
                return false;
            // Inside the line, Backspace removes the character before the caret; at column 0
            // nothing is removed, and MoveCaret keeps the caret at 0. At the end it cuts the last
            // character: "abc" with the caret at 3 becomes "ab" with the caret at 2.
            if (m_caretCol < len) {
                if (m_caretCol > 0)
                    StrDelChar(InputLine, m_caretCol - 1);
                DrawInputLine();
                MoveCaret(-1);
            } else {
                InputLine[len - 1] = '\0';
                DrawInputLine();
                MoveCaret(-1);
            }
            return false;
        }
        if (ch >= 32 && ch <= 126) {
            // 199 characters is the limit, leaving room for the terminator in InputLine.
            if (len >= 199)
                return false;
            if (m_caretCol < len) {
                StrInsChar(InputLine, static_cast<char>(ch), m_caretCol);
                DrawInputLine();
                MoveCaret(+1);
            } else {
                InputLine[len] = static_cast<char>(ch);
                InputLine[len + 1] = '\0';
                m_caretCol += 1;
                DrawInputLine();
            }
            // The result is true only when a character went into the line or out to the port.
            return true;
        }
        return false;
    }
    if (KeyboardHeldBySend())
        return false;
    // In key mode InputLine serves only briefly to add a one-character history entry; the byte is
    // sent at once and the line cleared.
    InputLine[0] = static_cast<char>(ch);
    InputLine[1] = '\0';
    ListAddText(TxHistory, InputLine);
    SendChar(ch);
    InputLine[0] = '\0';
    m_caretCol = 0;
    m_hPos = 0;
    m_vPos = static_cast<int>(TxHistory.Count()) - 1;
    UpdateScrollBars();
    DrawInputLine();
    return true;
}

void CTxView::UpdateScrollBars()
{
    const int n = static_cast<int>(TxHistory.Count());
    // With an empty history, m_vPos ends at -1 after the clamps. The scroll bar is given 0, and
    // OnDraw draws no entries because n is 0.
    m_hPos = std::clamp(m_hPos, 0, std::max(0, m_hMax));
    if (m_vPos < 0)
        m_vPos = 0;
    if (m_vPos > n - 1)
        m_vPos = n - 1;
    verticalScrollBar()->setRange(0, std::max(0, n - 1));
    horizontalScrollBar()->setRange(0, m_hMax);
    horizontalScrollBar()->setValue(m_hPos);
    verticalScrollBar()->setValue(std::max(0, m_vPos));
    Invalidate();
}

void CTxView::OnHScroll(int code, int pos)
{
    // The bars are refreshed only when ApplyScrollCode reports a change.
    if (CTermView::ApplyScrollCode(code, pos, m_pageStep, m_hPos))
        UpdateScrollBars();
}

void CTxView::OnVScroll(int code, int pos)
{
    if (CTermView::ApplyScrollCode(code, pos, m_pageStep, m_vPos))
        UpdateScrollBars();
}

void CTxView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (TxKeyMode != TX_LINE_MODE)
        return;
    const int top = m_modemRowBottom + m_separatorHeight;
    const int y = static_cast<int>(e->position().y());
    if (y < top)
        return;
    // The clicked row maps to a history entry; rows beyond the shown entries, such as the input
    // line, are ignored.
    const int entry = m_firstShown + (y - top) / TxRowHeight;
    if (entry < m_firstShown || entry > m_lastShown || TxHistory.Count() == 0)
        return;
    char buffer[200];
    ListCopyAt(TxHistory, buffer, entry);
    // Cancelling the dialog or leaving it empty keeps the current input line.
    if (InputDialog(this, "LuTerm", "Edit and insert to Keyboard-Buffer", "", buffer, 99) != 1 || buffer[0] == '\0')
        return;
    StrCopy(InputLine, buffer);
    // The caret goes to the end of the inserted text.
    m_caretCol = static_cast<int>(std::strlen(InputLine));
    Invalidate();
}

void CTxView::SendChar(int32_t byte)
{
    // The window answers while the byte waits for the line.
    KeyboardSend send;
    // A result of 1 from the clear-to-send wait abandons the byte.
    if (ComPort.WaitClearToSend(COM_MSG, send.session.Wait()) == 1)
        return;
    if (!ComPort.m_Open) {
        MsgBox("LuTerm", "COM closed", BOX_ERROR);
        return;
    }
    // TxCount rises only for a byte the port accepted; the counters are redrawn later through a
    // posted message.
    if (ComPort.WriteByte(byte, send.session.Wait()) == 1) {
        ++TxCount;
        PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
    }
    if (CharDelay != 0)
        DelayMs(static_cast<uint32_t>(CharDelay));
}

void CTxView::SendLine(const char* text)
{
    // The window answers while the line goes out (each byte waits for the
    // line with events processed), F9 ends it, and a hold that stops it
    // says how much of it went.
    KeyboardSend send;
    if (ComPort.WaitClearToSend(COM_MSG, send.session.Wait()) == 1)
        return;
    std::string bytes(text);
    // COM_TX_EOL picks the line end: 1 CR, 2 LF, 3 CR LF, anything else none. For example, "AT"
    // with 3 sends 4 bytes.
    if (COM_TX_EOL == 1)
        bytes += '\r';
    else if (COM_TX_EOL == 2)
        bytes += '\n';
    else if (COM_TX_EOL == 3)
        bytes += "\r\n";
    if (!ComPort.m_Open) {
        MsgBox("LuTerm", "COM closed", BOX_ERROR);
        return;
    }
    // The progress record, holding the bytes sent and the total, goes with each byte so a hold can
    // report how far the line got.
    CComPort::SendProgress progress {0, bytes.size()};
    for (char c : bytes) {
        const int r = ComPort.WriteByte(static_cast<uint8_t>(c), send.session.Wait(), &progress);
        if (r <= 0)
            break;  // refused (the port said why), or the port was closed meanwhile
        ++progress.sent;
        ++TxCount;
        PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
        if (CharDelay != 0) {
            // A false result from the session wait ends the line, and the remaining bytes are not
            // sent.
            if (!send.session.WaitMs(static_cast<uint32_t>(CharDelay)))
                break;
        } else if (!send.session.AfterSend()) {
            break;
        }
    }
}

void CTxView::OnAsciiToTx()
{
    if (KeyboardHeldBySend())
        return;
    char buffer[8] = "";
    if (InputDialog(this, "LuTerm", "Transmit characters as ASCII-Numbers", "(e.g. enter 65 for A)", buffer, 3) != 1
        || buffer[0] == '\0')
        return;
    KeyboardSend send;
    if (ComPort.WaitClearToSend(COM_MSG, send.session.Wait()) == 1)
        return;
    if (!ComPort.m_Open) {
        MsgBox("LuTerm", "COM closed", BOX_ERROR);
        return;
    }
    // The typed number is cut to one byte: 65 sends 'A', 300 sends 44, and text that is not a
    // number sends 0.
    if (ComPort.TransmitChar(std::atoi(buffer) & 0xFF) == 1) {
        ++TxCount;
        PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
    }
    if (CharDelay != 0)
        DelayMs(static_cast<uint32_t>(CharDelay));
}

void CTxView::OnClearTxScreen()
{
    // Clearing is refused while ComOpened is set; the history, TX buffer and TX count are left as
    // they are.
    if (ComOpened) {
        MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
        return;
    }
    ListClear(TxHistory);
    if (ComPort.m_Open)
        ComPort.ClrTXBuf();
    InputX = 0;
    InputY = 0;
    m_vPos = 0;
    m_hPos = 0;
    TxCount = 0;
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    Invalidate();
    PostUserMessage(TheTxView, UM_COUNTERS_REDRAW);
}

// ---------------------------------------------------------------- runs

void CTxView::OnScriptToTx()
{
    if (!ReadyToSend())
        return;
    std::string chosen;
    // The chooser starts at the previous script, and the choice becomes the next default.
    if (!RunFileDialog(window(), true, "Select a script to transmit", TX_SC_File, kTextFilter, "", false, chosen))
        return;
    TX_SC_File = chosen;
    RunScript(TX_SC_File);
}

void CTxView::RunStartupScript()
{
    if (ReadyToSend())
        RunScript(TX_SC_File);
}

void CTxView::OnFileToTxText() { FileToTx(true); }
void CTxView::OnFileToTxBinary() { FileToTx(false); }

void CTxView::FileToTx(bool text)
{
    if (!ReadyToSend())
        return;
    std::string chosen;
    if (!RunFileDialog(window(), true, "Select a file to transmit", TX_File, text ? kTextFilter : kBinaryFilter, "",
                       false, chosen))
        return;
    TX_File = chosen;
    RunFileTransfer(chosen, text);
}

void CTxView::PlaceMsgRect()
{
    // The notice area is 200×80 at the view's top-left corner in screen coordinates.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_msgRect.left = origin.x();
    m_msgRect.top = origin.y();
    m_msgRect.right = m_msgRect.left + 200;
    m_msgRect.bottom = m_msgRect.top + 80;
}

void CTxView::ShowRunMessage(const std::string& text)
{
    // Only one notice shows at a time; a call made while one is up returns at once.
    if (ActiveMsgWin)
        return;
    // The window is widened where a longer text needs it.
    const int need = QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromLatin1(text.c_str())) + 24;
    const int right = std::max(m_msgRect.right, m_msgRect.left + need);
    // The frame owns the window: it stays above the frame (also when the
    // frame is activated again after a box), and goes with it.
    auto* win = new CLuMsgWin(window(), "LuTerm", text.c_str());
    ActiveMsgWin = win;
    win->setAttribute(Qt::WA_ShowWithoutActivating);
    win->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    ShowAtOuterRect(win,
                    QRect(m_msgRect.left, m_msgRect.top, std::max(1, right - m_msgRect.left),
                          std::max(1, m_msgRect.bottom - m_msgRect.top)));
    // The port is read while the window is up, as during the run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMessageMs);
    while (ActiveMsgWin == win && std::chrono::steady_clock::now() < end) {
        DelayMs(10);
        PollPortWhileSending();
    }
    // Another handler may have destroyed it during the wait.
    if (ActiveMsgWin == win)
        delete win;
    ActiveMsgWin = nullptr;
}
