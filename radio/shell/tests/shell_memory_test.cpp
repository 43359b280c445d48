// The COM settings dialog and the radio-memory commands of the main window,
// the memory runs end to end against the simulated CI-V bus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "civsim.h"
#include "common/com_ports.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/shell/com_settings_dlg.h"
#include "radio/shell/main_frame.h"
#include "radio/shell/radio_memories.h"
#include "radio/shell/tests/test_support.h"

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Dir.isValid());
        m_Path = m_Dir.path().toStdString();
        plat::SetSettingsDir(m_Path);
        ResetIcomSettings();
        ResetRadioTable();
        ResetRadioState();
        ExchangeBusy.ResetForTests();
        RemoteOpen = ScanDlgOpen = 0;
        SetMsgBoxHook([this](const std::string& c, const std::string& t, int k) {
            m_Boxes.push_back(c + "|" + t + "|" + std::to_string(k));
            return IDOK;
        });
        m_Frame = new CMainFrame;
        m_Frame->show();
    }
    void TearDown() override {
        delete m_Frame.data();
        IcomPort.Close();
        SetMsgBoxHook({});
    }
    // The summary's last line and the pane, as painted now.
    QString LastSummaryLine() {
        m_Frame->Client()->grab();
        return m_Frame->m_LastDrawn.empty() ? QString()
                                            : m_Frame->m_LastDrawn[m_Frame->m_LastDrawn.size() - 2].text +
                                                  m_Frame->m_LastDrawn.back().text;
    }
    QString Pane() const { return m_Frame->m_StatusBar->PaneString(); }

    QTemporaryDir m_Dir;
    std::string m_Path;
    QPointer<CMainFrame> m_Frame;
    std::vector<std::string> m_Boxes;
};

// ---- COM settings ----------------------------------------------------------

using ComSettingsTest = ShellTest;

QComboBox* ComboOf(QWidget* w, int id) { return w->findChild<QComboBox*>(QStringLiteral("ctl%1").arg(id)); }
QAbstractButton* ButtonOf(QWidget* w, int id) {
    return w->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id));
}
QLineEdit* EditOf(QWidget* w, int id) { return w->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }

TEST_F(ComSettingsTest, OpensWithTheDefaultsInItsControls) {
    QStringList shown;
    std::vector<int> counts;
    bool intervalChosen = false, continuousChosen = true, okFocused = false;
    QString interval, title = "x";
    int maxLen = 0;
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        for (int id = 1124; id <= 1129; ++id) {
            shown << ComboOf(w, id)->currentText();
            counts.push_back(ComboOf(w, id)->count());
        }
        intervalChosen = ButtonOf(w, 1090)->isChecked();
        continuousChosen = ButtonOf(w, 1089)->isChecked();
        interval = EditOf(w, 1102)->text();
        maxLen = EditOf(w, 1102)->maxLength();
        okFocused = w->focusWidget() == ButtonOf(w, 1);
        SaveScreenshot(w, "com_settings_dialog");
        static_cast<QDialog*>(w)->reject();
    });
    m_Frame->Action(40038)->trigger();
    EXPECT_EQ(title, "");
    EXPECT_EQ(shown, QStringList({"COM 2", "19200", "8", "1", "NO", "NO"}));
    EXPECT_EQ(counts, (std::vector<int>{20, 12, 5, 3, 5, 4}));
    EXPECT_TRUE(intervalChosen);
    EXPECT_FALSE(continuousChosen);
    EXPECT_EQ(interval, "10");
    EXPECT_EQ(maxLen, 4);
    EXPECT_TRUE(okFocused);
}

