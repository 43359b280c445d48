// The radio configuration dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "common/msg.h"
#include "common/strings.h"
#include "radio/shell/icom_settings_dlg.h"
#include "radio/shell/icom_settings_dlg_ids.h"
#include "radio_records.h"

namespace {

// Each test starts from ResetRadioTable, because the tests load and store records and compare them
// with known values such as the name "IC-746 HF-VHF" of record 1; without it, records changed by
// earlier tests would carry over.
class SettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRadioTable(); }
};

// Looks for a label first, then for any button with that object name. When neither exists it
// returns a marker naming the object, so a failed EXPECT_EQ shows which control is absent instead
// of dereferencing null.
QString TextOf(QWidget* dlg, const char* name)
{
    if (auto* l = dlg->findChild<QLabel*>(name))
        return l->text();
    if (auto* b = dlg->findChild<QAbstractButton*>(name))
        return b->text();
    return "<missing " + QString(name) + ">";
}

// Object names of this dialog's radio buttons are "radio" plus the id, e.g. Radio(5) gives
// "radio5".
QString Radio(int id) { return QStringLiteral("radio%1").arg(id); }

TEST_F(SettingsDlgTest, ControlsTextsAndLimits)
{
    ICOM_SETTINGS_Dlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "ICOM (CI-V Bus) - Settings");
    // The object name is the kind followed by the id, e.g. "label" and IDC_ICS_NAME_LABEL; entries
    // of IcsFilterRowLabelIds are the labels of the six filter rows.
    const struct {
        const char* kind;  // object name: kind and id
        int id;
        const char* text;
    } texts[] = {
        {"label", IDC_ICS_NAME_LABEL, "Radio-&Name"},
        {"label", IDC_ICS_ADDRESS_LABEL, "&Adress (hex)"},
        {"label", IDC_ICS_DATA_LABEL, "&Data (byte)"},
        {"radio", IDC_ICS_DATA4, "4"},
        {"radio", IDC_ICS_DATA5, "5"},
        {"label", IDC_ICS_SQL_LABEL, "S&QL"},
        {"radio", IDC_ICS_SQL_SW, "SW"},
        {"radio", IDC_ICS_SQL_HW, "HW"},
        {"label", IDC_ICS_SMCONV_LABEL, "S-Meter &Conv."},
        {"label", IDC_ICS_FMIN_LABEL, "M&in. Frequency"},
        {"label", IDC_ICS_FMAX_LABEL, "Ma&x. Frequency"},
        {"label", IDC_ICS_FDEF_LABEL, "De&f. Frequency"},
        {"radio", IDC_ICS_DSP_FILTERS, "DSP-Fi&lters"},
        {"radio", IDC_ICS_HW_FILTERS, "HW-Filters"},
        {"label", IDC_ICS_NORMAL_LABEL, "Normal"},
        {"label", IDC_ICS_NARROW_LABEL, "Narrow"},
        {"label", IDC_ICS_WIDE_LABEL, "Wide"},
        {"label", IcsFilterRowLabelIds[0], "SSB"},
        {"label", IcsFilterRowLabelIds[1], "FM"},
        {"label", IcsFilterRowLabelIds[2], "FMW"},
        {"label", IcsFilterRowLabelIds[3], "AM"},
        {"label", IcsFilterRowLabelIds[4], "CW"},
        {"label", IcsFilterRowLabelIds[5], "RTTY"},
        {"button", IDOK, "OK"},
    };
    for (const auto& t : texts) {
        const std::string name = t.kind + std::to_string(t.id);
        EXPECT_EQ(TextOf(&dlg, name.c_str()), t.text) << name;
    }
    // OK must be the default button so Enter ends the dialog with OK.
    EXPECT_TRUE(dlg.m_OkButton->isDefault());
    EXPECT_EQ(dlg.m_NameEdit->maxLength(), 49);
    EXPECT_EQ(dlg.m_AddressEdit->maxLength(), 2);
    EXPECT_EQ(dlg.m_SMConvEdit->maxLength(), 19);
    EXPECT_EQ(dlg.m_FminEdit->maxLength(), 12);
    EXPECT_EQ(dlg.m_FmaxEdit->maxLength(), 12);
    EXPECT_EQ(dlg.m_FdefEdit->maxLength(), 12);
    // Every filter code edit takes two characters, the same as the address.
    for (QLineEdit* e : dlg.m_CodeEdits)
        EXPECT_EQ(e->maxLength(), 2);

    // A third character cannot be typed into the address.
    dlg.LoadFromRecord(2);
    // UpdateData(false) moves the loaded members into the controls. The dialog is shown and the
    // address edit focused so the key events below act as typing. selectAll makes the first key
    // replace the loaded address.
    dlg.UpdateData(false);
    dlg.show();
    dlg.m_AddressEdit->setFocus();
    dlg.m_AddressEdit->selectAll();
    // The keys go one by one as KeyPress events with their text; with a limit of 2, "7AB" leaves
    // "7A", and the third key is dropped.
    for (QChar c : QString("7AB")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dlg.m_AddressEdit, &press);
    }
    EXPECT_EQ(dlg.m_AddressEdit->text(), "7A");
    dlg.hide();
}

