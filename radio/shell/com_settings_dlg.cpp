/*
 * Builds a serial-port settings dialog with six editable drop-downs and a choice of polling mode
 * with an interval field. The Rows() table drives all three steps. The constructor creates one
 * label and combo pair per row, in table order, into m_Combos. OnInitDialog fills each list from
 * its text table and selects the index held in the row's setting. OnOK turns each combo's text
 * back into an index and writes it through the same pointer. The poll mode and interval stay in
 * members, and DoDataExchange moves them between those members and the widgets in either
 * direction.
 */
#include "radio/shell/com_settings_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "common/ansi.h"
#include "common/com_ports.h"
#include "radio/core/icom_settings.h"
#include "radio/shell/com_settings_dlg_ids.h"

namespace {

// Object names are "ctl" followed by the id's number, so each control can be found by the same id
// the header lists.
QString Id(int id) { return QStringLiteral("ctl%1").arg(id); }

// One combo box of the dialog: its label, its list and the setting it edits.
struct ComboRow {
    int labelId;
    const char* label;
    int comboId;
    // Points at the index this row reads in OnInitDialog and writes in OnOK.
    int32_t* setting;
    std::vector<const char*> texts;
};

// Collects a pointer to each of the N rows of a fixed-width text table; the pointers refer into
// the table itself, so the table's storage must outlive the vector.
template <size_t N, size_t W> std::vector<const char*> Texts(const char (&table)[N][W])
{
    std::vector<const char*> v;
    for (size_t i = 0; i < N; ++i)
        v.push_back(table[i]);
    return v;
}

// Built on the first call and reused afterwards; the row order fixes the m_Combos slot, 0 port to
// 5 handshake, shared by the constructor, OnInitDialog and OnOK.
const std::vector<ComboRow>& Rows()
{
    static const std::vector<ComboRow> rows = {
        {IDC_COM_PORT_LABEL, "&COM-Port:", IDC_COM_PORT, &COM_PORT, Texts(ComPortNames)},
        {IDC_COM_BAUD_LABEL, "&Baudrate:", IDC_COM_BAUD, &COM_BAUD, Texts(BaudTexts)},
        {IDC_COM_DATA_LABEL, "&Data:", IDC_COM_DATA, &COM_DATA, Texts(DataBitTexts)},
        {IDC_COM_STOP_LABEL, "&Stopbits:", IDC_COM_STOP, &COM_STOP, Texts(StopBitTexts)},
        {IDC_COM_PARITY_LABEL, "&Parity:", IDC_COM_PARITY, &COM_PARI, Texts(ParityTexts)},
        {IDC_COM_HANDSHAKE_LABEL, "&Handshake:", IDC_COM_HANDSHAKE, &COM_PROT, Texts(HandshakeTexts)},
    };
    return rows;
}

}  // namespace

COMSETTINGSDlg::COMSETTINGSDlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QString());
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    int row = 0;
    for (const ComboRow& r : Rows()) {
        auto* c = new QComboBox(this);
        c->setObjectName(Id(r.comboId));
        c->setEditable(true);  // a drop-down with an edit field
        // Typed text never becomes a new list entry; OnOK matches it against the fixed list
        // instead.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxVisibleItems(8);
        auto* l = new QLabel(QString::fromLatin1(r.label), this);
        l->setObjectName(Id(r.labelId));
        l->setBuddy(c);
        g->addWidget(l, row, 0);
        g->addWidget(c, row, 1);
        // m_Combos holds six slots, so Rows() must not grow beyond six entries.
        m_Combos[row] = c;
        ++row;
    }
    auto* pollLabel = new QLabel(QStringLiteral("COM Polling-Rate:"), this);
    pollLabel->setObjectName(Id(IDC_COM_POLL_LABEL));
    g->addWidget(pollLabel, row++, 0, 1, 2);
    m_PollGroup = new QButtonGroup(this);
    auto* continuous = new QRadioButton(QStringLiteral("C&ontinuous (ONLY for Testing)"), this);
    continuous->setObjectName(Id(IDC_COM_POLL_CONTINUOUS));
    auto* interval = new QRadioButton(QStringLiteral("&Interval [ms]"), this);
    interval->setObjectName(Id(IDC_COM_POLL_INTERVAL));
    // The buttons' group ids are the poll-mode constants, the same values m_PollMode holds.
    m_PollGroup->addButton(continuous, POLL_CONTINUOUS);
    m_PollGroup->addButton(interval, POLL_INTERVAL);
    m_IntervalEdit = new QLineEdit(this);
    m_IntervalEdit->setObjectName(Id(IDC_COM_POLL_INTERVAL_EDIT));
    // Four characters, the limit the header gives for m_PollInterval.
    m_IntervalEdit->setMaxLength(4);
    g->addWidget(continuous, row++, 0, 1, 2);
    g->addWidget(interval, row, 0);
    g->addWidget(m_IntervalEdit, row, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(144, 199);
}

bool COMSETTINGSDlg::DoDataExchange(bool save)
{
    if (save) {
        m_PollMode = SaveRadioGroup(m_PollGroup);
        m_PollInterval = QStringToAnsi(m_IntervalEdit->text());
    } else {
        LoadRadioGroup(m_PollGroup, m_PollMode);
        // The text is cut to the edit's length, so a stored "12345" shows as "1234".
        m_IntervalEdit->setText(AnsiToQString(m_PollInterval).left(m_IntervalEdit->maxLength()));
    }
    // Never refuses input, so OnOK always goes on to store the combos.
    return true;
}

void COMSETTINGSDlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    for (size_t i = 0; i < Rows().size(); ++i) {
        const ComboRow& r = Rows()[i];
        QComboBox* c = m_Combos[i];
        // Cleared first, so running the initialisation again does not repeat the entries.
        c->clear();
        for (const char* t : r.texts)
            c->addItem(QString::fromLatin1(t));
        // An index outside the table (a hand-edited file) selects nothing.
        const int cur = *r.setting;
        // With six entries, a setting of 3 selects the fourth entry, while 9 or -1 leaves the
        // field empty.
        c->setCurrentIndex(cur >= 0 && cur < c->count() ? cur : -1);
    }
    FocusOnOk();
}

void COMSETTINGSDlg::OnOK()
{
    if (!DoDataExchange(true))
        return;
    for (size_t i = 0; i < Rows().size(); ++i) {
        // The entry the edit field names; typed text that names none keeps
        // the setting as it was.
        QComboBox* c = m_Combos[i];
        // The match ignores case, so text that differs from an entry only in case picks that
        // entry; text naming no entry gives -1.
        const int index = c->findText(c->currentText(), Qt::MatchFixedString);
        if (index >= 0)
            *Rows()[i].setting = index;
    }
    accept();
}
