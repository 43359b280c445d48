// The trainer's main window: the view, the menu and keys, CW.INI and the
// control-file, help and About commands.
#pragma once

#include <QMainWindow>
#include <string>

#include "cwtrainer/cw_view.h"

class QAction;

// The current directory at the end of start-up; CW.INI is written there.
extern std::string StartDir;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    CCwView* View() const { return m_View; }
    void CaptureWindowRect();
    // Moves the window to the stored outer rectangle and shows it.
    void PlaceAndShow();
    QAction* Action(const char* name) const;

public slots:
    void OnAppAbout();
    void OnHelp();
    void OnShowAccelerators();
    void OnControlFileSet();
    void OnControlFileView();
    void OnControlFileDelete();

protected:
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    CCwView* m_View;
};

class CLuCWApp {
public:
    bool InitInstance();
    CMainFrame* MainFrame() const { return m_Frame; }
    ~CLuCWApp();

private:
    CMainFrame* m_Frame = nullptr;
};
