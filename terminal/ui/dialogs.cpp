/*
 * CTermDialog lays out controls in dialog units derived from its font and gives each control an
 * object name built from its numeric id. DoModal always runs the same sequence:
 * DoDataExchange(false) loads the members into the controls, OnInitDialog adjusts them, FitTexts
 * widens the dialog if its texts are too wide, and then the dialog runs. OK reaches accept, which
 * calls DoDataExchange(true) and closes the dialog only if that succeeds. The RX, TX, COM-warning
 * and input dialogs are built on this base. InputDialog wraps INPUTDlg around a caller's char
 * buffer, returning 1 on OK and 2 otherwise.
 */
#include "dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cstring>

#include "com_warning_ids.h"
#include "common/ansi.h"
#include "common/msg.h"
#include "input_dlg_ids.h"
#include "rx_settings_ids.h"
#include "tx_settings_ids.h"

CTermDialog::CTermDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QFontMetrics fm(font());
    // Dialog base units of the dialog font: average width of the Latin
    // letters, full line height.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // horizontalAdvance/26 is twice the average letter width; adding 1 and halving rounds it. For
    // example, an advance of 364 gives 14, then (14+1)/2 = 7, which is never below 4. One
    // horizontal dialog unit is m_unitX/4 pixels.
    m_unitX = std::max(4, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
    // One vertical dialog unit is m_unitY/8 pixels; the line height is floored at 8.
    m_unitY = std::max(8, fm.height());
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());
}

// Data is loaded before OnInitDialog, so OnInitDialog can override it. FitTexts comes after both,
// so texts set there are the ones measured. Escape or closing the window gives IDCANCEL.
int CTermDialog::DoModal()
{
    DoDataExchange(false);
    OnInitDialog();
    FitTexts();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The layout is in units of the dialog font; where this system's font is
// wider than the texts were laid out for, the dialog is widened as a whole.
void CTermDialog::FitTexts()
{
    double f = 1.0;
    // Only direct children that are labels, radio buttons or check boxes are measured. Zero-width
    // widgets are skipped to avoid dividing by zero.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w))
            continue;
        // For example, a label placed 100 pixels wide whose text needs 130 raises f to 1.3.
        if (w->width() > 0)
            f = std::max(f, static_cast<double>(w->sizeHint().width()) / w->width());
    }
    if (f <= 1.0)
        return;
    // Widening is capped at double the laid-out width.
    f = std::min(f, 2.0);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = w->geometry();
        // Every direct child is scaled, not only the measured ones, so the layout keeps its
        // proportions. Only x and width change; y and height stay the same.
        w->setGeometry(static_cast<int>(g.x() * f), g.y(), static_cast<int>(g.width() * f), g.height());
    }
    setFixedSize(static_cast<int>(width() * f), height());
}

// When the save check fails, the dialog stays open; the check has already shown its message.
void CTermDialog::accept()
{
    if (DoDataExchange(true))
        QDialog::accept();
}

// Integer division truncates; for example, a width of 144 with m_unitX = 7 gives 144*7/4 = 252
// pixels.
void CTermDialog::SetSizeDlu(int w, int h) { setFixedSize(w * m_unitX / 4, h * m_unitY / 8); }

void CTermDialog::Place(QWidget* w, int x, int y, int cx, int cy)
{
    w->setGeometry(x * m_unitX / 4, y * m_unitY / 8, cx * m_unitX / 4, cy * m_unitY / 8);
}

// Rectangles are taken in step with the buttons, so there must be at least as many rectangles as
// buttons. A button's group id is its position, starting at 0.
QButtonGroup* CTermDialog::RadioGroup(std::initializer_list<std::pair<int, const char*>> buttons,
                                      std::initializer_list<std::array<int, 4>> rects)
{
    auto* group = new QButtonGroup(this);
    auto r = rects.begin();
    int index = 0;
    for (const auto& b : buttons) {
        auto* rb = new QRadioButton(QString::fromLatin1(b.second), this);
        rb->setObjectName(ControlName(b.first));
        Place(rb, (*r)[0], (*r)[1], (*r)[2], (*r)[3]);
        group->addButton(rb, index++);
        ++r;
    }
    return group;
}

