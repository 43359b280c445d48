/*
 * Both COM dialogs are built and run here, as well as the F2 command that opens them.
 * OnComSettings refuses while the port is open or a send is running. It passes the poll mode and
 * interval in and reads them back on OK. The six line settings skip that round trip: the main
 * dialog reads each combo's index straight from the global that kCombos names for it, and accept
 * writes the index back. OnExtended copies eleven integer globals into the extended dialog as
 * decimal strings through kExtRows. It copies them back only when that dialog returns IDOK.
 */
#include "com_settings_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "com_ext_settings_ids.h"
#include "com_settings_ids.h"
#include "common/com_ports.h"
#include "common/msg.h"
#include "main_frame.h"
#include "script_transfer.h"
#include "term_ui.h"
#include "terminal/core/term_settings.h"
#include "tx_view.h"

namespace {

// The six combo boxes: id, caption id and text, row, the table, and the
// setting that holds the index (COM_PARI holds the stop bits, COM_STOP the
// parity).
struct ComboRow {
    int labelId;
    const char* label;
    int comboId;
    int y;
    // The value stored here is the position in the combo's text table, so the order of the table
    // rows decides what each number means.
    int32_t* setting;
};
// The row order must match ComboTexts' case numbers, because both are indexed by the same i. Rows
// sit 20 dialog units apart.
const ComboRow kCombos[6] = {
    {ComSettingsId::PortLabel, "&COM-Port:", ComSettingsId::Port, 6, &COM_X},
    {ComSettingsId::BaudLabel, "&Baudrate:", ComSettingsId::Baud, 26, &COM_BAUD},
    {ComSettingsId::DataLabel, "&Data:", ComSettingsId::Data, 46, &COM_DATA},
    {ComSettingsId::StopBitsLabel, "&Stopbits:", ComSettingsId::StopBits, 66, &COM_PARI},
    {ComSettingsId::ParityLabel, "&Parity:", ComSettingsId::Parity, 86, &COM_STOP},
    {ComSettingsId::HandshakeLabel, "&Handshake:", ComSettingsId::Handshake, 106, &COM_FLOW},
};

// N and W are deduced from the table's array type. Each of the N rows is converted from Latin-1 in
// table order, so list position equals setting value.
template <size_t N, size_t W> QStringList TableTexts(const char (&table)[N][W])
{
    QStringList out;
    for (size_t i = 0; i < N; ++i)
        out << QString::fromLatin1(table[i]);
    return out;
}

// Index 5, or any value not matched above, gets the handshake table.
QStringList ComboTexts(int i)
{
    switch (i) {
    case 0: return TableTexts(ComPortNames);
    case 1: return TableTexts(BaudTexts);
    case 2: return TableTexts(DataBitTexts);
    case 3: return TableTexts(StopBitTexts);
    case 4: return TableTexts(ParityTexts);
    default: return TableTexts(HandshakeTexts);
    }
}

// The fields of the extended dialog and the settings they show.
struct ExtRow {
    // A pointer to member lets one table drive the copy in both directions in OnExtended.
    QString COMEXTSETTINGSDlg::*field;
    int32_t* setting;
};
// The error switch has no row here, because it is an int rather than a string; OnExtended handles
// it separately.
const ExtRow kExtRows[] = {
    {&COMEXTSETTINGSDlg::m_RxQueue, &COM_RX_BUF},     {&COMEXTSETTINGSDlg::m_TxQueue, &COM_TX_BUF},
    {&COMEXTSETTINGSDlg::m_XonChar, &COM_XON},        {&COMEXTSETTINGSDlg::m_XoffChar, &COM_XOFF},
    {&COMEXTSETTINGSDlg::m_MsrCharH, &MSR_ChH},       {&COMEXTSETTINGSDlg::m_MsrCharL, &MSR_ChL},
    {&COMEXTSETTINGSDlg::m_CharDelay, &CharDelay},    {&COMEXTSETTINGSDlg::m_WriteMul, &COM_TO_TX_Mul},
    {&COMEXTSETTINGSDlg::m_WriteCon, &COM_TO_TX_Con}, {&COMEXTSETTINGSDlg::m_ReadMul, &COM_TO_RX_Mul},
    {&COMEXTSETTINGSDlg::m_ReadCon, &COM_TO_RX_Con},
};

}  // namespace