TEST_F(SettingsDlgTest, RecordIntoDialogAndBackOnOk)
{
    ICOM_SETTINGS_Dlg dlg;
    // Record 1 has data length 5, hardware filters and hardware squelch, which is index 1 in each
    // pair. An empty filter code, as at index 14, stays an empty string.
    dlg.LoadFromRecord(1);
    EXPECT_EQ(dlg.m_DataLenIndex, 1);
    EXPECT_EQ(dlg.m_FilterIndex, 1);
    EXPECT_EQ(dlg.m_SqlIndex, 1);
    EXPECT_EQ(dlg.m_Name, "IC-746 HF-VHF");
    EXPECT_EQ(dlg.m_Codes[12], "1");
    EXPECT_EQ(dlg.m_Codes[14], "");

    // A zero-time single shot fires only once DoModal's event loop runs. So the lambda sees the
    // shown dialog and ends the loop itself by clicking OK; without it DoModal would never return.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(Radio(IDC_ICS_DATA5))->isChecked());
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(Radio(IDC_ICS_HW_FILTERS))->isChecked());
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(Radio(IDC_ICS_SQL_HW))->isChecked());
        EXPECT_EQ(dlg.m_FmaxEdit->text(), "174.000,000");
        const QString dir = LU_TEST_SCREENSHOT_DIR;
        QDir().mkpath(dir);
        dlg.grab().save(dir + "/radiocore_settings_dlg.png");
        // Clicking the other button of each pair moves every index to 0 before OK.
        dlg.findChild<QRadioButton*>(Radio(IDC_ICS_DATA4))->click();
        dlg.findChild<QRadioButton*>(Radio(IDC_ICS_DSP_FILTERS))->click();
        dlg.findChild<QRadioButton*>(Radio(IDC_ICS_SQL_SW))->click();
        dlg.m_NameEdit->setText("IC-746 PRO");
        dlg.m_CodeEdits[14]->setText("5");
        dlg.m_OkButton->click();
    });
    // ASSERT stops the test here if the dialog did not end with OK, so StoreToRecord is never
    // checked after a cancel.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The record keeps values, not indexes. Data 4 is stored as IB_Data 4, DSP filters as
    // IB_DSP_Fi 1, and software squelch as SQL_SH 0.
    dlg.StoreToRecord(1);
    EXPECT_EQ(RadioTable[1].IB_Data, 4);
    EXPECT_EQ(RadioTable[1].IB_DSP_Fi, 1);
    EXPECT_EQ(RadioTable[1].SQL_SH, 0);
    EXPECT_STREQ(RadioTable[1].Radio, "IC-746 PRO");
    EXPECT_STREQ(RadioTable[1].Fi[14], "5");
    EXPECT_STREQ(RadioTable[1].RE_F, "145.350,000");  // the dialog leaves the Remote fields alone
}

