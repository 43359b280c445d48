// The scan display: ScanDisp, a small popup titled "DISPLAY", holds
// ScanView, which draws the header and status lines, the axes, a marker per
// step passed in this pass and a level bar per step.
//
// The drawing operations paint into the view's picture at once and show it;
// a full repaint (Invalidate, a resize) rebuilds the picture from the scan
// state. Both windows are created by the scan dialog and live as long as it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "radio/core/scan_observer.h"

class QPainter;
class QPrinter;

// The lines last built (8-bit text).
extern char HeaderText[200];
extern char StatusText[200];

// The view is the scan engine's display observer while TheScanView names it.
class ScanView : public QWidget, public ScanDisplayObserver {
    Q_OBJECT
public:
    explicit ScanView(QWidget* parent);
    ~ScanView() override;

    void RecalcLayout() override;
    int HitTestStep(int x) const;
    void DrawHeaderLine();
    void DrawStatusLine() override;
    void ClearScanArea(ScanArea which) override;
    void DrawAxes() override;
    void DrawStepMarker(int i) override;
    void DrawLevelBar(int i) override;
    // Repaint from the state (the erase-and-redraw of the whole view).
    void Invalidate() override;
    // The print command: the print dialog, then one page.
    void OnFilePrint();
    // The page: the two text lines and the axes, fitted to the page
    // rectangle. Leaves the screen's step geometry alone.
    void PrintPage(QPainter& p, const QRect& page) const;

    const QImage& Picture() const { return m_Picture; }
    int FirstX() const { return m_FirstX; }
    int StepPitch() const { return m_StepPitch; }

    // Layout values.
    int m_LineH = 14;
    int m_CharW = 9;
    int m_Margin = 8;
    int m_BottomMargin = 8;
    int m_FirstX = 12;
    int m_StepPitch = 4;
    int m_TopY = 31;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnDraw();
    // The step a click picks: -1 while a scan runs, with no steps or between two steps.
    int ClickedStep(QPoint point) const;
    void OnLButtonDown(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnKeyDown(int key);
    // The picture at the view's size (kept when the size did not change).
    bool EnsurePicture();
    // HeaderText as the state gives it now.
    static std::string BuildHeader();
    void DrawText(QPainter& p, int y, const char* text, const QColor& color);
    void Show(const QRect& area);

    QFont m_Font;
    QImage m_Picture;
    bool m_Rebuild = true;
    int m_BuiltSteps = -1;  // StepCount of the last full drawing
};

class ScanDisp : public QWidget {
    Q_OBJECT
public:
    explicit ScanDisp(QWidget* parent);
    ~ScanDisp() override;
    void DestroyWindow();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

extern ScanDisp* TheScanDisp;
extern ScanView* TheScanView;

// Tests: replaces the print dialog. The hook gets the printer (to point it
// at a file) and returns true to print.
using ScanPrintHook = std::function<bool(QPrinter&)>;
void SetScanPrintHook(ScanPrintHook hook);
