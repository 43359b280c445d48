/*
 * Builds a modal dialog that edits one of the four RadioTable records: name, CI-V address, data
 * length, squelch and filter kind, the S-meter conversion file, the frequency limits and 18 filter
 * codes. Data passes through member strings and indices in three stages. LoadFromRecord copies a
 * record into the members. DoModal pushes the members into the widgets with UpdateData(false) and
 * runs the dialog, and OnOK validates and copies the widgets back with UpdateData(true).
 * StoreToRecord then writes the members into a record. DoModal shows whatever the members hold, so
 * they are filled before it is called. kEdits pairs six member strings with their edits and limits
 * for both directions of UpdateData.
 */
#include "radio/shell/icom_settings_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ansi.h"
#include "common/msg.h"
#include "common/strings.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/shell/icom_settings_dlg_ids.h"

namespace {
// Each filter code is one hex byte, so two characters.
constexpr int kCodeLimit = 2;
// Ties a QString member to its QLineEdit member through member pointers, with the character limit
// that UpdateData(true) checks.
struct EditSpec {
    QString ICOM_SETTINGS_Dlg::*member;
    QLineEdit* ICOM_SETTINGS_Dlg::*edit;
    int limit;
};
// The limits equal the setMaxLength values set in the constructor, and the length check reports
// the first edit that is too long, in this order.
const EditSpec kEdits[] = {
    {&ICOM_SETTINGS_Dlg::m_Name, &ICOM_SETTINGS_Dlg::m_NameEdit, 49},
    {&ICOM_SETTINGS_Dlg::m_Address, &ICOM_SETTINGS_Dlg::m_AddressEdit, 2},
    {&ICOM_SETTINGS_Dlg::m_SMConv, &ICOM_SETTINGS_Dlg::m_SMConvEdit, 19},
    {&ICOM_SETTINGS_Dlg::m_Fmin, &ICOM_SETTINGS_Dlg::m_FminEdit, 12},
    {&ICOM_SETTINGS_Dlg::m_Fmax, &ICOM_SETTINGS_Dlg::m_FmaxEdit, 12},
    {&ICOM_SETTINGS_Dlg::m_Fdef, &ICOM_SETTINGS_Dlg::m_FdefEdit, 12},
};

// A file name typed into edit, in a record field of size bytes: a letter
// beyond ASCII takes more than one byte of it, so a name that does not fit
// is refused with a box, never cut. The name as it was shown is taken as
// it stands (it keeps the bytes it was stored with).
bool FileNameFits(QLineEdit* edit, const QString& shown, size_t size)
{
    // A name equal to the one shown passes whatever its length. Otherwise its encoded bytes must
    // stay below size, leaving room for the terminator, so a 20-byte field takes at most 19.
    const QString name = edit->text();
    const qsizetype bytes = QFile::encodeName(name).size();
    if (name == shown || bytes < static_cast<qsizetype>(size))
        return true;
    char text[160];
    std::snprintf(text, sizeof text,
                  "Please enter a shorter file name: it takes %d bytes as the system names it, %d fit.\n"
                  "(A letter beyond ASCII takes two or more.)",
                  static_cast<int>(bytes), static_cast<int>(size - 1));
    MsgBox("LuICOM by Brenk", text, BOX_ERROR);
    // Focus and selection return to the edit so the name can be retyped at once.
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Each widget is named with a kind prefix plus its id, so any control can be found by name.
QLineEdit* NewEdit(QWidget* parent, int limit, int id)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(limit);
    e->setObjectName(QString("edit%1").arg(id));
    return e;
}

QLabel* NewLabel(const char* text, QWidget* buddy, QWidget* parent, int id)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString("label%1").arg(id));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// The index becomes the button's id in the group, and UpdateData reads and sets the stored indices
// through those ids.
QRadioButton* NewRadio(const char* text, QButtonGroup* group, int index, QWidget* parent, int id)
{
    auto* b = new QRadioButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString("radio%1").arg(id));
    group->addButton(b, index);
    return b;
}
}  // namespace