// ---------------------------------------------------------------- COM settings

COMSETTINGSDlg::COMSETTINGSDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("COM-Settings"));
    SetSizeDlu(144, 199);
    for (int i = 0; i < 6; ++i) {
        const ComboRow& r = kCombos[i];
        // The caption sits one unit lower than its combo.
        QLabel* label = Static(r.labelId, r.label, 5, r.y + 1, 60, 8);
        auto* combo = new QComboBox(this);
        combo->setObjectName(ControlName(r.comboId));
        // Editable lets the user type a value. NoInsert keeps typed text from becoming a new
        // entry, so the item list always stays the table and indices keep matching the settings.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(4);
        Place(combo, 89, r.y, 51, 12);
        // The buddy makes the caption's & mnemonic move focus to the combo.
        label->setBuddy(combo);
        m_Combos[i] = combo;
    }
    Static(ComSettingsId::PollLabel, "COM Polling-Rate:", 5, 127, 60, 8);
    // RadioGroup numbers the buttons by position, so Continuous is 0 and Interval is 1, which are
    // the values m_PollMode holds. The default of -1 leaves both buttons unchecked.
    m_PollGroup
        = RadioGroup({{ComSettingsId::PollContinuous, "C&ontinuous"}, {ComSettingsId::PollInterval, "&Interval [ms]"}},
                     {{5, 140, 64, 10}, {5, 155, 64, 10}});
    m_Interval = new QLineEdit(this);
    m_Interval->setObjectName(ControlName(ComSettingsId::IntervalMs));
    // There is no digit validator here, so any five characters pass, and OnComSettings converts
    // them with CStringToInt.
    m_Interval->setMaxLength(5);
    Place(m_Interval, 89, 154, 51, 12);
    QAbstractButton* extended = PushButton(ComSettingsId::Extended, "&Extended", 5, 182, 44, 14, false);
    connect(extended, &QAbstractButton::clicked, this, [this] { OnExtended(); });
    // Kept so that OnInitDialog can give the OK button the focus.
    m_Ok = PushButton(IDOK, "OK", 68, 182, 32, 14, true);
    PushButton(IDCANCEL, "Cancel", 108, 182, 32, 14, false);
}

// On save the interval's length is checked first; if it fails, nothing is stored and false keeps
// the dialog open.
bool COMSETTINGSDlg::DoDataExchange(bool save)
{
    if (save) {
        const QString text = m_Interval->text();
        if (!CheckMaxChars(text, 5))
            return false;
        m_PollMode = GetRadio(m_PollGroup);
        m_PollInterval = text;
    } else {
        SetRadio(m_PollGroup, m_PollMode);
        m_Interval->setText(m_PollInterval);
    }
    return true;
}

// DoModal calls this after DoDataExchange(false). The lists are cleared before refilling because
// the texts come from the shared tables each time.
void COMSETTINGSDlg::OnInitDialog()
{
    for (int i = 0; i < 6; ++i) {
        m_Combos[i]->clear();
        m_Combos[i]->addItems(ComboTexts(i));
        m_Combos[i]->setCurrentIndex(*kCombos[i].setting);
    }
    m_Ok->setFocus();
}

// DoDataExchange runs first, so an oversized interval aborts before any line setting changes.
void COMSETTINGSDlg::accept()
{
    if (!DoDataExchange(true))
        return;
    // A box left with typed text that is none of its entries keeps the
    // setting it had.
    for (int i = 0; i < 6; ++i) {
        // MatchFixedString compares the whole text, ignoring case. For example, typed text equal
        // to a table entry selects that entry's index, while text that matches no entry gives -1
        // and the setting is left as it was.
        const int index = m_Combos[i]->findText(m_Combos[i]->currentText(), Qt::MatchFixedString);
        if (index >= 0)
            *kCombos[i].setting = index;
    }
    // QDialog::accept is called directly to skip CTermDialog::accept, which would run
    // DoDataExchange a second time.
    QDialog::accept();
}

