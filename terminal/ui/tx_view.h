// The transmit view: the lower pane, which has the keyboard. Port status
// row, modem row with the counters, the history of what was sent and the
// red input line; sends lines (line mode) or single keys (key mode).
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "script_transfer.h"
#include "term_view.h"

class GlyphText;

class QKeyEvent;

class CTxView : public CTermView, public SendRunView {
    Q_OBJECT
public:
    explicit CTxView(QWidget* parent);
    ~CTxView() override;

    void OnInitialUpdate();
    void SendChar(int32_t byte);
    void SendLine(const char* text);
    void DrawStatusLine();
    void DrawModemLine();
    void DrawCounters();
    void DrawInputLine();
    void MoveCaret(int delta);
    void UpdateScrollBars();
    void OnAsciiToTx();
    void OnClearTxScreen();
    // Script -> TX, File -> TX Text / Binary: the file is chosen here, the
    // run is script_transfer's.
    void OnScriptToTx();
    void OnFileToTxText();
    void OnFileToTxBinary();
    // The script named on the command line, run once after the first paint.
    void RunStartupScript();
    // The view's part in a run (SendRunView): its user messages, and the
    // run's timed window, m_msgRect placed at the view's top left, then a
    // text shown there (widened where the text needs it; nothing while
    // another such window is up).
    QObject* MessageTarget() override { return this; }
    void PlaceMsgRect() override;
    void ShowRunMessage(const std::string& text) override;

    // Where the caret is drawn (an empty rectangle while the view has no focus).
    QRect CaretRect() const;

    QRect m_rcClient;
    QPoint m_caretPos;
    int m_hPos = 0;
    int m_hMax = 100;
    int m_vPos = 0;
    int m_pageStep = 5;
    int m_modemRowBottom = 0;
    int m_separatorHeight = 2;
    int m_stateStep = 0;
    int m_labelWidth = 0;
    int m_countersX = 0;
    int m_ctrlDown = 0, m_shiftDown = 0;
    int m_caretCol = 0;
    int m_firstShown = 0, m_lastShown = 0;
    struct {
        int left = 0, right = 0, top = 0, bottom = 0;
    } m_msgRect;

protected:
    void OnDraw(QPainter& p) override;
    void OnUserMessage(int msg) override;
    void OnHScroll(int code, int pos) override;
    void OnVScroll(int code, int pos) override;
    void PaintOverlay(QPainter& p) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    void timerEvent(QTimerEvent* e) override;

private:
    void SetupMetrics();
    void OnKeyDown(QKeyEvent* e);
    // Returns true when the default handling should follow.
    bool OnChar(int ch, bool mainEnter, bool plainBackspace, bool plainCtrlC);
    void ShowCaret();
    void FileToTx(bool text);

    std::unique_ptr<GlyphText> m_counterGlyphs;  // draws the counters
    // What the counter area shows; none after the view was erased.
    struct CountersShown {
        QRect area;
        std::string text;
    };
    std::optional<CountersShown> m_countersShown;
    bool m_caretCreated = false;
    bool m_caretOn = false;
    int m_blinkTimer = 0;
    QRect m_caretDrawn;
};

extern char InputLine[200];
extern int32_t TxRowHeight, TxCharWidth;
extern int32_t TxStatusRowHeight, TxStatusCharWidth;
extern int32_t InputX, InputY;
