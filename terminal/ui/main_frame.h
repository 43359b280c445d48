// LuTerm's main frame: the static splitter with the receive view above and
// the transmit view below, the menu and its keys, the COM toggle (F9), the
// RX and TX settings commands and the refusal to close while the port is open.
#pragma once

#include <QMainWindow>
#include <QString>
#include <map>

class QAction;
class QMenu;
class QSplitter;
class CRxView;
class CTxView;

// Command ids of the menu.
enum TermCommand {
    ID_RXLIST_TO_RXFILE = 32809,
    ID_RXFILE_REMARK = 32790,
    ID_RXFILE_DATETIME = 32799,
    ID_RXFILE_OPEN = 32798,
    ID_RXFILE_DELETE = 32789,
    ID_RXFILE_SET = 32788,
    ID_SET_WINDOW_TITLE = 32810,
    ID_APP_EXIT = 57665,
    ID_COM_OPENCLOSE = 32775,
    ID_ASCII_TO_TX = 32801,
    ID_FILE_TX_TEXT = 32807,
    ID_FILE_TX_BINARY = 32808,
    ID_SCRIPT_TX = 32804,
    ID_RTS_SET = 32778,
    ID_RTS_RESET = 32779,
    ID_DTR_SET = 32776,
    ID_DTR_RESET = 32777,
    ID_XOFF_SET = 32780,
    ID_XON_SET = 32781,
    ID_BREAK_SET = 32782,
    ID_BREAK_RESET = 32783,
    ID_CLEAR_RXBUF = 32784,
    ID_CLEAR_TXBUF = 32785,
    ID_COM_SETTINGS = 32773,
    ID_CHECK_COMPORTS = 32774,
    ID_SWITCH_VIEW = 32795,
    ID_RX_SETTINGS = 32805,
    ID_TX_SETTINGS = 32806,
    ID_CLEAR_RX_SCREEN = 32792,
    ID_CLEAR_TX_SCREEN = 32794,
    ID_HELP = 57670,
    ID_SHOW_ACCELERATORS = 32771,
    ID_APP_ABOUT = 32772,
    ID_DOT = 32803,
};

// The empty document of the single-document frame: only its title.
class CLuTermDoc {
public:
    bool OnNewDocument() { return true; }
    const QString& GetTitle() const { return m_Title; }
    void SetTitle(const QString& t) { m_Title = t; }

private:
    QString m_Title = QStringLiteral("Unbenannt");
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    bool OnCreateClient();
    void OnComOpenClose();
    void OnRxSettings();
    void OnTxSettings();
    void OnAbout();
    void OnHelp();
    void OnShowAccelerators();
    void OnCommand(int id);
    void CaptureWindowRect();
    // The RX-file, port-line, view, title, COM settings, script and file
    // commands (frame_commands.cpp, com_settings_dlg.cpp); false for any
    // other id.
    bool OnFrameCommand(int id);
    void OnComSettings();
    void OnRxFileDelete();
    void OnRxFileOpen();
    void OnSwitchView();
    void OnSetWindowTitle();
    void OnRxFileRemark();
    void OnRxFileDateTime();
    void WriteRxListToFile();
    void OnRxFileSet();
    void UpdateFrameTitle(const CLuTermDoc& doc);

    QAction* Action(int id) const;
    QMenu* ComMenu() const { return m_comMenu; }
    QSplitter* Splitter() const { return m_wndSplitter; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool OnClose();  // true: the window may close
    void BuildMenu();
    QAction* AddItem(QMenu* menu, int id, const char* text, const QKeySequence& key = {});

    QSplitter* m_wndSplitter = nullptr;
    QMenu* m_comMenu = nullptr;
    std::map<int, QAction*> m_actions;
};

// The lines of "&Show Accelerators\tCTRL+F1".
extern const char* const AcceleratorLines[30];
