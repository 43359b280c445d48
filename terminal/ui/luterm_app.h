// LuTerm's application object: start-up, the end, and the port polling of
// the continuous poll mode.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "main_frame.h"

class QSocketNotifier;

class CLuTermApp : public QApplication {
    Q_OBJECT
public:
    CLuTermApp(int& argc, char** argv);
    ~CLuTermApp() override;

    static CLuTermApp* Instance();

    // Creates the frame and shows it; false ends the program at once.
    bool InitInstance();
    // Destroys the frame (which saves the settings) and stores the recent-file list.
    int ExitInstance();
    // One idle pass of the continuous poll mode; non-zero while more passes
    // are wanted. bytesSeen (optional) tells whether bytes were waiting.
    int OnIdle(long idleCount, bool* bytesSeen = nullptr);
    // Starts or stops the idle polling to match the port and COM_POLL_MODE.
    void UpdateIdlePolling();

    CMainFrame* MainFrame() const { return m_pMainWnd; }
    CLuTermDoc& Document() { return m_Doc; }
    const QStringList& RecentFiles() const { return m_RecentFiles; }
    void AddToRecentFileList(const QString& path);

    bool notify(QObject* receiver, QEvent* e) override;

private:
    void IdlePass(bool fromNotifier);
    void LoadRecentFiles();
    void SaveRecentFiles();

    CMainFrame* m_pMainWnd = nullptr;
    CLuTermDoc m_Doc;
    QStringList m_RecentFiles;
    int m_depth = 0;
    bool m_idleDeferred = false;
    QSocketNotifier* m_rxNotifier = nullptr;
    QTimer m_lineTimer;
    QTimer m_nextPass;  // the pass after one that stopped short
};