TEST_F(ComSettingsTest, OkStoresTheChoicesCancelLosesThemBothRepaint) {
    WhenModal([&](QWidget* w) {
        ComboOf(w, 1124)->setCurrentIndex(4);   // COM 5
        ComboOf(w, 1125)->setCurrentIndex(11);  // 115200
        ComboOf(w, 1128)->setCurrentIndex(0);   // ODD
        ComboOf(w, 1129)->setCurrentIndex(0);   // RTS/CTS
        ButtonOf(w, 1089)->click();             // continuous
        ButtonOf(w, 1)->click();
    });
    m_Frame->Action(40038)->trigger();
    EXPECT_EQ(COM_PORT, 4);
    EXPECT_EQ(COM_BAUD, 11);
    EXPECT_EQ(COM_PARI, 0);
    EXPECT_EQ(COM_PROT, 0);
    EXPECT_EQ(COM_DATA, 4);
    EXPECT_EQ(COM_STOP, 0);
    EXPECT_EQ(COM_Poll_Mode, 0);
    EXPECT_EQ(COM_Poll_Interval, 10);
    EXPECT_EQ(Pane(), "Selected Radio: 1 ( IC-7000 HF-UHF , COM5 , 115200 Bd)");
    EXPECT_EQ(LastSummaryLine().toStdString(), "COM Polling-Mode: Continuous");

    // Cancel: the combos' changes are lost, the window shows the settings.
    QString portShown;
    WhenModal([&](QWidget* w) {
        portShown = ComboOf(w, 1124)->currentText();
        ComboOf(w, 1124)->setCurrentIndex(7);
        ComboOf(w, 1127)->setCurrentIndex(2);
        ButtonOf(w, 1090)->click();
        ButtonOf(w, 2)->click();
    });
    std::snprintf(PaneText, sizeof(PaneText), "stale");
    m_Frame->m_StatusBar->SetPaneText(PaneText);
    m_Frame->Action(40038)->trigger();
    EXPECT_EQ(portShown, "COM 5");
    EXPECT_EQ(COM_PORT, 4);
    EXPECT_EQ(COM_STOP, 0);
    EXPECT_EQ(COM_Poll_Mode, 0);
    EXPECT_EQ(Pane(), "Selected Radio: 1 ( IC-7000 HF-UHF , COM5 , 115200 Bd)");
}

TEST_F(ComSettingsTest, IntervalOutsideOneToThousandBecomesTen) {
    struct Case {
        const char* typed;
        int want;
    } cases[] = {{"0", 10}, {"-5", 10}, {"2000", 10}, {"1000", 1000}, {"1", 1},
                 {"", 10},  {"abc", 10}, {"09999", 999}};
    for (const Case& c : cases) {
        COM_Poll_Interval = 77;
        QString shown;
        WhenModal([&](QWidget* w) {
            QLineEdit* e = EditOf(w, 1102);
            shown = e->text();
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(c.typed));  // at most 4 characters go in
            ButtonOf(w, 1)->click();
        });
        m_Frame->Action(40038)->trigger();
        EXPECT_EQ(shown, "77");
        EXPECT_EQ(COM_Poll_Interval, c.want) << c.typed;
        EXPECT_EQ(COM_Poll_Mode, 1);
    }
    EXPECT_EQ(LastSummaryLine().toStdString(), "COM Polling-Mode: Interval=999 ms");
}

TEST_F(ComSettingsTest, TypedTextThatNamesNoEntryKeepsTheSetting) {
    WhenModal([&](QWidget* w) {
        ComboOf(w, 1125)->setCurrentIndex(2);                       // baud: "300" picked,
        ComboOf(w, 1125)->lineEdit()->setText("12345");             // then a text of no entry
        ComboOf(w, 1126)->lineEdit()->setText("7");                 // data bits: the entry "7"
        ComboOf(w, 1128)->lineEdit()->setText("even");              // parity: "EVEN"
        ComboOf(w, 1124)->lineEdit()->clear();                      // port: nothing
        ButtonOf(w, 1)->click();
    });
    m_Frame->Action(40038)->trigger();
    EXPECT_EQ(COM_BAUD, 8);
    EXPECT_EQ(COM_DATA, 3);
    EXPECT_EQ(COM_PARI, 1);
    EXPECT_EQ(COM_PORT, 1);
}

TEST_F(ComSettingsTest, RefusedWhileTheRemoteOrScanDialogOrAMemoryRunIsOpen) {
    for (int* flag : {&RemoteOpen, &ScanDlgOpen, &MemoryRunBusy}) {
        *flag = 1;
        bool opened = false;
        QTimer::singleShot(200, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                static_cast<QDialog*>(w)->reject();
            }
        });
        m_Frame->Action(40038)->trigger();
        QTest::qWait(250);
        EXPECT_FALSE(opened);
        *flag = 0;
    }
}

}  // namespace