QAbstractButton* CTermDialog::PushButton(int id, const char* text, int x, int y, int cx, int cy, bool isDefault)
{
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(ControlName(id));
    Place(b, x, y, cx, cy);
    b->setDefault(isDefault);
    // Only the default button is autoDefault, so Enter triggers that button alone.
    b->setAutoDefault(isDefault);
    // accept is virtual, so this connection reaches the dialog's own override and its data check.
    if (id == IDOK)
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    else if (id == IDCANCEL)
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

QLabel* CTermDialog::Static(int id, const char* text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(ControlName(id));
    Place(l, x, y, cx, cy);
    return l;
}

void CTermDialog::GroupBox(int id, const char* text, int x, int y, int cx, int cy)
{
    auto* g = new QGroupBox(QString::fromLatin1(text), this);
    g->setObjectName(ControlName(id));
    Place(g, x, y, cx, cy);
    // lower puts the group box beneath the controls created before it, so it does not cover them.
    g->lower();
}

void CTermDialog::SetRadio(QButtonGroup* g, int value)
{
    // Exclusivity is switched off so that every button can end up unchecked when value matches no
    // id, such as -1; it is switched back on afterwards.
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(g->id(b) == value);
    g->setExclusive(true);
}

// checkedId returns -1 when no button is checked.
int CTermDialog::GetRadio(QButtonGroup* g) { return g->checkedId(); }

// The text is only measured, never shortened; an oversized text produces a message stating the
// limit.
bool CTermDialog::CheckMaxChars(const QString& text, int max)
{
    if (text.size() <= max)
        return true;
    const std::string msg = "Geben Sie nicht mehr als " + std::to_string(max) + " Zeichen ein.";
    MsgBox("LuTerm", msg.c_str(), BOX_INFO);
    return false;
}

// ---------------------------------------------------------------- RX settings

RXSETTINGSDlg::RXSETTINGSDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("RX-Settings"));
    SetSizeDlu(232, 226);
    GroupBox(RxSettingsId::DisplayGroup, "Display", 4, 4, 224, 152);
    // The six modes get ids 0–5 in the order listed, which are the values m_DispMode holds.
    m_ModeGroup
        = RadioGroup({{RxSettingsId::Chars, "&Characters [Char. 0 dec. -> Space in display]"},
                      {RxSettingsId::CharsDec, "Characters+(ASCII-No. &dec.) [Char. 0 dec. -> Space in display]"},
                      {RxSettingsId::CharsHex, "Characters+(ASCII-No. &hex.) [Char. 0 dec. -> Space in display]"},
                      {RxSettingsId::Strings, "&Strings with CR/LF"},
                      {RxSettingsId::Transparent, "Characters [&Transparent]"},
                      {RxSettingsId::TransparentToFile, "Characters [Transpararent] to binary RXREC-&File"}},
                     {{10, 16, 200, 10},
                      {10, 38, 212, 10},
                      {10, 60, 212, 10},
                      {10, 82, 200, 10},
                      {10, 110, 200, 10},
                      {10, 132, 200, 10}});
    Static(RxSettingsId::CharsNote, "(Display-Update during RX/In List = Slow)", 22, 27, 200, 8);
    Static(RxSettingsId::CharsDecNote, "(Display-Update during RX/In List = Slow)", 22, 49, 188, 8);
    Static(RxSettingsId::CharsHexNote, "(Display-Update during RX/In List = Slow)", 22, 71, 184, 8);
    Static(RxSettingsId::StringsNote, "(Display-Update during RX/In List = Faster)", 22, 93, 188, 8);
    Static(RxSettingsId::TransparentNote, "(NO Display-Update during RX/In List = Fast)", 22, 121, 188, 8);
    Static(RxSettingsId::TransparentToFileNote, "(NO Display/NOT in List =Fast)", 22, 143, 188, 8);
    GroupBox(RxSettingsId::FontGroup, "Font", 4, 161, 224, 43);
    // 0 selects the 12 font and 1 the 18 font.
    m_FontGroup = RadioGroup({{RxSettingsId::Font12, "Terminal 1&2"}, {RxSettingsId::Font18, "Terminal 1&8"}},
                             {{10, 175, 74, 10}, {10, 188, 74, 10}});
    PushButton(IDOK, "OK", 120, 209, 50, 14, true);
    PushButton(IDCANCEL, "Cancel", 178, 209, 50, 14, false);
}

