// The input box and the small dialogs: texts, limits and results for OK,
// Cancel and no choice, driven through their modal loops.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <memory>

#include "common/msg.h"
#include "radio/shell/input_dlg.h"
#include "radio/shell/input_dlg_ids.h"
#include "radio/shell/small_dialogs.h"
#include "radio/shell/small_dialogs_ids.h"
#include "radio/shell/tests/test_support.h"

namespace {

// Collects label texts, button texts and group box titles. The test checks with contains, so order
// and extra texts do not matter.
QStringList AllTexts(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    for (auto* b : w->findChildren<QAbstractButton*>())
        out << b->text();
    for (auto* g : w->findChildren<QGroupBox*>())
        out << g->title();
    return out;
}

// Finds a control by its "ctl<id>" object name. A missing control is reported as a test failure
// naming the id, and the pointer is still returned.
template <class T> T* Ctl(QWidget* w, int id)
{
    T* c = w->findChild<T*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
}

// OK and Cancel have the object names "ctl1" and "ctl2", after IDOK and IDCANCEL.
void ClickOk(QWidget* d) { Ctl<QPushButton>(d, IDOK)->click(); }
void ClickCancel(QWidget* d) { Ctl<QPushButton>(d, IDCANCEL)->click(); }

// ---- InputDialog ----------------------------------------------------------

TEST(InputDialog, ShowsCaptionPromptsAndSelectedStartTextWithFocus)
{
    // The start text has 12 characters, exactly the limit passed below, so none is cut.
    char buf[16] = "  14.350,000";
    QString title, t1, t2, selected;
    bool focused = false;
    // The callback runs while the modal loop shows the dialog. Values are copied into locals and
    // checked after InputDialog returns.
    WhenModal([&](QWidget* d) {
        title = d->windowTitle();
        t1 = Ctl<QLabel>(d, IDC_INPUT_TEXT1)->text();
        t2 = Ctl<QLabel>(d, IDC_INPUT_TEXT2)->text();
        auto* e = Ctl<QLineEdit>(d, IDC_INPUT_EDIT);
        selected = e->selectedText();
        focused = d->focusWidget() == e;
        // Typing replaces the selected start text.
        QTest::keyClicks(e, "7.1");
        ClickOk(d);
    });
    // OK gives 1. A null second prompt shows an empty label, and the typed text replaces the
    // selected start text in buf.
    EXPECT_EQ(InputDialog(nullptr, "LuICOM by Brenk", "Enter Frequency", nullptr, buf, 12), 1);
    EXPECT_EQ(title, "LuICOM by Brenk");
    EXPECT_EQ(t1, "Enter Frequency");
    EXPECT_EQ(t2, "");
    EXPECT_EQ(selected, "  14.350,000");
    EXPECT_TRUE(focused);
    EXPECT_STREQ(buf, "7.1");
}

TEST(InputDialog, LongStartTextIsCutBeforeShowingAndStaysCutAfterCancel)
{
    // Nine characters with a limit of 3: the buffer itself is cut to "123" before the dialog
    // shows, so Cancel finds it already cut.
    char buf[20] = "123456789";
    QString shown;
    WhenModal([&](QWidget* d) {
        shown = Ctl<QLineEdit>(d, IDC_INPUT_EDIT)->text();
        ClickCancel(d);
    });
    EXPECT_EQ(InputDialog(nullptr, "c", "t", "u", buf, 3), 2);
    EXPECT_EQ(shown, "123");
    EXPECT_STREQ(buf, "123");
}

TEST(InputDialog, TypingStopsAtTheLimitAndOkReturnsExactlyThat)
{
    // 36 characters typed with a limit of 29; only the first 29 arrive, and OK writes exactly
    // those.
    char buf[30] = "";
    WhenModal([&](QWidget* d) {
        QTest::keyClicks(Ctl<QLineEdit>(d, IDC_INPUT_EDIT), "abcdefghijklmnopqrstuvwxyz0123456789");
        ClickOk(d);
    });
    EXPECT_EQ(InputDialog(nullptr, "LuICOM by Brenk", "Enter Remark for Logbook", "", buf, 29), 1);
    EXPECT_STREQ(buf, "abcdefghijklmnopqrstuvwxyz012");
}

TEST(InputDialog, EightBitCharactersCountOnceAndNeverPassTheBuffer)
{
    // 29 umlauts are 58 bytes in UTF-8 but 29 characters in the buffer.
    char area[40];
    // Every byte is filled with 'Z' so any write beyond the limit shows. byte 0 is zeroed to give
    // an empty start text.
    std::memset(area, 'Z', sizeof(area));
    area[0] = '\0';
    WhenModal([&](QWidget* d) {
        // setText is held to the 29-character limit. Each character is stored as one byte, so 29
        // characters plus the terminator fill bytes 0..29 and bytes 30..39 keep their 'Z'.
        Ctl<QLineEdit>(d, IDC_INPUT_EDIT)->setText(QString(40, QChar(0xE4)));
        ClickOk(d);
    });
    EXPECT_EQ(InputDialog(nullptr, "c", "t", "", area, 29), 1);
    EXPECT_EQ(std::strlen(area), 29u);
    EXPECT_EQ(static_cast<unsigned char>(area[0]), 0xE4);
    for (int i = 30; i < 40; ++i)
        EXPECT_EQ(area[i], 'Z') << "byte " << i << " past the buffer was written";
}

TEST(InputDialog, EmptyOkGivesOneAndEscapeOrCloseGivesTwo)
{
    char buf[4] = "27";
    WhenModal([&](QWidget* d) {
        Ctl<QLineEdit>(d, IDC_INPUT_EDIT)->clear();
        ClickOk(d);
    });
    // Clearing the edit and pressing OK writes an empty string and still gives 1.
    EXPECT_EQ(InputDialog(nullptr, "c", nullptr, nullptr, buf, 3), 1);
    EXPECT_STREQ(buf, "");

    std::strcpy(buf, "53");
    WhenModal([&](QWidget* d) {
        QTest::keyClicks(Ctl<QLineEdit>(d, IDC_INPUT_EDIT), "9");
        // The typed "9" is dropped on Escape: buf keeps "53" and the result is 2.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(InputDialog(nullptr, "c", "a", "b", buf, 3), 2);
    EXPECT_STREQ(buf, "53");

    // Closing through the window also gives 2 and leaves buf unchanged.
    WhenModal([&](QWidget* d) { d->close(); });
    EXPECT_EQ(InputDialog(nullptr, "c", "a", "b", buf, 3), 2);
    EXPECT_STREQ(buf, "53");
}

// ---- texts of every dialog ------------------------------------------------

struct DialogTexts {
    // Each entry has a name for traces and screenshot files, a factory, the expected caption and
    // texts that must appear somewhere in the dialog.
    const char* name;
    std::function<LuDialog*()> make;
    const char* title;
    std::vector<const char*> texts;
};

// The MEMCMD dialog has an empty caption; "resume" is the one dialog without a Cancel button.
std::vector<DialogTexts> AllDialogs()
{
    return {
        {"fstep_radio",
         [] { return new FSTEP_RADIO_Dlg(nullptr); },
         "F-STEP (RADIO)",
         {"Select Tuning-Step", "OK", "Cancel"}},
        {"modefilter",
         [] { return new MODEFILTER_Dlg(nullptr); },
         "MODE/FILTER",
         {"Mode", "&USB", "&LSB", "&FM", "FM&W", "&AM", "&CW", "FS&K", "Filter", "HW: N&ORMAL / DSP: 2",
          "HW: &NARROW / DSP: 3", "HW: WI&DE / DSP: 1"}},
        {"rtty",
         [] { return new RTTY_Dlg(nullptr); },
         "RTTY-Modes",
         {"Mark-Frequency", "&1275", "1615", "2125", "Shift", "1&70", "200", "425", "Keying", "&Normal", "&Reverse",
          "Decode new line", "&CR,LF,CR+LF", "CR+&LF", "Twin Peak-Filter", "O&FF", "&ON"}},
        {"membank",
         [] { return new MEMBANK_Dlg(nullptr); },
         "Radio Memories",
         {"Select Memory-Bank", "Bank &1 (A)", "Bank &2 (B)", "Bank &3 (C)", "Bank &4 (D)", "Bank &5 (E)"}},
        {"memcmd",
         [] { return new MEMCMD_Dlg(nullptr); },
         "",
         {"Select Command", "Command 0&8 (Old/New Radios, VFO -> MEM)",
          "Command 1&A 00 (ONLY newer Radios, ONLY spec. features -> MEM)"}},
        {"icom_options",
         [] { return new ICOM_OPTIONS_Dlg(nullptr); },
         "ICOM (CI-V Bus) - Options",
         {"S-Meter", "&Numbers", "&S-Values", "Read On &Command", "Read In &Intervals", "Commands", "C&onfirmation",
          "&Delay [ms]"}},
        {"fstep_sw", [] { return new FSTEP_SW_Dlg(nullptr); }, "F-STEP (SW)", {"Enter F-Step [MHz, unsigned]"}},
        {"foffset", [] { return new FOFFSET_Dlg(nullptr); }, "F-OFFSET", {"Enter F-Offs. [MHz, unsigned]"}},
        {"memclear",
         [] { return new MEMCLEAR_Dlg(nullptr); },
         "RADIO MEMORIES",
         {"Clear Memories", "&From number:", "&To number"}},
        {"resume",
         [] { return new RESUME_Dlg(nullptr); },
         "RESUME-MODE",
         {"STOP when", "&1 SQL opens", "&2 SQL opens", "-> Go on after t [ms]", "&3 S-Meter Level >= [SM-Units]",
          "-> Go on after t of Mode 2", "OK"}},
    };
}

TEST(SmallDialogs, CaptionsAndTextsAndScreenshots)
{
    for (const DialogTexts& t : AllDialogs()) {
        SCOPED_TRACE(t.name);
        std::unique_ptr<LuDialog> d(t.make());
        // Captions are compared as Latin-1 text, matching the 8-bit literals of the table.
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(t.title));
        QStringList texts = AllTexts(d.get());
        for (const char* s : t.texts)
            EXPECT_TRUE(texts.contains(QString::fromLatin1(s))) << s;
        EXPECT_NE(d->OkButton(), nullptr);
        EXPECT_TRUE(d->OkButton()->isDefault());
        // CancelButton is null exactly for "resume".
        EXPECT_EQ(d->CancelButton() != nullptr, std::string(t.name) != "resume");
        // Shown the way DoModal shows it, for a person to look at.
        WhenModal([&](QWidget* w) {
            SaveScreenshot(w, (std::string("dialog_") + t.name).c_str());
            // reject ends the modal loop with IDCANCEL, which DoModal must return.
            static_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(d->DoModal(), IDCANCEL);
    }
    // The input dialog's fields are set directly instead of through InputDialog, so it can be
    // shown with a two-line prompt for its screenshot.
    INPUTDlg in(nullptr);
    in.m_Caption = "LuICOM by Brenk";
    in.m_Text1 = "Radio will be switched to FM, set TX-PWR for tuning";
    in.m_Text2 = "27=10W, 53=20W (0-255)";
    in.m_MaxLen = 3;
    in.m_Text = "27";
    WhenModal([&](QWidget* w) {
        SaveScreenshot(w, "dialog_input");
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(in.DoModal(), IDCANCEL);
}

// ---- results ---------------------------------------------------------------

TEST(SmallDialogs, FStepRadioListStartsUnselectedAndGivesTheLineIndex)
{
    // One dialog runs three times; its fields persist between runs and reload into the list each
    // time.
    FSTEP_RADIO_Dlg d(nullptr);
    QStringList lines;
    int selectedAtStart = 0;
    WhenModal([&](QWidget* w) {
        auto* list = Ctl<QListWidget>(w, IDC_FSTEP_RADIO_LIST);
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        selectedAtStart = static_cast<int>(list->selectedItems().size());
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    // The list starts with no line selected, so OK without a choice leaves -1.
    EXPECT_EQ(d.m_StepIndex, -1);  // OK without a line: no choice
    EXPECT_EQ(selectedAtStart, 0);
    EXPECT_EQ(lines,
              QStringList(
                  {"10 Hz", "100 Hz", "1 kHz", "5 kHz", "9 kHz", "10 kHz", "12.5 kHz", "20 kHz", "25 kHz", "100 kHz"}));

    WhenModal([&](QWidget* w) {
        // Row 6 is "12.5 kHz"; the step code is the row index.
        Ctl<QListWidget>(w, IDC_FSTEP_RADIO_LIST)->setCurrentRow(6);
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_StepIndex, 6);

    WhenModal([&](QWidget* w) {
        Ctl<QListWidget>(w, IDC_FSTEP_RADIO_LIST)->setCurrentRow(2);
        ClickCancel(w);
    });
    // Cancel leaves the 6 from the previous OK, though row 2 was selected.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.m_StepIndex, 6);
}

TEST(SmallDialogs, ModeFilterLoadsChoosesAndGivesMinusOneWithoutAMode)
{
    // Index 7 lies outside the seven mode buttons (0..6), so no mode button is checked and OK
    // gives -1, while the filter keeps index 1.
    MODEFILTER_Dlg d(nullptr);
    d.m_Mode = 7;  // CW-R has no button
    d.m_Filter = 1;
    bool anyMode = true, narrow = false, okFocus = false;
    WhenModal([&](QWidget* w) {
        anyMode = false;
        for (int id = IDC_MODE_USB; id <= IDC_MODE_FSK; ++id)
            anyMode |= Ctl<QRadioButton>(w, id)->isChecked();
        narrow = Ctl<QRadioButton>(w, IDC_FILTER_NARROW)->isChecked();
        // Focus starts on OK.
        okFocus = w->focusWidget() == Ctl<QPushButton>(w, IDOK);
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_FALSE(anyMode);
    EXPECT_TRUE(narrow);
    EXPECT_TRUE(okFocus);
    EXPECT_EQ(d.m_Mode, -1);
    EXPECT_EQ(d.m_Filter, 1);

    // Clicking AM gives 4, because IDC_MODE_AM minus IDC_MODE_USB is 1149 - 1145; wide is filter
    // index 2.
    d.m_Mode = 2;
    d.m_Filter = 0;
    WhenModal([&](QWidget* w) {
        Ctl<QRadioButton>(w, IDC_MODE_AM)->click();
        Ctl<QRadioButton>(w, IDC_FILTER_WIDE)->click();
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_Mode, 4);
    EXPECT_EQ(d.m_Filter, 2);

    WhenModal([&](QWidget* w) {
        Ctl<QRadioButton>(w, IDC_MODE_USB)->click();
        ClickCancel(w);
    });
    // Cancel keeps mode 4 although USB was clicked.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.m_Mode, 4);
}

TEST(SmallDialogs, RadioGroupsOfTheOtherDialogs)
{
    // For each dialog: fields to set, the ids expected checked once shown, one button to click, a
    // getter for the fields and their values after OK.
    struct Case {
        const char* name;
        std::function<LuDialog*()> make;
        std::function<void(LuDialog*)> set;  // fields in
        std::vector<int> checkedIds;         // buttons checked at start
        int clickId;                         // then clicked
        std::function<std::vector<int>(LuDialog*)> get;
        std::vector<int> afterOk;
    };
    // Checked ids are the first id of a group plus the field's index. Clicking the first Shift
    // button changes only m_Shift from 1 to 0, giving {2, 0, 1, 0, 1}.
    std::vector<Case> cases = {
        {"rtty",
         [] { return new RTTY_Dlg(nullptr); },
         [](LuDialog* d) {
             auto* r = static_cast<RTTY_Dlg*>(d);
             r->m_Mark = 2;
             r->m_Shift = 1;
             r->m_Keying = 1;
             r->m_NewLine = 0;
             r->m_TwinPeak = 1;
         },
         {IDC_RTTY_MARK + 2, IDC_RTTY_SHIFT + 1, IDC_RTTY_KEYING + 1, IDC_RTTY_NEW_LINE, IDC_RTTY_TWIN_PEAK + 1},
         IDC_RTTY_SHIFT,
         [](LuDialog* d) {
             auto* r = static_cast<RTTY_Dlg*>(d);
             return std::vector<int> {r->m_Mark, r->m_Shift, r->m_Keying, r->m_NewLine, r->m_TwinPeak};
         },
         {2, 0, 1, 0, 1}},
        {"membank",
         [] { return new MEMBANK_Dlg(nullptr); },
         [](LuDialog*) {},
         {IDC_MEMBANK_FIRST},
         IDC_MEMBANK_FIRST + 3,
         [](LuDialog* d) { return std::vector<int> {static_cast<MEMBANK_Dlg*>(d)->m_Bank}; },
         {3}},
        {"memcmd",
         [] { return new MEMCMD_Dlg(nullptr); },
         [](LuDialog*) {},
         {IDC_MEMCMD_FIRST},
         IDC_MEMCMD_FIRST + 1,
         [](LuDialog* d) { return std::vector<int> {static_cast<MEMCMD_Dlg*>(d)->m_Command}; },
         {1}},
        {"resume",
         [] { return new RESUME_Dlg(nullptr); },
         [](LuDialog*) {},
         {},
         IDC_RESUME_MODE2,
         [](LuDialog* d) { return std::vector<int> {static_cast<RESUME_Dlg*>(d)->m_StopMode}; },
         {1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LuDialog> d(c.make());
        c.set(d.get());
        const std::vector<int> before = c.get(d.get());
        std::vector<int> checked;
        // The id is read back from the "ctl<id>" object name by skipping its three-letter prefix,
        // e.g. "ctl1286" gives 1286.
        WhenModal([&](QWidget* w) {
            for (auto* b : w->findChildren<QRadioButton*>())
                if (b->isChecked())
                    checked.push_back(b->objectName().mid(3).toInt());
            Ctl<QRadioButton>(w, c.clickId)->click();
            static_cast<QDialog*>(w)->reject();  // Esc / close box
        });
        EXPECT_EQ(d->DoModal(), IDCANCEL);
        // Both lists are sorted, since findChildren gives no id order.
        std::sort(checked.begin(), checked.end());
        std::vector<int> want = c.checkedIds;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(checked, want);
        EXPECT_EQ(c.get(d.get()), before);  // Cancel leaves the fields

        // The second run loads the fields the cancelled run left alone, so the same click followed
        // by OK gives afterOk.
        WhenModal([&](QWidget* w) {
            Ctl<QRadioButton>(w, c.clickId)->click();
            ClickOk(w);
        });
        EXPECT_EQ(d->DoModal(), IDOK);
        EXPECT_EQ(c.get(d.get()), c.afterOk);
    }
}

TEST(SmallDialogs, ResumeHasNoCancelButOkWithoutChoiceGivesMinusOne)
{
    RESUME_Dlg d(nullptr);
    d.m_M2DelText = "1000";
    d.m_M3LevText = "100";
    int buttons = 0;
    WhenModal([&](QWidget* w) {
        // Only one push button exists, OK.
        buttons = static_cast<int>(w->findChildren<QPushButton*>().size());
        // The caret follows the loaded "1000", so with a limit of 5 only the first typed "9" fits,
        // giving "10009".
        QTest::keyClicks(Ctl<QLineEdit>(w, IDC_RESUME_M2DEL), "999");  // 5 characters at most
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(buttons, 1);
    // OK with no stop mode checked leaves -1.
    EXPECT_EQ(d.m_StopMode, -1);
    EXPECT_EQ(d.m_M2DelText, "10009");
    EXPECT_EQ(d.m_M3LevText, "100");

    // Escape still gives IDCANCEL without a Cancel button.
    WhenModal([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST(SmallDialogs, OptionsDelayTakesFourDigitsOnly)
{
    ICOM_OPTIONS_Dlg d(nullptr);
    d.m_SMeterMode = 1;
    d.m_ReadMode = 0;
    d.m_Confirmation = 1;
    d.m_DelayText = "20";
    bool sValues = false, onCommand = false, confirm = false;
    WhenModal([&](QWidget* w) {
        sValues = Ctl<QRadioButton>(w, IDC_OPT_SMETER_SVALUES)->isChecked();
        onCommand = Ctl<QRadioButton>(w, IDC_OPT_READ_ON_COMMAND)->isChecked();
        confirm = Ctl<QCheckBox>(w, IDC_OPT_CONFIRMATION)->isChecked();
        auto* e = Ctl<QLineEdit>(w, IDC_OPT_DELAY);
        e->clear();
        // Letters are refused and at most four digits fit, so "1x2y34567" leaves "1234".
        QTest::keyClicks(e, "1x2y34567");
        Ctl<QRadioButton>(w, IDC_OPT_READ_IN_INTERVALS)->click();
        // Clicking the check box turns the loaded 1 into 0.
        Ctl<QCheckBox>(w, IDC_OPT_CONFIRMATION)->click();
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_TRUE(sValues && onCommand && confirm);
    EXPECT_EQ(d.m_DelayText, "1234");
    EXPECT_EQ(d.m_SMeterMode, 1);
    EXPECT_EQ(d.m_ReadMode, 1);
    EXPECT_EQ(d.m_Confirmation, 0);
}

TEST(SmallDialogs, ComboDialogsOfferThePresetsAndLimitTheText)
{
    struct Case {
        const char* name;
        std::function<LuDialog*()> make;
        int comboId;
        QStringList presets;
        std::function<std::string&(LuDialog*)> field;
    };
    // The last offset preset is an empty line.
    std::vector<Case> cases = {
        {"fstep_sw",
         [] { return new FSTEP_SW_Dlg(nullptr); },
         IDC_FSTEP_SW_COMBO,
         {".000,001", ".000,01", ".000,1", ".001", ".005", ".009", ".01", ".012,5", ".02", ".025", ".05", ".1"},
         [](LuDialog* d) -> std::string& { return static_cast<FSTEP_SW_Dlg*>(d)->m_StepText; }},
        {"foffset",
         [] { return new FOFFSET_Dlg(nullptr); },
         IDC_FOFFSET_COMBO,
         {".1", ".6", "7.6", "28", "9.8", "4.6", "5.0", ""},
         [](LuDialog* d) -> std::string& { return static_cast<FOFFSET_Dlg*>(d)->m_OffsetText; }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LuDialog> d(c.make());
        // The start text is no preset, yet the editable combo shows it as its text.
        c.field(d.get()) = ".025,000";
        QStringList items;
        QString start;
        WhenModal([&](QWidget* w) {
            auto* combo = Ctl<QComboBox>(w, c.comboId);
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            start = combo->currentText();
            // ".1" is index 11 in the step presets and index 0 in the offset presets.
            combo->setCurrentIndex(c.presets.indexOf(".1"));
            ClickOk(w);
        });
        EXPECT_EQ(d->DoModal(), IDOK);
        EXPECT_EQ(items, c.presets);
        EXPECT_EQ(start, ".025,000");
        EXPECT_EQ(c.field(d.get()), ".1");

        WhenModal([&](QWidget* w) {
            auto* combo = Ctl<QComboBox>(w, c.comboId);
            combo->lineEdit()->clear();
            // 16 characters typed into the combo's edit; its limit keeps the first 12.
            QTest::keyClicks(combo->lineEdit(), "1234567890123456");
            ClickOk(w);
        });
        EXPECT_EQ(d->DoModal(), IDOK);
        EXPECT_EQ(c.field(d.get()), "123456789012");

        // Cancel keeps the 12 characters from the previous OK, though a preset was chosen.
        WhenModal([&](QWidget* w) {
            Ctl<QComboBox>(w, c.comboId)->setCurrentIndex(0);
            ClickCancel(w);
        });
        EXPECT_EQ(d->DoModal(), IDCANCEL);
        EXPECT_EQ(c.field(d.get()), "123456789012");
    }

    FSTEP_SW_Dlg sw(nullptr);
    WhenModal([&](QWidget* w) {
        // Preset 7 of the software steps is ".012,5".
        Ctl<QComboBox>(w, IDC_FSTEP_SW_COMBO)->setCurrentIndex(7);
        ClickOk(w);
    });
    EXPECT_EQ(sw.DoModal(), IDOK);
    EXPECT_EQ(sw.m_StepText, ".012,5");
}

TEST(SmallDialogs, MemClearStartsWithTheCallersRangeAndTakesThreeCharacters)
{
    MEMCLEAR_Dlg d(nullptr);
    d.m_FromText = "1";
    d.m_ToText = "99";
    QString from, to;
    WhenModal([&](QWidget* w) {
        from = Ctl<QLineEdit>(w, IDC_MEMCLEAR_FROM)->text();
        to = Ctl<QLineEdit>(w, IDC_MEMCLEAR_TO)->text();
        auto* e = Ctl<QLineEdit>(w, IDC_MEMCLEAR_TO);
        // end(false) moves the caret to the end without selecting, so typing appends. With a limit
        // of 3, only "1" fits after "99", giving "991".
        e->end(false);
        QTest::keyClicks(e, "12");
        ClickOk(w);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(from, "1");
    EXPECT_EQ(to, "99");
    EXPECT_EQ(d.m_FromText, "1");
    EXPECT_EQ(d.m_ToText, "991");

    WhenModal([&](QWidget* w) {
        Ctl<QLineEdit>(w, IDC_MEMCLEAR_FROM)->setText("5");
        ClickCancel(w);
    });
    // Cancel leaves "1" although "5" was typed.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.m_FromText, "1");
}

}  // namespace
