/*
 * Builds the small modal dialogs of the radio shell in Qt, each constructor laying out its widgets
 * and naming each control "ctl" plus its id constant. Each DoDataExchange moves values between the
 * widgets and the dialog's public fields: into the fields when save is true, back into the widgets
 * when it is false. A column of radio buttons maps to one int field, the button's group id, which
 * counts from 0 in the order of its texts. Line edits and combo boxes map to 8-bit strings through
 * AnsiToQString and QStringToAnsi. The memory commands use MEMBANK_Dlg, MEMCMD_Dlg and
 * MEMCLEAR_Dlg.
 */
#include "radio/shell/small_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/ansi.h"
#include "radio/shell/small_dialogs_ids.h"

namespace {

// An id of 12 gives the object name "ctl12", so every control can be found by its id.
QString Id(int id) { return QStringLiteral("ctl%1").arg(id); }

// A column of radio buttons forming one group (button ids 0..n-1), the first
// one named by firstId, the rest by the following ids.
QButtonGroup* AddRadioGroup(QWidget* owner, QBoxLayout* into, int firstId, std::initializer_list<const char*> texts)
{
    // Exclusive, so at most one button of the column is checked; the group id i given below, not
    // the object name, ties a button to its place in texts.
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    int i = 0;
    for (const char* t : texts) {
        auto* b = new QRadioButton(QString::fromLatin1(t), owner);
        b->setObjectName(Id(firstId + i));
        group->addButton(b, i);
        into->addWidget(b);
        ++i;
    }
    return group;
}

// maxLen caps what can be typed, and LoadText cuts loaded text to the same limit.
QLineEdit* MakeEdit(QWidget* owner, int id, int maxLen)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(Id(id));
    e->setMaxLength(maxLen);
    return e;
}

// With a buddy, the label's & mnemonic moves the focus to that control.
QLabel* MakeLabel(QWidget* owner, const char* text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(QString::fromLatin1(text), owner);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Edit text (8-bit) into a line edit, cut to its limit as the control would.
void LoadText(QLineEdit* e, const std::string& text)
{
    QString q = AnsiToQString(text);
    // Cut to the edit's own limit: a MEMCLEAR_Dlg field, limited to 3, shows "1234" as "123".
    e->setText(q.left(e->maxLength()));
}

std::string SaveText(const QLineEdit* e) { return QStringToAnsi(e->text()); }

}  // namespace

// ---------------------------------------------------------------------------

const char* const FSTEP_RADIO_Dlg::StepTexts[10] = {
    "10 Hz", "100 Hz", "1 kHz", "5 kHz", "9 kHz", "10 kHz", "12.5 kHz", "20 kHz", "25 kHz", "100 kHz",
};

FSTEP_RADIO_Dlg::FSTEP_RADIO_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("F-STEP (RADIO)"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(MakeLabel(this, "Select Tuning-Step"));
    // Unsorted and single-selection, so a row number stays the index into StepTexts.
    m_List = new QListWidget(this);
    m_List->setObjectName(Id(IDC_FSTEP_RADIO_LIST));
    m_List->setSelectionMode(QAbstractItemView::SingleSelection);
    m_List->setSortingEnabled(false);
    v->addWidget(m_List, 1);
    v->addLayout(MakeButtonRow());
    SetDluSize(106, 90);
}

bool FSTEP_RADIO_Dlg::DoDataExchange(bool save)
{
    if (save) {
        QList<QListWidgetItem*> sel = m_List->selectedItems();
        // With no line selected the field becomes -1; otherwise it is the selected row, the step
        // code.
        m_StepIndex = sel.isEmpty() ? -1 : m_List->row(sel.first());
    } else {
        m_List->clearSelection();
        // An index outside the list leaves no line selected.
        if (m_StepIndex >= 0 && m_StepIndex < m_List->count())
            m_List->setCurrentRow(m_StepIndex);
    }
    return true;
}