bool RXSETTINGSDlg::DoDataExchange(bool save)
{
    if (save) {
        m_DispMode = GetRadio(m_ModeGroup);
        m_FontChoice = GetRadio(m_FontGroup);
    } else {
        SetRadio(m_ModeGroup, m_DispMode);
        SetRadio(m_FontGroup, m_FontChoice);
    }
    return true;
}

// ---------------------------------------------------------------- TX settings

TXSETTINGSDlg::TXSETTINGSDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("TX-Settings"));
    SetSizeDlu(194, 114);
    GroupBox(TxSettingsId::KeyboardGroup, "TX-Mode Keyboard", 4, 8, 186, 44);
    // 0 is line mode and 1 is per-key mode, the values m_KeyMode holds.
    m_ModeGroup = RadioGroup({{TxSettingsId::LineMode, "&1: Enter character/string and transmit with ENTER"},
                              {TxSettingsId::KeyMode, "&2: Transmit every key stroke separately"}},
                             {{10, 22, 176, 10}, {10, 36, 174, 10}});
    GroupBox(TxSettingsId::LineOptionsGroup, "Options Mode 1", 4, 58, 186, 28);
    m_CR = new QCheckBox(QStringLiteral("Transmit &CR"), this);
    m_CR->setObjectName(ControlName(TxSettingsId::SendCR));
    Place(m_CR, 10, 70, 66, 10);
    m_LF = new QCheckBox(QStringLiteral("Transmit &LF"), this);
    m_LF->setObjectName(ControlName(TxSettingsId::SendLF));
    Place(m_LF, 102, 70, 74, 10);
    PushButton(IDOK, "OK", 80, 94, 50, 14, true);
    PushButton(IDCANCEL, "Cancel", 140, 94, 50, 14, false);
}

bool TXSETTINGSDlg::DoDataExchange(bool save)
{
    if (save) {
        m_KeyMode = GetRadio(m_ModeGroup);
        // The check boxes are stored as a plain 0 or 1.
        m_SendCR = m_CR->isChecked() ? 1 : 0;
        m_SendLF = m_LF->isChecked() ? 1 : 0;
    } else {
        SetRadio(m_ModeGroup, m_KeyMode);
        m_CR->setChecked(m_SendCR != 0);
        m_LF->setChecked(m_SendLF != 0);
    }
    return true;
}

// ---------------------------------------------------------------- COM warning

COMWARNINGDlg::COMWARNINGDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("COM-Warning"));
    SetSizeDlu(144, 87);
    Static(ComWarningId::WarningText, "Length of line too large, waiting for LF/CR", 4, 4, 138, 8);
    m_ChoiceGroup = RadioGroup({{ComWarningId::Discard, "&Discard string and proceed"},
                                {ComWarningId::Insert, "&Insert String to list and proceed"}},
                               {{4, 18, 101, 10}, {4, 30, 113, 10}});
    QLabel* label = Static(ComWarningId::LimitLabel, "&Number of chars for warning:", 4, 46, 94, 8);
    m_Edit = new QLineEdit(this);
    m_Edit->setObjectName(ControlName(ComWarningId::Limit));
    // Digits only, with at most five of them, so the limit is at most 99999.
    m_Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_Edit));
    m_Edit->setMaxLength(5);
    Place(m_Edit, 100, 44, 40, 14);
    label->setBuddy(m_Edit);
    PushButton(IDOK, "OK", 34, 68, 50, 14, true);
    PushButton(IDCANCEL, "Cancel", 90, 68, 50, 14, false);
}

