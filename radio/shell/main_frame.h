// LuICOM's application object and main window: the menu, the one-pane
// status bar, the painted summary of the radio records and the continuous
// CI-V polling in idle time.
#pragma once

#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <vector>

#include "radio/shell/luicom_windows.h"
#include "radio/shell/main_frame_ids.h"

class QAction;
class QLabel;
class QSocketNotifier;

// Text of the status pane, built by BuildStatusText; "Ready" at load.
extern char PaneText[256];
// RemoteOpen, ScanDlgOpen, MainClientLeft/Top and the window pointers are
// in luicom_windows.h.

// kind 1: "Selected Radio: n ..." (or "Select a radio" with no selection),
// kind 2: "Configuration of Radio n ...", any other kind: nothing.
void BuildStatusText(int kind);
// The test beep: 800 Hz for 200 ms on the speaker.
void SignalBeep();

struct LuRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// One pane; status tips and other messages sent to the bar never show.
class CMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CMainStatusBar(QWidget* parent);
    void SetPaneText(const char* text);  // 8-bit text
    QString PaneString() const;

protected:
    bool event(QEvent* e) override;

private:
    QLabel* m_Pane;
};

// The client area: the summary is painted here.
class CMainClient : public QWidget {
    Q_OBJECT
public:
    explicit CMainClient(QWidget* parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent* e) override;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;  // writes LuICOM.INI

    // Moves the outer window rectangle to x, y with the outer size w x h.
    void MoveWindow(int x, int y, int w, int h);
    void CaptureWindowRect();

    // Command handlers of the menu and the accelerators.
    void OnSelectRadio(int n);     // n = 1..4
    void OnConfigureRadio(int n);  // n = 1..4
    void OnInfoF4();               // "&Info\tF4": redraw the summary
    void OnExit();
    void OnRemote();
    void OnScan();
    void OnComSettings();
    void OnCheckPorts();
    void OnClearRxBuffer();
    void OnClearRadioMemories();
    void OnSetMemoriesFromFile();
    void OnIcomOptions();
    void OnInfo();
    void OnAbout();
    void OnTestBeep();

    // Paints the summary with the painter of the client area.
    void DrawRadioInfo(class QPainter& p);
    void OnPaint(class QPainter& p);

    CMainStatusBar* m_StatusBar;
    int m_LineHeight = 0;
    LuRect m_WinRect;
    LuRect m_ClientRect;
    int m_CaptionH = 0;
    int m_MenuH = 0;
    int m_FrameCY = 0;
    int m_FrameCX = 0;

    // One piece of text as the last summary paint placed it (for tests).
    struct DrawnPiece {
        QString text;
        int x, y;
        QColor color;
    };
    std::vector<DrawnPiece> m_LastDrawn;

    CMainClient* Client() const { return m_Client; }
    // The menu actions by their command id (main_frame_ids.h).
    QAction* Action(int id) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenu();
    QAction* AddCommand(class QMenu* menu, int id, const char* text, const QKeySequence& key,
                        void (CMainFrame::*handler)());
    void Invalidate();
    void ShowPane();
    // The Remote and scan dialogs' start: the configured port probed (its
    // box when it is not available), then the client corner noted for
    // their popups.
    bool PortAvailableForDialog();
    void NoteClientCorner();
    void CloseIfAskedDuringRun();

    CMainClient* m_Client;
    bool m_Configuring = false;
    bool m_CloseAfterRun = false;  // a close came while a memory run was under way
    std::vector<std::pair<int, QAction*>> m_Actions;
};

// The application: creates the main window and runs the idle polling.
class CLuICOMApp : public QApplication {
    Q_OBJECT
public:
    CLuICOMApp(int& argc, char** argv);
    ~CLuICOMApp() override;

    // Settings directory = the start directory, then the main window.
    int InitInstance();
    // One poll step when the Remote dialog is open in continuous mode and
    // no exchange is under way. Non-zero while more idle time is wanted.
    int OnIdle(int count);

    CMainFrame* MainFrame() const { return m_Frame; }
    // True when an idle poll may take a frame now.
    bool PollWanted() const;

private:
    void SyncNotifier();
    void DropNotifier();
    void OnPortReadable();

    QPointer<CMainFrame> m_Frame;
    int m_LastPoll = 0;
    bool m_Backoff = false;
    QSocketNotifier* m_Notifier = nullptr;
    int m_NotifierFd = -1;
    int m_IdleCount = 0;
};