void FSTEP_RADIO_Dlg::OnInitDialog()
{
    // The field goes into the still empty list (so no line is selected),
    // then the steps are filled in: the line index is the step code.
    m_List->clear();
    LuDialog::OnInitDialog();
    for (const char* t : StepTexts)
        m_List->addItem(QString::fromLatin1(t));
    // After the fill no row is current and none is selected, so the dialog opens with no step
    // chosen.
    m_List->setCurrentRow(-1);
    m_List->clearSelection();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

MODEFILTER_Dlg::MODEFILTER_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("MODE/FILTER"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* mv = new QVBoxLayout(modeBox);
    // m_Mode is the button's place here: 0 for USB through 6 for FSK.
    m_ModeGroup = AddRadioGroup(modeBox, mv, IDC_MODE_USB, {"&USB", "&LSB", "&FM", "FM&W", "&AM", "&CW", "FS&K"});
    auto* filterBox = new QGroupBox(QStringLiteral("Filter"), this);
    auto* fv = new QVBoxLayout(filterBox);
    // m_Filter: 0 normal, 1 narrow, 2 wide.
    m_FilterGroup = AddRadioGroup(filterBox, fv, IDC_FILTER_NORMAL,
                                  {"HW: N&ORMAL / DSP: 2", "HW: &NARROW / DSP: 3", "HW: WI&DE / DSP: 1"});
    fv->addStretch(1);
    h->addWidget(modeBox);
    h->addWidget(filterBox, 1);
    v->addLayout(h, 1);
    v->addLayout(MakeButtonRow());
    SetDluSize(177, 146);
}

bool MODEFILTER_Dlg::DoDataExchange(bool save)
{
    if (save) {
        m_Mode = SaveRadioGroup(m_ModeGroup);
        m_Filter = SaveRadioGroup(m_FilterGroup);
    } else {
        LoadRadioGroup(m_ModeGroup, m_Mode);
        LoadRadioGroup(m_FilterGroup, m_Filter);
    }
    return true;
}

void MODEFILTER_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

RTTY_Dlg::RTTY_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("RTTY-Modes"));
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one titled box holding a radio column and hands its group back through the
    // out-pointer, so each group member is set before DoDataExchange uses it.
    auto box = [this](const char* title, int firstId, std::initializer_list<const char*> texts, QButtonGroup** group) {
        auto* b = new QGroupBox(QString::fromLatin1(title), this);
        auto* bv = new QVBoxLayout(b);
        *group = AddRadioGroup(b, bv, firstId, texts);
        bv->addStretch(1);
        return b;
    };
    grid->addWidget(box("Mark-Frequency", IDC_RTTY_MARK, {"&1275", "1615", "2125"}, &m_MarkGroup), 0, 0);
    grid->addWidget(box("Shift", IDC_RTTY_SHIFT, {"1&70", "200", "425"}, &m_ShiftGroup), 0, 1);
    // The boxes' places in the grid do not matter to the exchange: the pairs table below links
    // each group to its field.
    grid->addWidget(box("Twin Peak-Filter", IDC_RTTY_TWIN_PEAK, {"O&FF", "&ON"}, &m_TwinPeakGroup), 0, 2);
    grid->addWidget(box("Keying", IDC_RTTY_KEYING, {"&Normal", "&Reverse"}, &m_KeyingGroup), 1, 0);
    grid->addWidget(box("Decode new line", IDC_RTTY_NEW_LINE, {"&CR,LF,CR+LF", "CR+&LF"}, &m_NewLineGroup), 1, 1);
    v->addLayout(grid, 1);
    v->addLayout(MakeButtonRow());
    SetDluSize(230, 132);
}

bool RTTY_Dlg::DoDataExchange(bool save)
{
    // One row per radio column, so save and load go through the same pairing and cannot drift
    // apart.
    struct {
        QButtonGroup* g;
        int* f;
    } pairs[] = {
        {m_MarkGroup, &m_Mark},       {m_ShiftGroup, &m_Shift},       {m_KeyingGroup, &m_Keying},
        {m_NewLineGroup, &m_NewLine}, {m_TwinPeakGroup, &m_TwinPeak},
    };
    for (auto& p : pairs) {
        if (save)
            *p.f = SaveRadioGroup(p.g);
        else
            LoadRadioGroup(p.g, *p.f);
    }
    return true;
}

void RTTY_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

MEMBANK_Dlg::MEMBANK_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("Radio Memories"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(MakeLabel(this, "Select Memory-Bank"));
    // m_Bank is 0..4 here; AskBank in radio_memories.cpp returns it plus one and takes any value
    // outside 0..4 as no choice.
    m_Group = AddRadioGroup(this, v, IDC_MEMBANK_FIRST,
                            {"Bank &1 (A)", "Bank &2 (B)", "Bank &3 (C)", "Bank &4 (D)", "Bank &5 (E)"});
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(106, 127);
}

bool MEMBANK_Dlg::DoDataExchange(bool save)
{
    if (save)
        m_Bank = SaveRadioGroup(m_Group);
    else
        LoadRadioGroup(m_Group, m_Bank);
    return true;
}

// ---------------------------------------------------------------------------

MEMCMD_Dlg::MEMCMD_Dlg(QWidget* parent) : LuDialog(parent)
{
    // The window has no title.
    setWindowTitle(QString());
    auto* v = new QVBoxLayout(this);
    v->addWidget(MakeLabel(this, "Select Command"));
    // m_Command is 0 or 1; SetMemoriesFromFile refuses other values and casts the rest to
    // RadioOps::StoreCommand.
    m_Group = AddRadioGroup(
        this, v, IDC_MEMCMD_FIRST,
        {"Command 0&8 (Old/New Radios, VFO -> MEM)", "Command 1&A 00 (ONLY newer Radios, ONLY spec. features -> MEM)"});
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(251, 86);
}

