// A modal box asking for one line of text: caption, two prompt lines, an
// edit field, OK and Cancel. Callers use InputDialog.
#pragma once

#include <string>

#include "radio/shell/lu_dialog.h"

class QLabel;
class QLineEdit;

class INPUTDlg : public LuDialog {
    Q_OBJECT
public:
    explicit INPUTDlg(QWidget* parent);
    bool DoDataExchange(bool save) override;

    // 8-bit (Windows-1252) texts.
    std::string m_Caption;
    std::string m_Text1;
    std::string m_Text2;
    int m_MaxLen = 0;
    std::string m_Text;

    QLineEdit* Edit() const { return m_Edit; }

protected:
    void OnInitDialog() override;

private:
    QLabel* m_Label1;
    QLabel* m_Label2;
    QLineEdit* m_Edit;
};

// Asks for a line of text. buffer holds the start text on entry and the
// result on return; it must have room for maxLen + 1 characters. A start
// text longer than maxLen is cut there first. Null texts count as empty.
// Returns 1 for OK (buffer = the typed text, at most maxLen 8-bit
// characters), 2 otherwise (buffer keeps the possibly cut start text).
int InputDialog(QWidget* parent, const char* caption, const char* text1, const char* text2, char* buffer, int maxLen);