TEST_F(SettingsDlgTest, EscapeCancelsAndTooLongTextKeepsDialogOpen)
{
    // The whole record is copied so the memcmp below can show that not one byte changed when the
    // dialog was cancelled.
    RadioRecord before = RadioTable[0];
    {
        ICOM_SETTINGS_Dlg dlg;
        dlg.LoadFromRecord(0);
        QTimer::singleShot(0, &dlg, [&] {
            dlg.m_NameEdit->setText("changed");
            // Escape rejects the dialog even though the name edit was changed, so DoModal gives
            // IDCANCEL.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &esc);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(std::memcmp(&before, &RadioTable[0], sizeof before), 0);
    }
    {
        std::vector<std::string> boxes;
        // The hook records each message box text and answers IDOK, so no real box stops the test.
        SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
            boxes.push_back(text);
            return IDOK;
        });
        ICOM_SETTINGS_Dlg dlg;
        dlg.LoadFromRecord(0);
        dlg.UpdateData(false);
        // Raising the limit lets setText put 17 characters into the edit. At the limit of 12,
        // setText would cut the text and OnOK would never see a text that is too long.
        dlg.m_FdefEdit->setMaxLength(40);  // text set around the edit limit
        dlg.m_FdefEdit->setText("145.350,000000000");
        // OnOK is called directly; a result of 0 means the dialog did not end.
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), 0);  // not closed
        EXPECT_EQ(boxes, (std::vector<std::string> {"Please enter no more than 12 characters."}));
        // The refused text never reaches m_Fdef, which keeps the value loaded from record 0.
        EXPECT_EQ(dlg.m_Fdef, "145.350,000");  // the member keeps its value
        // An empty hook is set again so later tests do not capture boxes through this lambda.
        SetMsgBoxHook({});
    }
}

// An address or a filter code is one byte, as LuICOM.INI reads it: FD and
// FE (FD ends a frame and FE FE starts one) and a text that is no byte are
// refused with a box, the dialog stays open and the record keeps its value;
// a code that does not begin with a hexadecimal digit is no code; blanks
// around a value are no part of it.
TEST_F(SettingsDlgTest, AddressOrFilterCodeThatIsNoAllowedByteIsRefused)
{
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
        boxes.push_back(text);
        return IDOK;
    });
    // Record 1 starts with address "56" and FM normal code "1"; for a refused text, stored is that
    // old value.
    const struct {
        bool address;
        const char* text;
        const char* box;     // nullptr: taken
        const char* stored;  // the record's text afterwards
    } cases[] = {
        {true, "FD", "ERROR\n\nCI-V Address FD is NOT possible:\nFD and FE are reserved by the CI-V Bus", "56"},
        {true, "fe", "ERROR\n\nCI-V Address fe is NOT possible:\nFD and FE are reserved by the CI-V Bus", "56"},
        {true, "7x", "ERROR\n\nCI-V Address 7x is NOT possible:\none byte in hex is needed, 00 to FF", "56"},
        {true, "-", "ERROR\n\nCI-V Address - is NOT possible:\none byte in hex is needed, 00 to FF", "56"},
        {true, "5C", nullptr, "5C"},
        {true, " 7", nullptr, "7"},
        {false, "fd", "ERROR\n\nFilter Code fd is NOT possible:\nFD and FE are reserved by the CI-V Bus", "1"},
        {false, "FE", "ERROR\n\nFilter Code FE is NOT possible:\nFD and FE are reserved by the CI-V Bus", "1"},
        {false, "1;", "ERROR\n\nFilter Code 1; is NOT possible:\none byte in hex is needed, 00 to FF", "1"},
        {false, "FC", nullptr, "FC"},
        {false, "N", nullptr, "N"},
        {false, "2 ", nullptr, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The table is reset for each case, so a text taken in one case cannot become the old
        // value of the next.
        ResetRadioTable();
        boxes.clear();
        ICOM_SETTINGS_Dlg dlg;
        dlg.LoadFromRecord(1);
        dlg.UpdateData(false);
        QLineEdit* edit = c.address ? dlg.m_AddressEdit : dlg.m_CodeEdits[3];  // FM normal
        edit->setText(QString::fromLatin1(c.text));
        // UpdateData(true) returns false when a box refused the text, and true when the text was
        // taken.
        const bool taken = dlg.UpdateData(true);
        EXPECT_EQ(taken, c.box == nullptr);
        if (c.box)
            EXPECT_EQ(boxes, std::vector<std::string> {c.box});
        else
            EXPECT_TRUE(boxes.empty());
        // Storing after a refusal shows that the member kept its old value; storing after
        // acceptance shows the trimmed text, e.g. " 7" becomes "7".
        dlg.StoreToRecord(1);
        EXPECT_STREQ(c.address ? RadioTable[1].IB_Adr : RadioTable[1].Fi[3], c.stored);
    }
    SetMsgBoxHook({});
}