ICOM_SETTINGS_Dlg::ICOM_SETTINGS_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ICOM (CI-V Bus) - Settings");
    setModal(true);

    m_NameEdit = NewEdit(this, 49, IDC_ICS_NAME);
    m_AddressEdit = NewEdit(this, 2, IDC_ICS_ADDRESS);
    m_SMConvEdit = NewEdit(this, 19, IDC_ICS_SMCONV);
    m_FminEdit = NewEdit(this, 12, IDC_ICS_FMIN);
    m_FmaxEdit = NewEdit(this, 12, IDC_ICS_FMAX);
    m_FdefEdit = NewEdit(this, 12, IDC_ICS_FDEF);
    // The 18 codes are six modes by three widths, row by row: a code's index is row*3+column, so
    // FM Narrow is 1*3+1 = 4.
    for (int i = 0; i < 18; ++i) {
        m_CodeEdits[i] = NewEdit(this, kCodeLimit, IcsFilterCodeIds[i]);
        m_CodeEdits[i]->setMaximumWidth(40);
    }

    m_DataLenGroup = new QButtonGroup(this);
    m_FilterGroup = new QButtonGroup(this);
    m_SqlGroup = new QButtonGroup(this);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(NewLabel("Radio-&Name", m_NameEdit, this, IDC_ICS_NAME_LABEL), row, 0);
    grid->addWidget(m_NameEdit, row++, 1, 1, 3);
    grid->addWidget(NewLabel("&Adress (hex)", m_AddressEdit, this, IDC_ICS_ADDRESS_LABEL), row, 0);
    m_AddressEdit->setMaximumWidth(40);
    grid->addWidget(m_AddressEdit, row++, 1);

    auto* dataRow = new QHBoxLayout;
    // Id 0 means 4 data bytes and id 1 means 5, matching m_DataLenIndex.
    auto* data4 = NewRadio("4", m_DataLenGroup, 0, this, IDC_ICS_DATA4);
    dataRow->addWidget(data4);
    dataRow->addWidget(NewRadio("5", m_DataLenGroup, 1, this, IDC_ICS_DATA5));
    dataRow->addStretch();
    // The label's buddy is the first radio, so its mnemonic moves the focus onto the group.
    grid->addWidget(NewLabel("&Data (byte)", data4, this, IDC_ICS_DATA_LABEL), row, 0);
    grid->addLayout(dataRow, row++, 1, 1, 3);

    auto* sqlRow = new QHBoxLayout;
    auto* sqlSw = NewRadio("SW", m_SqlGroup, 0, this, IDC_ICS_SQL_SW);
    sqlRow->addWidget(sqlSw);
    sqlRow->addWidget(NewRadio("HW", m_SqlGroup, 1, this, IDC_ICS_SQL_HW));
    sqlRow->addStretch();
    grid->addWidget(NewLabel("S&QL", sqlSw, this, IDC_ICS_SQL_LABEL), row, 0);
    grid->addLayout(sqlRow, row++, 1, 1, 3);

    grid->addWidget(NewLabel("S-Meter &Conv.", m_SMConvEdit, this, IDC_ICS_SMCONV_LABEL), row, 0);
    grid->addWidget(m_SMConvEdit, row++, 1, 1, 3);
    grid->addWidget(NewLabel("M&in. Frequency", m_FminEdit, this, IDC_ICS_FMIN_LABEL), row, 0);
    grid->addWidget(m_FminEdit, row++, 1, 1, 2);
    grid->addWidget(NewLabel("Ma&x. Frequency", m_FmaxEdit, this, IDC_ICS_FMAX_LABEL), row, 0);
    grid->addWidget(m_FmaxEdit, row++, 1, 1, 2);
    grid->addWidget(NewLabel("De&f. Frequency", m_FdefEdit, this, IDC_ICS_FDEF_LABEL), row, 0);
    grid->addWidget(m_FdefEdit, row++, 1, 1, 2);

    auto* filterRow = new QHBoxLayout;
    // Id 0 is DSP filters and id 1 is hardware filters, as m_FilterIndex holds them.
    filterRow->addWidget(NewRadio("DSP-Fi&lters", m_FilterGroup, 0, this, IDC_ICS_DSP_FILTERS));
    filterRow->addWidget(NewRadio("HW-Filters", m_FilterGroup, 1, this, IDC_ICS_HW_FILTERS));
    filterRow->addStretch();
    grid->addLayout(filterRow, row++, 0, 1, 4);

    auto* codes = new QGridLayout;
    codes->addWidget(NewLabel("Normal", nullptr, this, IDC_ICS_NORMAL_LABEL), 0, 1);
    codes->addWidget(NewLabel("Narrow", nullptr, this, IDC_ICS_NARROW_LABEL), 0, 2);
    codes->addWidget(NewLabel("Wide", nullptr, this, IDC_ICS_WIDE_LABEL), 0, 3);
    static const char* rowNames[6] = {"SSB", "FM", "FMW", "AM", "CW", "RTTY"};
    for (int r = 0; r < 6; ++r) {
        codes->addWidget(NewLabel(rowNames[r], nullptr, this, IcsFilterRowLabelIds[r]), r + 1, 0);
        for (int c = 0; c < 3; ++c)
            codes->addWidget(m_CodeEdits[r * 3 + c], r + 1, 1 + c);
    }
    codes->setColumnStretch(4, 1);

    m_OkButton = new QPushButton("OK", this);
    m_OkButton->setObjectName(QString("button%1").arg(IDOK));
    m_OkButton->setDefault(true);
    m_OkButton->setAutoDefault(true);
    // OK goes through OnOK, so a failed check keeps the dialog open. Closing it any other way
    // rejects it, which DoModal reports as IDCANCEL.
    connect(m_OkButton, &QPushButton::clicked, this, &ICOM_SETTINGS_Dlg::OnOK);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(m_OkButton);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(codes);
    top->addLayout(okRow);
}