void COMSETTINGSDlg::OnExtended()
{
    // The values are put into the fields before DoModal, so the extended dialog's
    // DoDataExchange(false) shows them.
    COMEXTSETTINGSDlg dlg(this);
    for (const ExtRow& r : kExtRows)
        dlg.*r.field = QString::number(*r.setting);
    // Any nonzero COM_MSG becomes 1, so the check box sees a plain 0 or 1.
    dlg.m_ShowErrors = COM_MSG != 0 ? 1 : 0;
    // On Cancel, all eleven globals and COM_MSG stay unchanged.
    if (dlg.DoModal() != IDOK)
        return;
    for (const ExtRow& r : kExtRows)
        *r.setting = CStringToInt(dlg.*r.field);
    COM_MSG = dlg.m_ShowErrors ? 1 : 0;
}

// ---------------------------------------------------------------- extended

COMEXTSETTINGSDlg::COMEXTSETTINGSDlg(QWidget* parent) : CTermDialog(parent)
{
    setWindowTitle(QStringLiteral("Extended COM-Settings"));
    SetSizeDlu(192, 285);
    GroupBox(ComExtSettingsId::BuffersGroup, "SW-Buffers", 4, 4, 184, 30);
    Static(ComExtSettingsId::RxQueueLabel, "&RX-Buffer:", 10, 18, 36, 8)
        ->setBuddy(Edit(ComExtSettingsId::RxQueue, 8, true, 48, 16));
    Static(ComExtSettingsId::TxQueueLabel, "&TX-Buffer:", 98, 18, 36, 8)
        ->setBuddy(Edit(ComExtSettingsId::TxQueue, 8, true, 136, 16));
    GroupBox(ComExtSettingsId::XonXoffGroup, "Xon/Xoff: Characters  to use (ASCII dec.)", 4, 38, 184, 30);
    // Two digits limit the Xon and Xoff codes to 0–99 decimal.
    Static(ComExtSettingsId::XonLabel, "X&on:", 10, 52, 36, 8)->setBuddy(Edit(ComExtSettingsId::Xon, 2, true, 48, 50));
    Static(ComExtSettingsId::XoffLabel, "Xo&ff:", 98, 54, 36, 8)
        ->setBuddy(Edit(ComExtSettingsId::Xoff, 2, true, 136, 50));
    GroupBox(ComExtSettingsId::TxOptionsGroup, "TX: Options", 4, 72, 184, 30);
    Static(ComExtSettingsId::CharDelayLabel, "&Delay between characters [ms]:", 9, 86, 113, 8)
        ->setBuddy(Edit(ComExtSettingsId::CharDelay, 4, true, 136, 82));
    GroupBox(ComExtSettingsId::MsrGroup, "MSR-Status: Characters used in display (ASCII dec.)", 4, 106, 184, 30);
    Static(ComExtSettingsId::MsrCharHLabel, "Char &H:", 10, 120, 36, 8)
        ->setBuddy(Edit(ComExtSettingsId::MsrCharH, 3, true, 48, 116));
    Static(ComExtSettingsId::MsrCharLLabel, "Char &L:", 98, 120, 35, 8)
        ->setBuddy(Edit(ComExtSettingsId::MsrCharL, 3, true, 136, 116));
    GroupBox(ComExtSettingsId::TimeoutGroup, "Timeout settings", 4, 140, 184, 84);
    Static(ComExtSettingsId::ReadMulLabel, "Read: Total-Timeout-Multiplier", 12, 154, 102, 8);
    // The read time-outs are made without the digit validator, so only their length limit applies
    // while typing.
    Edit(ComExtSettingsId::ReadMul, 5, false, 136, 150);
    Static(ComExtSettingsId::ReadConLabel, "Read: Total-Timeout-Constant", 12, 172, 102, 8);
    Edit(ComExtSettingsId::ReadCon, 5, false, 136, 168);
    Static(ComExtSettingsId::WriteMulLabel, "Write: Total-Timeout-Multiplier", 12, 190, 104, 8);
    Edit(ComExtSettingsId::WriteMul, 5, true, 136, 186);
    Static(ComExtSettingsId::WriteConLabel, "Write: Total-Timeout-Constant", 12, 208, 104, 8);
    Edit(ComExtSettingsId::WriteCon, 5, true, 136, 204);
    GroupBox(ComExtSettingsId::MessagesGroup, "Messages", 4, 230, 184, 30);
    // The check box is kept as a member because DoDataExchange reads it directly; the edits are
    // found by name instead.
    m_ShowErrorsBox = new QCheckBox(QStringLiteral("Show COM-&Errors, Warnings, ..."), this);
    m_ShowErrorsBox->setObjectName(ControlName(ComExtSettingsId::ShowErrors));
    Place(m_ShowErrorsBox, 12, 244, 170, 10);
    PushButton(IDOK, "OK", 88, 266, 46, 14, true);
    PushButton(IDCANCEL, "Cancel", 142, 266, 46, 14, false);
}

