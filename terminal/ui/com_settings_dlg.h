// LuTerm's COM settings: the port, its line parameters, handshake and poll
// mode (COMSETTINGSDlg, F2), and behind its "&Extended" button the queue
// sizes, Xon/Xoff characters, modem-status characters, character delay,
// time-outs and the error-message switch (COMEXTSETTINGSDlg). Both work on
// the settings globals; the port takes them at its next opening.
#pragma once

#include <QString>
#include <cstdint>

#include "dialogs.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;

class COMSETTINGSDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit COMSETTINGSDlg(QWidget* parent);
    int32_t m_PollMode = -1;
    QString m_PollInterval;  // at most 5 characters

    void OnExtended();
    QComboBox* Combo(int i) const { return m_Combos[i]; }

protected:
    bool DoDataExchange(bool save) override;
    void OnInitDialog() override;
    void accept() override;  // OnOK: the six line settings from the combo boxes

private:
    QComboBox* m_Combos[6] = {};  // port, baud, data, stop bits, parity, handshake
    QButtonGroup* m_PollGroup = nullptr;
    QLineEdit* m_Interval = nullptr;
    QAbstractButton* m_Ok = nullptr;
};

class COMEXTSETTINGSDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit COMEXTSETTINGSDlg(QWidget* parent);
    QString m_RxQueue;
    QString m_TxQueue;
    QString m_XonChar;
    QString m_XoffChar;
    QString m_MsrCharH;
    QString m_MsrCharL;
    int32_t m_ShowErrors = 0;
    QString m_CharDelay;
    QString m_WriteMul;
    QString m_WriteCon;
    QString m_ReadMul;
    QString m_ReadCon;

protected:
    bool DoDataExchange(bool save) override;

private:
    QLineEdit* Edit(int id, int max, bool digitsOnly, int x, int y);

    QAbstractButton* m_ShowErrorsBox = nullptr;
};
