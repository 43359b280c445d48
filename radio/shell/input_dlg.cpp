/*
 * Asks the user for one line of 8-bit text through INPUTDlg, a column of two prompt labels, an
 * edit field and the OK/Cancel row. InputDialog copies the caller's texts and buffer into the
 * dialog's fields and runs DoModal. OnInitDialog then shows them and limits the edit to maxLen
 * characters. On OK, DoDataExchange stores the edit's text, and InputDialog copies it back cut to
 * maxLen.
 */
#include "radio/shell/input_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "common/ansi.h"
#include "common/msg.h"
#include "radio/shell/input_dlg_ids.h"

INPUTDlg::INPUTDlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    auto* v = new QVBoxLayout(this);
    m_Label1 = new QLabel(QStringLiteral("Text 1"), this);
    m_Label1->setObjectName(QStringLiteral("ctl%1").arg(IDC_INPUT_TEXT1));
    m_Label2 = new QLabel(QStringLiteral("Text 2"), this);
    m_Label2->setObjectName(QStringLiteral("ctl%1").arg(IDC_INPUT_TEXT2));
    m_Edit = new QLineEdit(this);
    m_Edit->setObjectName(QStringLiteral("ctl%1").arg(IDC_INPUT_EDIT));
    v->addWidget(m_Label1);
    v->addWidget(m_Label2);
    v->addWidget(m_Edit);
    v->addLayout(MakeButtonRow());
    // Grows to 264 x 71 dialog units unless the layout's size hint is larger.
    SetDluSize(264, 71);
}

bool INPUTDlg::DoDataExchange(bool save)
{
    if (save)
        m_Text = QStringToAnsi(m_Edit->text());
    else
        m_Edit->setText(AnsiToQString(m_Text));
    return true;  // no validation
}

void INPUTDlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    setWindowTitle(AnsiToQString(m_Caption));
    m_Label1->setText(AnsiToQString(m_Text1));
    m_Label2->setText(AnsiToQString(m_Text2));
    // The limit counts characters; every character is one 8-bit character of
    // the caller's buffer.
    m_Edit->setMaxLength(m_MaxLen > 0 ? m_MaxLen : 0);
    // The base call has already loaded m_Text into the edit, so the text is cut to the limit here.
    m_Edit->setText(m_Edit->text().left(m_Edit->maxLength()));
    m_Edit->selectAll();
    m_Edit->setFocus(Qt::OtherFocusReason);
}

int InputDialog(QWidget* parent, const char* caption, const char* text1, const char* text2, char* buffer, int maxLen)
{
    // A null buffer returns the Cancel code without showing anything.
    if (!buffer)
        return 2;
    if (maxLen < 0)
        maxLen = 0;
    INPUTDlg dlg(parent);
    dlg.m_Caption = caption ? caption : "";
    dlg.m_Text1 = text1 ? text1 : "";
    dlg.m_Text2 = text2 ? text2 : "";
    dlg.m_MaxLen = maxLen;
    // For example, with maxLen 3 the start text "ABCDE" becomes "ABC".
    if (std::strlen(buffer) > static_cast<size_t>(maxLen))
        buffer[maxLen] = '\0';
    dlg.m_Text = buffer;
    if (dlg.DoModal() != IDOK)
        return 2;
    // Never more than maxLen 8-bit characters go back into the buffer.
    size_t n = dlg.m_Text.size();
    if (n > static_cast<size_t>(maxLen))
        n = static_cast<size_t>(maxLen);
    std::memcpy(buffer, dlg.m_Text.data(), n);
    // Writes at index n, at most maxLen, so the buffer needs maxLen + 1 chars.
    buffer[n] = '\0';
    return 1;
}