bool MEMCMD_Dlg::DoDataExchange(bool save)
{
    if (save)
        m_Command = SaveRadioGroup(m_Group);
    else
        LoadRadioGroup(m_Group, m_Command);
    return true;
}

// ---------------------------------------------------------------------------

ICOM_OPTIONS_Dlg::ICOM_OPTIONS_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("ICOM (CI-V Bus) - Options"));
    auto* v = new QVBoxLayout(this);
    auto* smBox = new QGroupBox(QStringLiteral("S-Meter"), this);
    auto* sv = new QVBoxLayout(smBox);
    m_SMeterGroup = AddRadioGroup(smBox, sv, IDC_OPT_SMETER_NUMBERS, {"&Numbers", "&S-Values"});
    sv->addSpacing(6);
    // A second, separate group in the same box: its choice is saved to m_ReadMode, apart from
    // m_SMeterMode.
    m_ReadGroup = AddRadioGroup(smBox, sv, IDC_OPT_READ_ON_COMMAND, {"Read On &Command", "Read In &Intervals"});
    v->addWidget(smBox);

    auto* cmdBox = new QGroupBox(QStringLiteral("Commands"), this);
    auto* cv = new QVBoxLayout(cmdBox);
    m_ConfirmCheck = new QCheckBox(QStringLiteral("C&onfirmation"), cmdBox);
    m_ConfirmCheck->setObjectName(Id(IDC_OPT_CONFIRMATION));
    cv->addWidget(m_ConfirmCheck);
    auto* dh = new QHBoxLayout;
    m_DelayEdit = MakeEdit(cmdBox, IDC_OPT_DELAY, 4);
    // Digits only, as an ES_NUMBER edit.
    m_DelayEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_DelayEdit));
    dh->addWidget(MakeLabel(cmdBox, "&Delay [ms]", m_DelayEdit));
    dh->addWidget(m_DelayEdit);
    cv->addLayout(dh);
    v->addWidget(cmdBox);
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(126, 175);
}

bool ICOM_OPTIONS_Dlg::DoDataExchange(bool save)
{
    if (save) {
        m_SMeterMode = SaveRadioGroup(m_SMeterGroup);
        m_ReadMode = SaveRadioGroup(m_ReadGroup);
        // The check state is stored as 1 or 0.
        m_Confirmation = m_ConfirmCheck->isChecked() ? 1 : 0;
        // The delay stays text of digits only, and can be empty.
        m_DelayText = SaveText(m_DelayEdit);
    } else {
        LoadRadioGroup(m_SMeterGroup, m_SMeterMode);
        LoadRadioGroup(m_ReadGroup, m_ReadMode);
        m_ConfirmCheck->setChecked(m_Confirmation != 0);
        LoadText(m_DelayEdit, m_DelayText);
    }
    return true;
}

// ---------------------------------------------------------------------------

const char* const FSTEP_SW_Dlg::Presets[12] = {
    ".000,001", ".000,01", ".000,1", ".001", ".005", ".009", ".01", ".012,5", ".02", ".025", ".05", ".1",
};

namespace {
QComboBox* MakeCombo(QWidget* owner, int id, const char* const* presets, int n)
{
    auto* c = new QComboBox(owner);
    c->setObjectName(Id(id));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // Typed text is held to 12 characters, and NoInsert keeps it out of the preset list.
    c->lineEdit()->setMaxLength(12);
    for (int i = 0; i < n; ++i)
        c->addItem(QString::fromLatin1(presets[i]));
    return c;
}

void LoadCombo(QComboBox* c, const std::string& text)
{
    // The index is cleared first, so the stored text is shown as typed text even when it matches
    // no preset.
    c->setCurrentIndex(-1);
    c->setEditText(AnsiToQString(text).left(c->lineEdit()->maxLength()));
}
}  // namespace

FSTEP_SW_Dlg::FSTEP_SW_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("F-STEP (SW)"));
    auto* v = new QVBoxLayout(this);
    // The count passed must match the 12 entries of Presets.
    m_Combo = MakeCombo(this, IDC_FSTEP_SW_COMBO, Presets, 12);
    v->addWidget(MakeLabel(this, "Enter F-Step [MHz, unsigned]"));
    v->addWidget(m_Combo);
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(106, 90);
}

bool FSTEP_SW_Dlg::DoDataExchange(bool save)
{
    // currentText is what the edit shows: a picked preset or the user's own text.
    if (save)
        m_StepText = QStringToAnsi(m_Combo->currentText());
    else
        LoadCombo(m_Combo, m_StepText);
    return true;
}

