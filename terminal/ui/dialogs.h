// LuTerm's small modal dialogs: RX settings, TX settings, the COM warning
// of an over-long received line, and the one-line input prompt.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;

// A control's object name: its id in decimal. The ids of each dialog are
// named in its own header (rx_settings_ids.h, com_settings_ids.h, ...).
inline QString ControlName(int id) { return QString::number(id); }

// A dialog laid out in dialog units: fields move into the controls before
// it shows (DoDataExchange(false)) and back on OK (DoDataExchange(true),
// which may refuse and keep the dialog open).
class CTermDialog : public QDialog {
    Q_OBJECT
public:
    explicit CTermDialog(QWidget* parent);
    int DoModal();  // IDOK or IDCANCEL

protected:
    virtual bool DoDataExchange(bool save) = 0;
    virtual void OnInitDialog() { }
    void accept() override;

    void SetSizeDlu(int w, int h);
    void FitTexts();
    void Place(QWidget* w, int x, int y, int cx, int cy);
    QButtonGroup* RadioGroup(std::initializer_list<std::pair<int, const char*>> buttons,
                             std::initializer_list<std::array<int, 4>> rects);
    QAbstractButton* PushButton(int id, const char* text, int x, int y, int cx, int cy, bool isDefault);
    QLabel* Static(int id, const char* text, int x, int y, int cx, int cy);
    void GroupBox(int id, const char* text, int x, int y, int cx, int cy);
    static void SetRadio(QButtonGroup* g, int value);
    static int GetRadio(QButtonGroup* g);
    // A text longer than max: the box "Geben Sie nicht mehr als max Zeichen
    // ein." (the German text LuTerm has always shown here) and false.
    bool CheckMaxChars(const QString& text, int max);

private:
    int m_unitX = 6, m_unitY = 13;
};

class RXSETTINGSDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit RXSETTINGSDlg(QWidget* parent);
    int32_t m_DispMode = -1;
    int32_t m_FontChoice = -1;

protected:
    bool DoDataExchange(bool save) override;

private:
    QButtonGroup* m_ModeGroup;
    QButtonGroup* m_FontGroup;
};

class TXSETTINGSDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit TXSETTINGSDlg(QWidget* parent);
    int32_t m_KeyMode = -1;
    int32_t m_SendCR = 0;
    int32_t m_SendLF = 0;

protected:
    bool DoDataExchange(bool save) override;

private:
    QButtonGroup* m_ModeGroup;
    QAbstractButton* m_CR;
    QAbstractButton* m_LF;
};

class COMWARNINGDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit COMWARNINGDlg(QWidget* parent);
    QString m_MaxStr;       // at most 5 characters
    int32_t m_Choice = -1;  // 0 discard, 1 insert

protected:
    bool DoDataExchange(bool save) override;

private:
    QLineEdit* m_Edit;
    QButtonGroup* m_ChoiceGroup;
};

class INPUTDlg : public CTermDialog {
    Q_OBJECT
public:
    explicit INPUTDlg(QWidget* parent);
    int32_t m_MaxLen = 0;
    QString m_Caption;
    QString m_Text;
    QString m_Text1;
    QString m_Text2;

protected:
    bool DoDataExchange(bool save) override;
    void OnInitDialog() override;

private:
    QLineEdit* m_Edit;
    QLabel* m_Static1;
    QLabel* m_Static2;
};

// One-line prompt. buffer: the caller's terminated 8-bit text, start text on
// entry and result after OK; it holds maxLen + 1 characters (maxLen at most
// 249). A start text longer than maxLen is cut in the buffer first. Result 1
// after OK, 2 otherwise. Null texts count as empty.
int InputDialog(QWidget* parent, const char* caption, const char* text1, const char* text2, char* buffer, int maxLen);