void ICOM_SETTINGS_Dlg::LoadFromRecord(int index)
{
    // An index outside 0..3 leaves every member as it was.
    if (index < 0 || index > 3)
        return;
    const RadioRecord& r = RadioTable[index];
    // Any data length other than 4 maps to index 1; a record with 5 gives 1, and so does one with
    // 6.
    m_DataLenIndex = r.IB_Data == 4 ? 0 : 1;
    m_FilterIndex = r.IB_DSP_Fi != 0 ? 0 : 1;
    m_SqlIndex = r.SQL_SH == 0 ? 0 : 1;
    m_Name = AnsiToQString(r.Radio);
    m_Address = AnsiToQString(r.IB_Adr);
    m_SMConv = BoxTextToQString(r.SMConv);  // a file name
    m_Fmin = AnsiToQString(r.Fmin);
    m_Fmax = AnsiToQString(r.Fmax);
    m_Fdef = AnsiToQString(r.Fdef);
    for (int i = 0; i < 18; ++i)
        m_Codes[i] = AnsiToQString(r.Fi[i]);
}

void ICOM_SETTINGS_Dlg::StoreToRecord(int index)
{
    if (index < 0 || index > 3)
        return;
    RadioRecord& r = RadioTable[index];
    // The inverse of the mapping in LoadFromRecord: index 0 stores 4 and anything else stores 5.
    r.IB_Data = m_DataLenIndex != 0 ? 5 : 4;
    r.IB_DSP_Fi = m_FilterIndex == 0 ? 1 : 0;
    r.SQL_SH = m_SqlIndex != 0 ? 1 : 0;
    // The limits of the data exchange keep each text within its field; the
    // copies are bounded all the same.
    StrCopy(r.Radio, QStringToAnsi(m_Name).c_str());
    StrCopy(r.IB_Adr, QStringToAnsi(m_Address).c_str());
    // The S-meter file goes to the file system by the name the system
    // gives it; a name left as it was keeps the bytes it was stored with.
    if (m_SMConv != BoxTextToQString(r.SMConv))
        StrCopy(r.SMConv, QFile::encodeName(m_SMConv).constData());
    StrCopy(r.Fmin, QStringToAnsi(m_Fmin).c_str());
    StrCopy(r.Fmax, QStringToAnsi(m_Fmax).c_str());
    StrCopy(r.Fdef, QStringToAnsi(m_Fdef).c_str());
    for (int i = 0; i < 18; ++i)
        StrCopy(r.Fi[i], QStringToAnsi(m_Codes[i]).c_str());
}

