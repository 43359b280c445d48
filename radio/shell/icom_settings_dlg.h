// "ICOM (CI-V Bus) - Settings": the radio configuration dialog of one radio
// record (radio/core/radio_records.h).
#pragma once

#include <QDialog>
#include <QString>

#include "radio/core/radio_records.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

// "ICOM (CI-V Bus) - Settings": the configuration part of one record. Modal
// (exec()); OK stores only after every text passed its limit; Escape cancels.
class ICOM_SETTINGS_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit ICOM_SETTINGS_Dlg(QWidget* parent = nullptr);

    void LoadFromRecord(int index);  // record -> dialog members
    void StoreToRecord(int index);   // dialog members -> record
    // Members <-> controls; on saving false (with the standard message)
    // when a text is longer than its limit.
    bool UpdateData(bool save);
    int DoModal();  // exec() after moving the members into the controls

    // Members.
    int m_DataLenIndex = 0;  // 0 = 4 bytes, 1 = 5 bytes
    int m_FilterIndex = 0;   // 0 = DSP, 1 = hardware
    int m_SqlIndex = 0;      // 0 = CI-V ("SW"), 1 = RI line ("HW")
    QString m_Name, m_Address, m_SMConv, m_Fmin, m_Fmax, m_Fdef;
    QString m_Codes[18];

    // Controls (for tests).
    QLineEdit* m_NameEdit = nullptr;
    QLineEdit* m_AddressEdit = nullptr;
    QLineEdit* m_SMConvEdit = nullptr;
    QLineEdit* m_FminEdit = nullptr;
    QLineEdit* m_FmaxEdit = nullptr;
    QLineEdit* m_FdefEdit = nullptr;
    QLineEdit* m_CodeEdits[18] = {};
    QButtonGroup* m_DataLenGroup = nullptr;
    QButtonGroup* m_FilterGroup = nullptr;
    QButtonGroup* m_SqlGroup = nullptr;
    QPushButton* m_OkButton = nullptr;

public slots:
    void OnOK();

protected:
    void showEvent(QShowEvent* e) override;
};