// The object name is the decimal id, which is how DoDataExchange finds the edit again with
// findChild. The pattern [0-9]* also accepts an empty field. The validator is parented to the
// edit, so it is deleted along with it.
QLineEdit* COMEXTSETTINGSDlg::Edit(int id, int max, bool digitsOnly, int x, int y)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(ControlName(id));
    e->setMaxLength(max);
    if (digitsOnly)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    Place(e, x, y, 46, 14);
    return e;
}

bool COMEXTSETTINGSDlg::DoDataExchange(bool save)
{
    // These limits repeat the maxLength values given to Edit in the constructor.
    const struct {
        int id;
        QString* field;
        int max;
    } edits[] = {
        {ComExtSettingsId::RxQueue, &m_RxQueue, 8},     {ComExtSettingsId::TxQueue, &m_TxQueue, 8},
        {ComExtSettingsId::Xon, &m_XonChar, 2},         {ComExtSettingsId::Xoff, &m_XoffChar, 2},
        {ComExtSettingsId::MsrCharH, &m_MsrCharH, 3},   {ComExtSettingsId::MsrCharL, &m_MsrCharL, 3},
        {ComExtSettingsId::CharDelay, &m_CharDelay, 4}, {ComExtSettingsId::WriteMul, &m_WriteMul, 5},
        {ComExtSettingsId::WriteCon, &m_WriteCon, 5},   {ComExtSettingsId::ReadMul, &m_ReadMul, 5},
        {ComExtSettingsId::ReadCon, &m_ReadCon, 5},
    };
    for (const auto& e : edits) {
        // Every id in the table was created by Edit in the constructor, so each lookup finds its
        // edit.
        auto* edit = findChild<QLineEdit*>(ControlName(e.id));
        if (!save) {
            edit->setText(*e.field);
            continue;
        }
        // The first oversized field stops the save; fields earlier in the table have already been
        // copied into their members.
        if (!CheckMaxChars(edit->text(), e.max))
            return false;
        *e.field = edit->text();
    }
    if (save)
        m_ShowErrors = m_ShowErrorsBox->isChecked() ? 1 : 0;
    else
        m_ShowErrorsBox->setChecked(m_ShowErrors != 0);
    return true;
}

// ---------------------------------------------------------------- the command

void CMainFrame::OnComSettings()
{
    // The port takes the settings only when it opens, so the dialog is refused while it is open.
    if (ComOpened) {
        MsgBox("LuTerm", kRefusedWhileOpen, BOX_INFO);
        return;
    }
    // Also refused while a send is running, as RefuseWhileSending decides.
    if (RefuseWhileSending())
        return;
    COMSETTINGSDlg dlg(this);
    // Only the poll values pass through the dialog's members; the line and extended settings are
    // written to their globals by the dialogs themselves.
    dlg.m_PollMode = COM_POLL_MODE;
    dlg.m_PollInterval = QString::number(COM_POLL_IV);
    if (dlg.DoModal() == IDOK) {
        COM_POLL_MODE = dlg.m_PollMode;
        COM_POLL_IV = CStringToInt(dlg.m_PollInterval);
    }
    // A status redraw is posted whether the dialog was confirmed or cancelled.
    PostUserMessage(TheTxView, UM_STATUS_REDRAW);
}