bool ICOM_SETTINGS_Dlg::UpdateData(bool save)
{
    if (!save) {
        // A button is checked only if the index names one, so an index of -1 leaves the group as
        // it was.
        if (auto* b = m_DataLenGroup->button(m_DataLenIndex))
            b->setChecked(true);
        if (auto* b = m_FilterGroup->button(m_FilterIndex))
            b->setChecked(true);
        if (auto* b = m_SqlGroup->button(m_SqlIndex))
            b->setChecked(true);
        for (const EditSpec& e : kEdits)
            (this->*e.edit)->setText(this->*e.member);
        for (int i = 0; i < 18; ++i)
            m_CodeEdits[i]->setText(m_Codes[i]);
        return true;
    }
    // Counts characters, not bytes; only the S-meter file name is measured in bytes, by
    // FileNameFits.
    auto tooLong = [this](QLineEdit* edit, int limit) {
        if (edit->text().size() <= limit)
            return false;
        char text[64];
        std::snprintf(text, sizeof text, "Please enter no more than %d characters.", limit);
        MsgBox("LuICOM by Brenk", text, BOX_ERROR);
        edit->setFocus();
        edit->selectAll();
        return true;
    };
    // Read before any check. A group with no button checked gives -1, and the stored index is then
    // kept.
    int dataLen = m_DataLenGroup->checkedId();
    int filters = m_FilterGroup->checkedId();
    int sql = m_SqlGroup->checkedId();
    // The checks run in order: lengths, the file name, the address, then the codes. The first
    // failure shows a box and returns before any member changes, so a refused OK leaves the
    // members as they were loaded.
    for (const EditSpec& e : kEdits)
        if (tooLong(this->*e.edit, e.limit))
            return false;
    for (int i = 0; i < 18; ++i)
        if (tooLong(m_CodeEdits[i], kCodeLimit))
            return false;
    if (!FileNameFits(m_SMConvEdit, m_SMConv, sizeof(RadioRecord::SMConv)))
        return false;
    // An address or a filter code is one byte, judged as LuICOM.INI judges
    // it (CivByteOfText), so that what is stored here loads back the same.
    // FD ends a frame and FE FE starts one: neither can be one. A text that
    // is no byte is refused too, except a code that does not begin with a
    // hexadecimal digit ("-", "N"): that is no code. Nothing is no address.
    auto frameByte = [](QLineEdit* edit, const char* what, bool address) {
        // Blanks are trimmed first, and an empty field passes every check.
        const std::string text = QStringToAnsi(edit->text().trimmed());
        if (text.empty())
            return false;
        const int byte = CivByteOfText(text.c_str());
        const char* why = nullptr;
        if (byte >= 0 && !CivByteAllowed(byte))
            why = "FD and FE are reserved by the CI-V Bus";
        else if (byte < 0 && (address || std::isxdigit(static_cast<unsigned char>(text[0]))))
            why = "one byte in hex is needed, 00 to FF";
        if (why == nullptr)
            return false;
        char box[160];
        std::snprintf(box, sizeof box, "ERROR\n\n%s %s is NOT possible:\n%s", what, text.c_str(), why);
        MsgBox("LuICOM by Brenk", box, BOX_ERROR);
        edit->setFocus();
        edit->selectAll();
        return true;
    };
    if (frameByte(m_AddressEdit, "CI-V Address", true))
        return false;
    for (int i = 0; i < 18; ++i)
        if (frameByte(m_CodeEdits[i], "Filter Code", false))
            return false;
    if (dataLen >= 0)
        m_DataLenIndex = dataLen;
    if (filters >= 0)
        m_FilterIndex = filters;
    if (sql >= 0)
        m_SqlIndex = sql;
    // Members are written only after every check has passed.
    for (const EditSpec& e : kEdits)
        this->*e.member = (this->*e.edit)->text();
    // Blanks around an address or a code are no part of it.
    m_Address = m_Address.trimmed();
    for (int i = 0; i < 18; ++i)
        m_Codes[i] = m_CodeEdits[i]->text().trimmed();
    return true;
}

int ICOM_SETTINGS_Dlg::DoModal()
{
    // The widgets are refilled from the members on each call, so edits from an earlier cancelled
    // run do not carry over.
    UpdateData(false);
    m_OkButton->setFocus();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void ICOM_SETTINGS_Dlg::OnOK()
{
    // On a refusal the dialog stays open, with the focus on the field at fault.
    if (UpdateData(true))
        accept();
}

void ICOM_SETTINGS_Dlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The focus is set again once the dialog is shown, so OK holds the first focus.
    m_OkButton->setFocus();
}
