// The scan dialog: LuICOM's modeless control panel for scanning with the
// selected radio. It holds the COM port for its whole life, owns the scan
// display and offers the scan commands, the attenuator, preamplifier and
// five level bars, the logbook line, printing and the library store.
//
// The main frame opens it like this:
//     TheScanDlg = new SCAN_Dlg(frame);
//     TheScanDlg->Create();   // controls, display windows, start-up
//     TheScanDlg->show();
// It deletes itself after E&XIT and clears TheScanDlg then.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "radio/core/radio_ops.h"
#include "radio/core/scan_observer.h"
#include "radio/shell/level_bar.h"  // ScrollCode, the codes of OnHScroll

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The dialog is the scan engine's controls observer from its construction
// until it is destroyed.
class SCAN_Dlg : public QDialog, public ScanControlsObserver {
    Q_OBJECT
public:
    explicit SCAN_Dlg(QWidget* parent);
    ~SCAN_Dlg() override;

    bool Create();

    // Members <-> controls.
    void DoDataExchange(bool save);
    void ScanFieldsToParams() override;
    void ScanParamsToFields() override;

    // The rest of the engine's controls observer.
    void FocusCommand(ScanFocus which) override;
    std::string ChooseFile(ScanFileKind kind, const std::string& start) override;
    void HandlersReturned() override;

    // Command handlers.
    void OnScan();
    void OnMScan();
    void OnLoadLib();
    void OnStoreLib();
    void OnResumeMode();
    void OnMode();
    void OnDefaultValues();
    void OnAtt();
    void OnPreamp();
    void OnStart();
    void OnStop();
    void OnRestart();
    void OnSkip();
    void OnDown();
    void OnUp();
    void OnLog();
    void OnPrint();
    void OnHScroll(int code, int pos, QScrollBar* bar);
    // E&XIT: refused while a scan runs; while another handler still waits,
    // the close happens once the last one has returned.
    void OnOK();

    QPushButton* Button(int id) const;
    QScrollBar* Bar(int id) const;
    bool ClosePending() const { return m_ClosePending; }

    int m_WrSpec = 0;
    int m_LtSpec = 0;
    QString m_StepDelText;
    QString m_FstepText;
    QString m_HiFText;
    QString m_LoFText;
    QScrollBar* m_pCurBar = nullptr;

protected:
    void reject() override;  // Esc: the dialog stays
    void closeEvent(QCloseEvent* e) override;

private:
    int OnInitDialog();
    void Prepare(int kind);  // S&CAN, M-SCAN, Load LIB
    void DestroyWindow();
    void PostNcDestroy();
    void Place(QWidget* w, int x, int y, int width, int height);  // dialog units
    QPushButton* AddButton(int id, const char* caption, int x, int y, int w, void (SCAN_Dlg::*handler)());
    void AddLabel(int id, const char* text, int x, int y, int w);
    QLineEdit* AddEdit(int id, int x, int y, int w, int maxLen);
    QScrollBar* AddBar(int labelId, int id, const char* text, int y);
    void OnBarAction(QScrollBar* bar, int action);
    void ReadBar(int id, RadioOps::Level which, int& level, bool read);

    bool m_Created = false;
    bool m_ClosePending = false;
    bool m_Destroyed = false;
    QCheckBox* m_WrSpecCheck = nullptr;
    QCheckBox* m_LtSpecCheck = nullptr;
    QLineEdit* m_LoFEdit = nullptr;
    QLineEdit* m_HiFEdit = nullptr;
    QLineEdit* m_FstepEdit = nullptr;
    QLineEdit* m_StepDelEdit = nullptr;
};

extern SCAN_Dlg* TheScanDlg;

// Tests: replaces the file dialogs of the scan (start = the offered name).
// Returns the chosen path, empty for Cancel.
using ScanFileDialogHook = std::function<std::string(ScanFileKind kind, const std::string& start)>;
void SetScanFileDialogHook(ScanFileDialogHook hook);
// The file dialog of the given kind (the hook when set).
std::string ScanFileDialog(ScanFileKind kind, const std::string& start);