bool COMWARNINGDlg::DoDataExchange(bool save)
{
    // An oversized limit returns before either member is changed.
    if (save) {
        const QString text = m_Edit->text();
        if (!CheckMaxChars(text, 5))
            return false;
        m_MaxStr = text;
        m_Choice = GetRadio(m_ChoiceGroup);
    } else {
        m_Edit->setText(m_MaxStr);
        SetRadio(m_ChoiceGroup, m_Choice);
    }
    return true;
}

// ---------------------------------------------------------------- input

INPUTDlg::INPUTDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    SetSizeDlu(264, 71);
    m_Static1 = Static(InputDlgId::Text1, "Text 1", 5, 5, 250, 8);
    m_Edit = new QLineEdit(this);
    m_Edit->setObjectName(ControlName(InputDlgId::Input));
    Place(m_Edit, 5, 30, 250, 14);
    PushButton(IDOK, "OK", 145, 50, 50, 14, true);
    PushButton(IDCANCEL, "Cancel", 205, 50, 50, 14, false);
    m_Static2 = Static(InputDlgId::Text2, "Text 2", 5, 15, 250, 8);
}

bool INPUTDlg::DoDataExchange(bool save)
{
    if (save) {
        const QString text = m_Edit->text();
        // The two caption texts are checked too, each against 100 characters. Any failure keeps
        // the dialog open with m_Text unchanged.
        if (!CheckMaxChars(text, 249) || !CheckMaxChars(m_Text1, 100) || !CheckMaxChars(m_Text2, 100))
            return false;
        m_Text = text;
    } else {
        m_Edit->setText(m_Text);
        m_Static1->setText(m_Text1);
        m_Static2->setText(m_Text2);
    }
    return true;
}

void INPUTDlg::OnInitDialog()
{
    // This sets the caption and replaces the label texts that DoDataExchange(false) already set.
    // The length cap comes from m_MaxLen, with negative values treated as 0.
    setWindowTitle(m_Caption);
    m_Static1->setText(m_Text1);
    m_Static2->setText(m_Text2);
    m_Edit->setMaxLength(std::max(0, m_MaxLen));
    // Selecting everything lets typing replace the preset text at once.
    m_Edit->selectAll();
    m_Edit->setFocus();
}

int InputDialog(QWidget* parent, const char* caption, const char* text1, const char* text2, char* buffer, int maxLen)
{
    // 249 matches the limit that DoDataExchange checks the edit against.
    maxLen = std::clamp(maxLen, 0, 249);
    INPUTDlg dlg(parent);
    dlg.m_Caption = AnsiToQString(caption ? caption : "");
    dlg.m_Text1 = AnsiToQString(text1 ? text1 : "");
    dlg.m_Text2 = AnsiToQString(text2 ? text2 : "");
    dlg.m_MaxLen = maxLen;
    // The preset text is cut in place to maxLen bytes before it is shown, so the buffer changes
    // even if the user cancels. For example, "hello" with maxLen 3 becomes "hel".
    if (std::strlen(buffer) > static_cast<size_t>(maxLen))
        buffer[maxLen] = '\0';
    dlg.m_Text = AnsiToQString(buffer);
    if (dlg.DoModal() != IDOK)
        return 2;
    std::string result = QStringToAnsi(dlg.m_Text);
    // The converted text is cut again to maxLen bytes before it is copied back.
    if (result.size() > static_cast<size_t>(maxLen))
        result.resize(static_cast<size_t>(maxLen));
    // The terminator is copied as well, so the buffer must hold maxLen+1 bytes.
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return 1;
}
