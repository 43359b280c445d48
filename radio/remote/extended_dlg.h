// The Extended functions dialog: ten level bars, eight switches, the RTTY
// settings, "Ask ALL" and "Set ALL to neutral". Opened by the Remote
// dialog's "Extended [F9]" and closed with it.
#pragma once

#include <QDialog>
#include <cstdint>

#include "radio/core/radio_ops.h"
#include "radio/remote/extended_ids.h"
#include "radio/shell/level_bar.h"  // ScrollCode, the codes of OnHScroll
#include "radio/shell/luicom_windows.h"

class QLabel;
class QPushButton;
class QScrollBar;

class EXTENDED_Dlg : public QDialog {
    Q_OBJECT
public:
    // The Remote dialog creates it: new, TheExtendedDlg = it, Create(), show().
    explicit EXTENDED_Dlg(QWidget* parent);
    ~EXTENDED_Dlg() override;
    bool Create();  // controls and the start-up

    void OnHScroll(int code, int pos, QScrollBar* bar);
    void OnAnt();
    void OnAtt();
    void OnPreamp();
    void OnSimDup();
    void OnAgc();
    void OnAnf();
    void OnNb();
    void OnNr();
    void OnRtty();
    void OnAskAll();
    void OnNeutral();
    // "E&XIT". Pressed while a handler of the remote windows waits, the close
    // happens once the last one has returned.
    void OnOK();
    // Closes and deletes the dialog now (used by the Remote dialog's close).
    void DestroyWindow();
    void TryClose();

    // The bar or button with the given control id (ExtendedCtl, extended_ids.h).
    QScrollBar* Bar(int id) const;
    QPushButton* Button(int id) const;
    QScrollBar* m_pCurBar = nullptr;
    bool ClosePending() const { return m_ClosePending; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc: ignored

public:
    struct BarDef;  // one level bar: id, label and its level

private:
    int OnInitDialog();
    void Switch(RadioOps::Switch sw, int line, int focusBarId);
    void ReadBar(int id);
    void SetBar(int id, int value);
    void OnBarAction(QScrollBar* bar, int action);
    const BarDef* Def(int id) const;
    bool m_ClosePending = false;
    bool m_Destroyed = false;
    QScrollBar* m_Bars[10] = {};
    QPushButton* m_Buttons[12] = {};
    int m_ButtonIds[12] = {};
    int m_ButtonCount = 0;
};
