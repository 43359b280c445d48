// The radio controller's small modal dialogs. Each only moves values between
// its controls and its fields: the caller sets the fields, runs DoModal
// (IDOK 1 / IDCANCEL 2) and takes the fields back after IDOK.
//
// Exchange rules: a radio group gives the index of its checked button
// (-1 when none is checked; loading an index outside the group checks none);
// the list box gives the selected line (-1 none); texts are 8-bit
// (Windows-1252) strings, limited in the edit field to their maximum length.
// A -1 from a group or the list means "no choice": callers must not use it as
// an index (treat it like Cancel).
//
// Every control has the object name "ctl<id>" (e.g. "ctl1160").
#pragma once

#include <string>

#include "radio/core/icom_settings.h"
#include "radio/core/radio_state.h"
#include "radio/shell/lu_dialog.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;

// "F-STEP (RADIO)": the radio's tuning step; the line index is the step code.
class FSTEP_RADIO_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit FSTEP_RADIO_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_StepIndex = -1;  // 0..9, -1 no line selected

    static const char* const StepTexts[10];

protected:
    void OnInitDialog() override;

private:
    QListWidget* m_List;
};

// "MODE/FILTER": mode index MODE_USB..MODE_RTTY (buttons USB LSB FM FMW AM
// CW FSK), filter FILTER_NORMAL, FILTER_NARROW, FILTER_WIDE.
class MODEFILTER_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit MODEFILTER_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_Mode = MODE_USB;
    int m_Filter = FILTER_NORMAL;

protected:
    void OnInitDialog() override;

private:
    QButtonGroup* m_ModeGroup;
    QButtonGroup* m_FilterGroup;
};

// "RTTY-Modes": the raw values of the radio's five RTTY settings.
class RTTY_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit RTTY_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_Mark = 0;      // 0..2: 1275, 1615, 2125
    int m_Shift = 0;     // 0..2: 170, 200, 425
    int m_Keying = 0;    // 0..1: normal, reverse
    int m_NewLine = 0;   // 0..1: CR,LF,CR+LF / CR+LF
    int m_TwinPeak = 0;  // 0..1: off, on

protected:
    void OnInitDialog() override;

private:
    QButtonGroup* m_MarkGroup;
    QButtonGroup* m_ShiftGroup;
    QButtonGroup* m_KeyingGroup;
    QButtonGroup* m_NewLineGroup;
    QButtonGroup* m_TwinPeakGroup;
};

// "Radio Memories": memory bank 0..4 for banks 1..5 (A..E).
class MEMBANK_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit MEMBANK_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_Bank = 0;

private:
    QButtonGroup* m_Group;
};

// No caption: 0 = channel select then VFO to memory, 1 = memory write 1A 00.
class MEMCMD_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit MEMCMD_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_Command = 0;

private:
    QButtonGroup* m_Group;
};

// "ICOM (CI-V Bus) - Options".
class ICOM_OPTIONS_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit ICOM_OPTIONS_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_SMeterMode = SMETER_NUMBERS;  // SMeterMode: numbers, S-values
    int m_ReadMode = SQLSM_ON_COMMAND;  // SQLSM_Cont: on command, in intervals
    int m_Confirmation = 0;             // check box
    std::string m_DelayText;            // at most 4 digits

private:
    QButtonGroup* m_SMeterGroup;
    QButtonGroup* m_ReadGroup;
    class QCheckBox* m_ConfirmCheck;
    QLineEdit* m_DelayEdit;
};

// "F-STEP (SW)": the software tuning step text.
class FSTEP_SW_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit FSTEP_SW_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    std::string m_StepText;  // at most 12

    static const char* const Presets[12];

protected:
    void OnInitDialog() override;

private:
    QComboBox* m_Combo;
};

// "F-OFFSET": the frequency offset text.
class FOFFSET_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit FOFFSET_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    std::string m_OffsetText;  // at most 12

    static const char* const Presets[8];  // the last one is empty

protected:
    void OnInitDialog() override;

private:
    QComboBox* m_Combo;
};

// "RADIO MEMORIES": the range of memory channels to clear.
class MEMCLEAR_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit MEMCLEAR_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    std::string m_FromText;  // at most 3
    std::string m_ToText;    // at most 3

protected:
    void OnInitDialog() override;

private:
    QLineEdit* m_FromEdit;
    QLineEdit* m_ToEdit;
};

// "RESUME-MODE": when the scan stops and how it goes on. OK only; Esc and
// the close box still end it with IDCANCEL.
class RESUME_Dlg : public LuDialog {
    Q_OBJECT
public:
    explicit RESUME_Dlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    int m_StopMode = -1;      // 0..2, -1 none
    std::string m_M2DelText;  // at most 5
    std::string m_M3LevText;  // at most 5

protected:
    void OnInitDialog() override;

private:
    QButtonGroup* m_Group;
    QLineEdit* m_M2DelEdit;
    QLineEdit* m_M3LevEdit;
};
