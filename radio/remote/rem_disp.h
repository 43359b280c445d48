// The frequency display of the Remote dialog: twelve big digit cells of the
// current frequency, the "±" sign and three status lines; also a tuning knob
// (mouse buttons and wheel on the cells, arrow and page keys).
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>

#include "radio/core/radio_state.h"
#include "radio/shell/luicom_windows.h"

class RemDisp : public QWidget {
    Q_OBJECT
public:
    // Creates and shows the window at MainClientLeft + 2, MainClientTop + 2
    // and makes it the target of the poll's repaint events (PollTarget).
    explicit RemDisp(QWidget* parent = nullptr);
    ~RemDisp() override;

    // Increment under client x: a place value in Hz, the F-step or F-offset
    // for the "±" area, with Shift the index 5..11 of a kHz/Hz digit cell,
    // 0 for the separators and cell borders.
    FreqHz IncrementAtX(int x) const;
    // Moves the frequency by step Hz (up != 0: up) within FminHz..FmaxHz and
    // sends it; a step that would leave the range does nothing.
    void TuneBy(FreqHz step, int up);
    // Repaints the digit cells whose character differs from DigitCache.
    void DrawChangedDigits();
    // Rebuilds and repaints the flagged status lines (1 mode/filter/SQL/
    // S-meter, 2 last frequency/step/offset, 3 switches).
    void DrawStatusLines(int line1, int line2, int line3);
    // Repaints the whole window (the full paint resets DigitCache).
    void InvalidateAll();
    // Closes and deletes the window; clears TheRemDisp and PollTarget.
    void DestroyWindow();

    const char* LineText(int n) const { return n == 1 ? m_Line1 : n == 2 ? m_Line2 : m_Line3; }
    // Tests and benchmark: counts of painted digit cells (index 0..11) since
    // the last ResetPaintCounts, and a hook called after each paint that drew
    // a digit cell.
    int CellPaintCount(int cell) const { return m_CellPaints[cell]; }
    void ResetPaintCounts();
    void (*m_AfterDigitPaint)(void* ctx) = nullptr;
    void* m_AfterDigitPaintCtx = nullptr;

    int32_t m_Shift = 0;
    int32_t m_Ctrl = 0;

    static const int m_BigHeight = 95;
    static const int m_BigWidth = 40;
    static const int m_SmallHeight = 16;
    static const int m_SmallWidth = 10;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void OnLButtonDown(QPoint p);
    void OnRButtonDown(QPoint p);
    void BuildLine(int n);

    QFont m_FontBig;
    QFont m_FontSmall;
    bool m_FullPaint = true;
    char m_Line1[150] = {};
    char m_Line2[150] = {};
    char m_Line3[152] = {};
    char m_Drawn[13] = {};  // characters the cells show on screen
    int m_CellPaints[12] = {};
};

// The character last drawn in each of the 12 digit cells.
extern char DigitCache[13];
