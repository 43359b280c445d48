// The Remote dialog: the modeless control panel of one radio. While it is
// open it holds the COM port, polls the bus (its own timer in interval mode,
// the application's idle poll in continuous mode), owns the frequency
// display and offers one button per remote command.
//
// The main frame opens it like this (and nothing else):
//     TheRemoteDlg = new REMOTE_Dlg(frame);
//     TheRemoteDlg->Create();   // builds the controls and runs the start-up
//     TheRemoteDlg->show();
// The dialog deletes itself when it closes ("E&XIT") and clears
// TheRemoteDlg then; nobody else frees it.
#pragma once

#include <QDialog>
#include <QEvent>
#include <cstdint>
#include <functional>
#include <string>

#include "radio/remote/remote_ids.h"
#include "radio/shell/luicom_windows.h"

class QPushButton;
class QShortcut;

class REMOTE_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit REMOTE_Dlg(QWidget* parent);
    ~REMOTE_Dlg() override;

    // Creates the controls and runs OnInitDialog. Returns true.
    bool Create();

    // Command handlers (button captions in the .cpp).
    void OnSetFreq();
    void OnSetFStepSW();
    void OnSetFStepHW();
    void OnSetFOffset();
    void OnSetMode();
    void OnSetLast();
    void OnSetVfoAB();
    void OnSetVfoMem();
    void OnAskFreqMode();
    void OnAskSMeterSql();
    void OnSwMemory();
    void OnLog();
    void OnTune();
    void OnHowTo();
    void OnExtended();
    int OnListPick();
    // "E&XIT": closes the dialog and its windows. Pressed while a handler of
    // the remote windows still waits, the close happens as soon as the last
    // one has returned.
    void OnOK();

    void StartPollTimer();

    // The button with the given control id (RemoteCtl, remote_ids.h).
    QPushButton* Button(int id) const;
    // True between an E&XIT that had to wait for a handler and the close.
    bool ClosePending() const { return m_ClosePending; }

protected:
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    // Esc: ignored (only E&XIT closes the dialog).
    void reject() override;

private:
    int OnInitDialog();
    void OnTimer(int id);
    void TryClose();
    void DestroyWindow();
    void PostNcDestroy();
    void AddButton(int id, const char* caption, int x, int y, int w, void (REMOTE_Dlg::*handler)());

    bool m_Created = false;
    bool m_ClosePending = false;
    bool m_Destroyed = false;
    QPushButton* m_Buttons[16] = {};
    int m_ButtonIds[16] = {};
    int m_ButtonCount = 0;
};

extern uint32_t PollTimerId;   // id of the running poll timer, 0 while none runs
extern int32_t PollTickCount;  // poll ticks since the last timed S-meter/squelch read

// Tests: replaces the file-open box of "SW-Memory [F7]" (returns the chosen
// path, empty for Cancel). An empty hook restores the real box.
using RemoteFileDialogHook = std::function<std::string()>;
void SetRemoteFileDialogHook(RemoteFileDialogHook hook);