void FSTEP_SW_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

const char* const FOFFSET_Dlg::Presets[8] = {".1", ".6", "7.6", "28", "9.8", "4.6", "5.0", ""};

FOFFSET_Dlg::FOFFSET_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("F-OFFSET"));
    auto* v = new QVBoxLayout(this);
    // The count passed must match the 8 entries of Presets.
    m_Combo = MakeCombo(this, IDC_FOFFSET_COMBO, Presets, 8);
    v->addWidget(MakeLabel(this, "Enter F-Offs. [MHz, unsigned]"));
    v->addWidget(m_Combo);
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(103, 89);
}

bool FOFFSET_Dlg::DoDataExchange(bool save)
{
    if (save)
        m_OffsetText = QStringToAnsi(m_Combo->currentText());
    else
        LoadCombo(m_Combo, m_OffsetText);
    return true;
}

void FOFFSET_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

MEMCLEAR_Dlg::MEMCLEAR_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("RADIO MEMORIES"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(MakeLabel(this, "Clear Memories"));
    auto* g = new QGridLayout;
    // Three characters allow up to 999; ClearRadioMemories runs atoi on the text and clamps it to
    // 1..99, so "0" or text without digits becomes 1 and "150" becomes 99.
    m_FromEdit = MakeEdit(this, IDC_MEMCLEAR_FROM, 3);
    m_ToEdit = MakeEdit(this, IDC_MEMCLEAR_TO, 3);
    g->addWidget(MakeLabel(this, "&From number:", m_FromEdit), 0, 0);
    g->addWidget(m_FromEdit, 0, 1);
    g->addWidget(MakeLabel(this, "&To number", m_ToEdit), 1, 0);
    g->addWidget(m_ToEdit, 1, 1);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(MakeButtonRow());
    SetDluSize(121, 89);
}

bool MEMCLEAR_Dlg::DoDataExchange(bool save)
{
    if (save) {
        // The texts are kept as typed; any check on the range is left to the caller.
        m_FromText = SaveText(m_FromEdit);
        m_ToText = SaveText(m_ToEdit);
    } else {
        LoadText(m_FromEdit, m_FromText);
        LoadText(m_ToEdit, m_ToText);
    }
    return true;
}

void MEMCLEAR_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}

// ---------------------------------------------------------------------------

RESUME_Dlg::RESUME_Dlg(QWidget* parent) : LuDialog(parent)
{
    setWindowTitle(QStringLiteral("RESUME-MODE"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(MakeLabel(this, "STOP when"));
    // The buttons are made here, not by AddRadioGroup, because they sit in grid cells beside their
    // edits; their group ids are still 0..2.
    m_Group = new QButtonGroup(this);
    const char* texts[3] = {"&1 SQL opens", "&2 SQL opens", "&3 S-Meter Level >= [SM-Units]"};
    QRadioButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new QRadioButton(QString::fromLatin1(texts[i]), this);
        b[i]->setObjectName(Id(IDC_RESUME_MODE1 + i));
        m_Group->addButton(b[i], i);
    }
    m_M2DelEdit = MakeEdit(this, IDC_RESUME_M2DEL, 5);
    m_M3LevEdit = MakeEdit(this, IDC_RESUME_M3LEV, 5);
    auto* g = new QGridLayout;
    // Modes 1 and 2 span both columns; mode 3 shares its row with the level edit.
    g->addWidget(b[0], 0, 0, 1, 2);
    g->addWidget(b[1], 1, 0, 1, 2);
    g->addWidget(MakeLabel(this, "-> Go on after t [ms]"), 2, 0);
    g->addWidget(m_M2DelEdit, 2, 1);
    g->addWidget(b[2], 3, 0);
    g->addWidget(m_M3LevEdit, 3, 1);
    g->addWidget(MakeLabel(this, "-> Go on after t of Mode 2"), 4, 0, 1, 2);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(MakeButtonRow(false));
    SetDluSize(169, 127);
}

bool RESUME_Dlg::DoDataExchange(bool save)
{
    if (save) {
        // m_StopMode is 0, 1 or 2 for modes 1, 2 and 3.
        m_StopMode = SaveRadioGroup(m_Group);
        m_M2DelText = SaveText(m_M2DelEdit);
        m_M3LevText = SaveText(m_M3LevEdit);
    } else {
        LoadRadioGroup(m_Group, m_StopMode);
        LoadText(m_M2DelEdit, m_M2DelText);
        LoadText(m_M3LevEdit, m_M3LevText);
    }
    return true;
}

void RESUME_Dlg::OnInitDialog()
{
    LuDialog::OnInitDialog();
    FocusOnOk();
}