// The S-meter conversion file is a file name: a name typed with umlauts is
// stored as the file system names it (UTF-8), one left as it was keeps the
// bytes it was stored with (a Windows-1252 name of an older file), and one
// too long for its 19 bytes is refused, never cut.
TEST_F(SettingsDlgTest, SMeterFileNameIsStoredAsTheSystemNamesIt)
{
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
        boxes.push_back(text);
        return IDOK;
    });
    // Each case either types a new name or, when typed is null, checks how the stored bytes are
    // shown. after is the record's text once stored, or nullptr for a refusal.
    const struct {
        const char* stored;  // the record's bytes before
        QString typed;       // null: left as shown
        QString shown;
        const char* after;  // nullptr: refused, the record keeps stored
    } cases[] = {
        {"", QString::fromUtf8("K\u00fcche.smc"), QString(),
         "K\xC3\xBC"
         "che.smc"},
        {"K\xFC"
         "che.smc",
         QString(), QString::fromUtf8("K\u00fcche.smc"),
         "K\xFC"
         "che.smc"},
        {"Kan\xC3\xA4le.smc", QString(), QString::fromUtf8("Kan\u00e4le.smc"), "Kan\xC3\xA4le.smc"},
        // 19 bytes fit; 21 (12 characters) do not.
        {"S.smc", QString::fromUtf8("\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4.sm"), QString(),
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.sm"},
        {"S.smc", QString::fromUtf8("\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4.sm"), QString(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after ? c.after : "refused");
        boxes.clear();
        ResetRadioTable();
        // The record's bytes are set before loading, so each case starts from its own stored name.
        StrCopy(RadioTable[2].SMConv, c.stored);
        ICOM_SETTINGS_Dlg dlg;
        dlg.LoadFromRecord(2);
        dlg.UpdateData(false);
        // With nothing typed, the edit must show the stored name as text, and storing it again
        // must keep the record's bytes as they were.
        if (c.typed.isNull()) {
            EXPECT_EQ(dlg.m_SMConvEdit->text(), c.shown);
        } else {
            dlg.m_SMConvEdit->setText(c.typed);
        }
        // UpdateData(true) is false only for the refused name.
        EXPECT_EQ(dlg.UpdateData(true), c.after != nullptr);
        dlg.StoreToRecord(2);
        EXPECT_STREQ(RadioTable[2].SMConv, c.after ? c.after : c.stored);
        if (c.after) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes,
                      std::vector<std::string> {"Please enter a shorter file name: it takes 21 bytes as the "
                                                "system names it, 19 fit.\n(A letter beyond ASCII takes two "
                                                "or more.)"});
        }
    }
    // The hook is cleared again for the tests that follow.
    SetMsgBoxHook({});
}

}  // namespace
