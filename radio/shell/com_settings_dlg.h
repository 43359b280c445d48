// LuICOM's COM settings dialog: the port's line settings (port, baud rate,
// data bits, stop bits, parity, handshake) and the polling of the Remote
// dialog (continuous or by interval timer).
#pragma once

#include <string>

#include "radio/core/icom_settings.h"
#include "radio/shell/lu_dialog.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

// No caption. The caller fills the two poll fields and takes them back after
// IDOK; OK itself stores the six line settings (COM_PORT .. COM_PROT) from
// the combo boxes. A combo box whose typed text names no entry of its list
// keeps its setting, so a stored index always lies within its table.
class COMSETTINGSDlg : public LuDialog {
    Q_OBJECT
public:
    explicit COMSETTINGSDlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_PollMode = POLL_CONTINUOUS;   // COM_Poll_Mode: continuous, interval; -1 none chosen
    std::string m_PollInterval = "10";  // at most 4 characters

    QComboBox* Combo(int i) const { return m_Combos[i]; }  // 0 port .. 5 handshake

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QComboBox* m_Combos[6];
    QButtonGroup* m_PollGroup;
    QLineEdit* m_IntervalEdit;
};
