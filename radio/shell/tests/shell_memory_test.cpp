// The COM settings dialog and the radio-memory commands of the main window,
// the memory runs end to end against the simulated CI-V bus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "civsim.h"
#include "common/com_ports.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/msg_win.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/line_store.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/remote/remote_dlg.h"
#include "radio/shell/com_settings_dlg.h"
#include "radio/shell/com_settings_dlg_ids.h"
#include "radio/shell/main_frame.h"
#include "radio/shell/radio_memories.h"
#include "radio/shell/small_dialogs_ids.h"
#include "radio/shell/tests/test_support.h"

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_Path = m_Dir.path().toStdString();
        plat::SetSettingsDir(m_Path);
        ResetIcomSettings();
        ResetRadioTable();
        ResetRadioState();
        ExchangeBusy.ResetForTests();
        IcomPort.ForgetUnanswered();
        RemoteOpen = ScanDlgOpen = 0;
        SetMsgBoxHook([this](const std::string& c, const std::string& t, int k) {
            m_Boxes.push_back(c + "|" + t + "|" + std::to_string(k));
            return IDOK;
        });
        m_Frame = new CMainFrame;
        m_Frame->show();
    }
    void TearDown() override
    {
        delete m_Frame.data();
        IcomPort.Close();
        SetMsgBoxHook({});
    }
    // The summary's last line and the pane, as painted now.
    QString LastSummaryLine()
    {
        m_Frame->Client()->grab();
        return m_Frame->m_LastDrawn.empty()
            ? QString()
            : m_Frame->m_LastDrawn[m_Frame->m_LastDrawn.size() - 2].text + m_Frame->m_LastDrawn.back().text;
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
QAbstractButton* ButtonOf(QWidget* w, int id)
{
    return w->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id));
}
QLineEdit* EditOf(QWidget* w, int id) { return w->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }

TEST_F(ComSettingsTest, OpensWithTheDefaultsInItsControls)
{
    QStringList shown;
    std::vector<int> counts;
    bool intervalChosen = false, continuousChosen = true, okFocused = false;
    QString interval, title = "x";
    int maxLen = 0;
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        for (int id = IDC_COM_PORT; id <= IDC_COM_HANDSHAKE; ++id) {
            shown << ComboOf(w, id)->currentText();
            counts.push_back(ComboOf(w, id)->count());
        }
        intervalChosen = ButtonOf(w, IDC_COM_POLL_INTERVAL)->isChecked();
        continuousChosen = ButtonOf(w, IDC_COM_POLL_CONTINUOUS)->isChecked();
        interval = EditOf(w, IDC_COM_POLL_INTERVAL_EDIT)->text();
        maxLen = EditOf(w, IDC_COM_POLL_INTERVAL_EDIT)->maxLength();
        okFocused = w->focusWidget() == ButtonOf(w, IDOK);
        SaveScreenshot(w, "com_settings_dialog");
        static_cast<QDialog*>(w)->reject();
    });
    m_Frame->Action(IDM_COM_SETTINGS)->trigger();
    EXPECT_EQ(title, "");
    EXPECT_EQ(shown, QStringList({"COM 2", "19200", "8", "1", "NO", "NO"}));
    EXPECT_EQ(counts, (std::vector<int> {20, 12, 5, 3, 5, 4}));
    EXPECT_TRUE(intervalChosen);
    EXPECT_FALSE(continuousChosen);
    EXPECT_EQ(interval, "10");
    EXPECT_EQ(maxLen, 4);
    EXPECT_TRUE(okFocused);
}

TEST_F(ComSettingsTest, OkStoresTheChoicesCancelLosesThemBothRepaint)
{
    WhenModal([&](QWidget* w) {
        ComboOf(w, IDC_COM_PORT)->setCurrentIndex(4);       // COM 5
        ComboOf(w, IDC_COM_BAUD)->setCurrentIndex(11);      // 115200
        ComboOf(w, IDC_COM_PARITY)->setCurrentIndex(0);     // ODD
        ComboOf(w, IDC_COM_HANDSHAKE)->setCurrentIndex(0);  // RTS/CTS
        ButtonOf(w, IDC_COM_POLL_CONTINUOUS)->click();      // continuous
        ButtonOf(w, IDOK)->click();
    });
    m_Frame->Action(IDM_COM_SETTINGS)->trigger();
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
        portShown = ComboOf(w, IDC_COM_PORT)->currentText();
        ComboOf(w, IDC_COM_PORT)->setCurrentIndex(7);
        ComboOf(w, IDC_COM_STOP)->setCurrentIndex(2);
        ButtonOf(w, IDC_COM_POLL_INTERVAL)->click();
        ButtonOf(w, IDCANCEL)->click();
    });
    std::snprintf(PaneText, sizeof(PaneText), "stale");
    m_Frame->m_StatusBar->SetPaneText(PaneText);
    m_Frame->Action(IDM_COM_SETTINGS)->trigger();
    EXPECT_EQ(portShown, "COM 5");
    EXPECT_EQ(COM_PORT, 4);
    EXPECT_EQ(COM_STOP, 0);
    EXPECT_EQ(COM_Poll_Mode, 0);
    EXPECT_EQ(Pane(), "Selected Radio: 1 ( IC-7000 HF-UHF , COM5 , 115200 Bd)");
}

TEST_F(ComSettingsTest, IntervalOutsideOneToThousandBecomesTen)
{
    struct Case {
        const char* typed;
        int want;
    } cases[] = {{"0", 10}, {"-5", 10}, {"2000", 10}, {"1000", 1000}, {"1", 1}, {"", 10}, {"abc", 10}, {"09999", 999}};
    for (const Case& c : cases) {
        COM_Poll_Interval = 77;
        QString shown;
        WhenModal([&](QWidget* w) {
            QLineEdit* e = EditOf(w, IDC_COM_POLL_INTERVAL_EDIT);
            shown = e->text();
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(c.typed));  // at most 4 characters go in
            ButtonOf(w, IDOK)->click();
        });
        m_Frame->Action(IDM_COM_SETTINGS)->trigger();
        EXPECT_EQ(shown, "77");
        EXPECT_EQ(COM_Poll_Interval, c.want) << c.typed;
        EXPECT_EQ(COM_Poll_Mode, 1);
    }
    EXPECT_EQ(LastSummaryLine().toStdString(), "COM Polling-Mode: Interval=999 ms");
}

TEST_F(ComSettingsTest, TypedTextThatNamesNoEntryKeepsTheSetting)
{
    WhenModal([&](QWidget* w) {
        ComboOf(w, IDC_COM_BAUD)->setCurrentIndex(2);             // baud: "300" picked,
        ComboOf(w, IDC_COM_BAUD)->lineEdit()->setText("12345");   // then a text of no entry
        ComboOf(w, IDC_COM_DATA)->lineEdit()->setText("7");       // data bits: the entry "7"
        ComboOf(w, IDC_COM_PARITY)->lineEdit()->setText("even");  // parity: "EVEN"
        ComboOf(w, IDC_COM_PORT)->lineEdit()->clear();            // port: nothing
        ButtonOf(w, IDOK)->click();
    });
    m_Frame->Action(IDM_COM_SETTINGS)->trigger();
    EXPECT_EQ(COM_BAUD, 8);
    EXPECT_EQ(COM_DATA, 3);
    EXPECT_EQ(COM_PARI, 1);
    EXPECT_EQ(COM_PORT, 1);
}

TEST_F(ComSettingsTest, RefusedWhileTheRemoteOrScanDialogOrAMemoryRunIsOpen)
{
    for (int* flag : {&RemoteOpen, &ScanDlgOpen, &MemoryRunBusy}) {
        *flag = 1;
        bool opened = false;
        QTimer::singleShot(200, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                static_cast<QDialog*>(w)->reject();
            }
        });
        m_Frame->Action(IDM_COM_SETTINGS)->trigger();
        QTest::qWait(250);
        EXPECT_FALSE(opened);
        *flag = 0;
    }
}

// ---- memory runs -----------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Runs the next modal dialogs in turn, one step each.
void Chain(std::vector<std::function<void(QWidget*)>> steps)
{
    if (steps.empty())
        return;
    auto first = steps.front();
    steps.erase(steps.begin());
    WhenModal([first, steps](QWidget* w) {
        Chain(steps);
        first(w);
    });
}

std::function<void(QWidget*)> PickBank(int index, const char* png = nullptr)
{
    return [index, png](QWidget* w) {
        ButtonOf(w, IDC_MEMBANK_FIRST + index)->click();
        if (png)
            SaveScreenshot(w, png);
        ButtonOf(w, IDOK)->click();
    };
}

std::function<void(QWidget*)> Range(const char* from, const char* to, const char* png = nullptr)
{
    return [from, to, png](QWidget* w) {
        EditOf(w, IDC_MEMCLEAR_FROM)->setText(QString::fromLatin1(from));
        EditOf(w, IDC_MEMCLEAR_TO)->setText(QString::fromLatin1(to));
        if (png)
            SaveScreenshot(w, png);
        ButtonOf(w, IDOK)->click();
    };
}

std::function<void(QWidget*)> PickCommand(int index, const char* png = nullptr)
{
    return [index, png](QWidget* w) {
        ButtonOf(w, IDC_MEMCMD_FIRST + index)->click();
        if (png)
            SaveScreenshot(w, png);
        ButtonOf(w, IDOK)->click();
    };
}

std::function<void(QWidget*)> Cancel()
{
    return [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
}

// The file dialog answers with path (an open dialog titled "File Open").
void AnswerFileDialog(const std::string& path)
{
    SetFileDialogHook([path](bool open, const std::string& title, const std::string&, std::string& chosen) {
        EXPECT_TRUE(open);
        EXPECT_EQ(title, "File Open");
        chosen = path;
        return true;
    });
}

constexpr uint8_t kRadio = 0x70;  // record 0: IC-7000, DSP filters, 5 bytes

class MemoryRunTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        civsim::Radio r;
        r.address = kRadio;
        r.dsp = true;
        m_Bus.AddRadio(r);
        ASSERT_TRUE(m_Bus.Start());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, m_Bus.DevicePath()));
        CmdDel = 5;
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        ShellTest::TearDown();
    }
    // The command bytes (after E0, before FD) the controller sent.
    std::vector<Bytes> Cmds() const
    {
        std::vector<Bytes> out;
        for (const Bytes& f : m_Bus.Frames())
            if (f.size() >= 6 && f[2] == kRadio)
                out.emplace_back(f.begin() + 4, f.end() - 1);
        return out;
    }
    std::string WriteMemFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_Path + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    void Write(const std::string& path, int bank, int command)
    {
        AnswerFileDialog(path);
        Chain({PickBank(bank), PickCommand(command)});
        m_Frame->Action(IDM_MEMORIES_FROM_FILE)->trigger();
    }
    void Clear(int bank, const char* from, const char* to)
    {
        Chain({PickBank(bank), Range(from, to)});
        m_Frame->Action(IDM_MEMORIES_CLEAR)->trigger();
    }
    std::string LastBox() const { return m_Boxes.empty() ? "" : m_Boxes.back(); }
    void RunThirty(bool write, size_t frames, const std::function<void()>& act);

    // A message already up keeps the reply time-outs short (no 1000 ms notice).
    struct QuietMessages {
        CLuMsgWin win {nullptr, "test", "up"};
        QuietMessages() { ActiveMsgWin = &win; }
        ~QuietMessages() { ActiveMsgWin = nullptr; }
    };

    civsim::Bus m_Bus {19200};
};

TEST_F(MemoryRunTest, ClearingSendsMemoryModeBankAndEachChannelOfTheRange)
{
    struct Case {
        const char* from;
        const char* to;
        int first, last;
    } cases[] = {{"1", "99", 1, 99}, {"0", "150", 1, 99}, {"50", "10", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        m_Bus.Update(kRadio, [](civsim::Radio& r) {
            for (int ch = 1; ch <= 99; ++ch)
                r.memories[3 * 1000 + ch].data.assign(43, 0);
        });
        m_Bus.ClearFrames();
        m_Boxes.clear();
        QElapsedTimer clock;
        clock.start();
        Clear(2, c.from, c.to);  // "Bank &3 (C)"
        const qint64 ms = clock.elapsed();
        std::vector<Bytes> want {{0x08}, {0x08, 0xA0, 0x03}};
        for (int ch = c.first; ch <= c.last; ++ch) {
            want.push_back(
                {0x08, static_cast<uint8_t>(ch / 100), static_cast<uint8_t>((ch % 100 / 10) << 4 | ch % 10)});
            want.push_back({0x0B});
        }
        EXPECT_EQ(Cmds(), want);
        const civsim::Radio r = m_Bus.Get(kRadio);
        for (int ch = 1; ch <= 99; ++ch)
            EXPECT_EQ(r.Channel(3, ch) == nullptr, ch >= c.first && ch <= c.last) << ch;
        // The command delay after each of the two replies of every channel.
        EXPECT_GE(ms, 2 * CmdDel * (c.last - c.first + 1));
        EXPECT_EQ(m_Boxes, std::vector<std::string> {"LuICOM by Brenk|Memory operations done|2"});
        EXPECT_FALSE(IcomPort.IsOpen());
        EXPECT_EQ(MemoryRunBusy, 0);
    }
}

// The bytes of a 1A 00 frame after its command: bank, channel, 00, the
// block twice, the name.
Bytes MemoryWrite(int bank, int ch, const Bytes& freq, uint8_t mode, uint8_t filter, uint8_t dup, const char* name9)
{
    Bytes block = freq;
    block.insert(block.end(), {mode, filter, dup, 0x00, 0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23});
    Bytes b {0x1A, 0x00, static_cast<uint8_t>(bank), 0x00, static_cast<uint8_t>(ch), 0x00};
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), name9, name9 + 9);
    return b;
}

TEST_F(MemoryRunTest, WritingAFileWithEitherCommand)
{
    const std::string path = WriteMemFile("STATION.MEM",
                                          "; channels of the club\r\n"
                                          "M_0001= 145.500,000 FM    >SF=.012,5;>DUP=-;>ATT=1;>TXT=REPEATER12;\r\n"
                                          "M_0005=-\r\n"
                                          "M_0002=   7.050,000 LSB   >FI=N;\r\n"
                                          "M_0003=14.35        USB   >PAMP=2;>DUP=+;\r\n");
    const Bytes f145 {0x00, 0x00, 0x50, 0x45, 0x01}, f7 {0x00, 0x00, 0x05, 0x07, 0x00},
        f14 {0x00, 0x00, 0x35, 0x14, 0x00};
    for (int command : {0, 1}) {
        SCOPED_TRACE(command == 0 ? "09" : "1A 00");
        ResetRadioState();
        m_Bus.ClearFrames();
        m_Boxes.clear();
        Write(path, 1, command);  // bank 2
        auto channel = [&](uint8_t ch, const Bytes& freq, Bytes mode, uint8_t step, uint8_t dup, uint8_t att,
                           uint8_t preamp, Bytes store) {
            Bytes setFreq {0x05};
            setFreq.insert(setFreq.end(), freq.begin(), freq.end());
            mode.insert(mode.begin(), 0x06);
            return std::vector<Bytes> {{0x08, 0x00, ch},
                                       {0x07},
                                       {0x07, 0x00},
                                       setFreq,
                                       mode,
                                       {0x10, step},
                                       {0x0F, dup},
                                       {0x11, att},
                                       {0x16, 0x02, preamp},
                                       {0x07, 0xA0},
                                       {0x08, 0x00, ch},
                                       store};
        };
        std::vector<Bytes> want {{0x08, 0xA0, 0x02}};
        auto add = [&](std::vector<Bytes> v) { want.insert(want.end(), v.begin(), v.end()); };
        add(channel(0x01, f145, {0x05, 0x02}, 6, 0x11, 0x12, 0,
                    command == 0 ? Bytes {0x09} : MemoryWrite(2, 0x01, f145, 0x05, 0x02, 0x10, "REPEATER1")));
        // No step tag: the step of the line before; no duplex, attenuator or
        // preamplifier tag: 0.
        add(channel(0x02, f7, {0x00, 0x03}, 6, 0x10, 0x00, 0,
                    command == 0 ? Bytes {0x09} : MemoryWrite(2, 0x02, f7, 0x00, 0x03, 0x00, "         ")));
        // A frequency text in short form is normalised.
        add(channel(0x03, f14, {0x01, 0x03}, 6, 0x12, 0x00, 2,
                    command == 0 ? Bytes {0x09} : MemoryWrite(2, 0x03, f14, 0x01, 0x03, 0x20, "         ")));
        EXPECT_EQ(Cmds(), want);
        EXPECT_EQ(m_Boxes, std::vector<std::string> {"LuICOM by Brenk|Memory operations done|2"});

        const civsim::Radio r = m_Bus.Get(kRadio);
        const civsim::Memory* m1 = r.Channel(2, 1);
        ASSERT_NE(m1, nullptr);
        EXPECT_EQ(m1->freqHz, 145500000u);
        EXPECT_EQ(m1->modeByte, 0x05);
        EXPECT_EQ(m1->dupByte, 0x10);
        EXPECT_EQ(m1->name, command == 0 ? "         " : "REPEATER1");  // 09 sends no name
        ASSERT_NE(r.Channel(2, 3), nullptr);
        EXPECT_EQ(r.Channel(2, 3)->freqHz, 14350000u);
        EXPECT_EQ(r.Channel(2, 5), nullptr);
        // The last line's values stay; the line store is emptied.
        EXPECT_EQ(Dup, 2);
        EXPECT_EQ(Preamp, 2);
        EXPECT_EQ(CurFilter, 1);
        EXPECT_STREQ(StepText, "    .012,500");
        EXPECT_EQ(LineStore.Count(), 0u);
        EXPECT_FALSE(IcomPort.IsOpen());
    }
}

TEST_F(MemoryRunTest, LinesOfAnotherLayoutAreSkippedAndCountedFromALongPath)
{
    std::string dir = m_Path;
    while (dir.size() < 260) {
        dir += "/a-rather-long-folder-name";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    }
    const std::string path = dir + "/club.mem";
    {
        std::ofstream out(path, std::ios::binary);
        out << "M_12\r\n"                               // shorter than 8
               "M_0007 145.000,000 FM\r\n"              // no "=" at 6
               "M_00x7= 145.000,000 FM\r\n"             // channel not four digits
               "M_0300= 145.000,000 FM\r\n"             // above 299
               "M_0008= 145.000,000 FM    >ATT=2;\r\n"  // the radio at 70 has 0 and 1
               "M_0009= 145.000,000 FM    >PAMP=7;\r\n"
               "M_0010= 145.000,000 SKI\r\n"  // no mode byte
               // A number tag that is no whole number, or is cut off.
               "M_0011= 145.000,000 FM    >PAMP=on;\r\n"
               "M_0012= 145.000,000 FM    >PAMP=x;\r\n"
               "M_0013= 145.000,000 FM    >DUP=+;>PAMP=3\r\n"
               "M_0014= 145.000,000 FM    >PAMP=4294967297;\r\n"  // not 1
               "M_0015= 145.000,000 FM    >ATT=one;\r\n"
               "M_0016= 145.000,000 FM    >ATT=4294967296;\r\n"  // not 0
               "M_0017= 145.000,000 FM    >TXT=CLUB;>ATT=1\r\n"
               "M_0299= 145.000,000 FM    >ATT=1;\r\n";
    }
    Write(path, 0, 1);
    std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 1u + 12u);
    EXPECT_EQ(cmds[1], (Bytes {0x08, 0x02, 0x99}));
    EXPECT_EQ(cmds[8], (Bytes {0x11, 0x12}));
    EXPECT_EQ(LastBox(),
              "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n"
              "14 Lines of the Memory-File skipped (wrong format)|3");
    EXPECT_NE(m_Bus.Get(kRadio).Channel(1, 299), nullptr);
    EXPECT_EQ(m_Bus.Get(kRadio).memories.size(), 1u);
    EXPECT_EQ(Att, 1);  // skipped lines leave the values as they were

    // A file without memory lines: only the bank is selected, and the box
    // says there was nothing to write.
    m_Bus.ClearFrames();
    Write(WriteMemFile("empty.mem", "; nothing\r\nm_0001= 145.000,000 FM\r\n"), 0, 0);
    EXPECT_EQ(Cmds(), (std::vector<Bytes> {{0x08, 0xA0, 0x01}}));
    EXPECT_EQ(LastBox(),
              "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n"
              "No Memory-Lines (M_xxxx=...) in the File|3");
}

// The select frame of a channel (08 hh ll).
Bytes Select(int ch)
{
    return {0x08, static_cast<uint8_t>(ch / 100), static_cast<uint8_t>((ch % 100 / 10) << 4 | ch % 10)};
}

// A radio that refuses (FA) or does not answer the selection of a channel
// gets nothing more for that channel: the clear or store would act on the
// channel selected before. The box names those channels.
TEST_F(MemoryRunTest, AChannelWhoseSelectionIsNotConfirmedGetsNothingMore)
{
    QuietMessages quiet;
    const std::string kHead = "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n";
    struct Case {
        const char* name;
        std::function<void(civsim::Radio&)> radio;
        int from, to;
        std::vector<int> cleared;
        std::vector<int> unconfirmed;  // channels of the range whose selection is refused or unanswered: no 0B
        const char* box;
        std::vector<int> silent = {};  // of them, those unanswered: the next frame waits for the probe's answer
    } cases[] = {
        {"channels 51 and 52 beyond the radio's",
         [](civsim::Radio& r) { r.maxChannel = 50; },
         48,
         52,
         {48, 49, 50},
         {51, 52},
         "2 of 5 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 51, 52"},
        // Channel 50 is the one selected before the run, outside the range.
        {"channel 1 refused, channel 2 unanswered",
         [](civsim::Radio& r) {
             r.channel = 50;
             r.refusedChannels = {1};
             r.silentChannels = {2};
         },
         1,
         3,
         {3},
         {1, 2},
         "2 of 3 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 1, 2",
         {2}},
        {"twelve refused: ten named",
         [](civsim::Radio& r) { r.maxChannel = 39; },
         38,
         51,
         {38, 39},
         {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
         "12 of 14 Channels NOT confirmed by the Radio\n"
         "Channels NOT confirmed: 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Bus.Update(kRadio, [&](civsim::Radio& r) {
            r = civsim::Radio {};
            r.address = kRadio;
            r.dsp = true;
            for (int ch = 1; ch <= 99; ++ch)
                r.memories[1000 + ch].data.assign(43, 0);
            c.radio(r);
        });
        m_Bus.ClearFrames();
        m_Boxes.clear();
        Clear(0, std::to_string(c.from).c_str(), std::to_string(c.to).c_str());
        std::vector<Bytes> want {{0x08}, {0x08, 0xA0, 0x01}};
        for (int ch = c.from; ch <= c.to; ++ch) {
            want.push_back(Select(ch));
            if (std::find(c.unconfirmed.begin(), c.unconfirmed.end(), ch) == c.unconfirmed.end())
                want.push_back({0x0B});
            if (std::find(c.silent.begin(), c.silent.end(), ch) != c.silent.end())
                want.push_back({0x03});  // the frequency read that brings the radio back in step
        }
        EXPECT_EQ(Cmds(), want);
        std::vector<int> cleared;
        const civsim::Radio r = m_Bus.Get(kRadio);
        for (int ch = 1; ch <= 99; ++ch)
            if (r.Channel(1, ch) == nullptr)
                cleared.push_back(ch);
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(m_Boxes, std::vector<std::string> {kHead + c.box + "|3"});
    }

    // Writing: channel 5 refused, 150 beyond the radio's 99, 7 unanswered.
    // Only channel 1 is stored, with its own frequency; nothing else holds
    // 446 MHz or 145.5 MHz.
    m_Bus.Update(kRadio, [](civsim::Radio& r) {
        r = civsim::Radio {};
        r.address = kRadio;
        r.dsp = true;
        r.maxChannel = 99;
        r.refusedChannels = {5};
        r.silentChannels = {7};
    });
    m_Bus.ClearFrames();
    m_Boxes.clear();
    Write(WriteMemFile("club.mem",
                       "M_0001= 145.500,000 FM\r\n"
                       "M_0005= 446.000,000 FM\r\n"
                       "M_0150= 446.000,000 FM\r\n"
                       "M_0007= 145.500,000 FM\r\n"),
          0, 0);
    std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 1u + 12u + 3u);
    EXPECT_EQ(cmds[12], (Bytes {0x09}));
    EXPECT_EQ(std::vector<Bytes>(cmds.begin() + 13, cmds.end()),
              (std::vector<Bytes> {Select(5), Select(150), Select(7)}));
    const civsim::Radio r = m_Bus.Get(kRadio);
    ASSERT_EQ(r.memories.size(), 1u);
    ASSERT_NE(r.Channel(1, 1), nullptr);
    EXPECT_EQ(r.Channel(1, 1)->freqHz, 145500000u);
    EXPECT_EQ(LastBox(), kHead + "3 of 4 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 5, 150, 7|3");
}

// Memory mode or bank not confirmed (FA, or no answer): no channel frame
// follows, for the channel frames would act on the bank the radio has, and
// the box says that no channel was touched. The radio keeps the user's
// channels of bank 1, which it had selected.
TEST_F(MemoryRunTest, ABankNotConfirmedEndsTheRunBeforeAnyChannel)
{
    QuietMessages quiet;
    const std::string path = WriteMemFile("bank2.mem",
                                          "M_0005= 145.500,000 FM\r\n"
                                          "M_0150= 446.000,000 FM\r\n"
                                          "M_0007= 145.500,000 FM\r\n");
    const std::string kBox = "LuICOM by Brenk|ERROR\n\nMemory operations NOT done:\n"
                             "Memory-Mode/Bank NOT confirmed by the Radio\nNo Channel touched|3";
    struct Case {
        const char* name;
        bool clear;
        std::function<void(civsim::Radio&)> radio;
        std::vector<Bytes> sent;
    } cases[] = {
        {"clear, bank refused", true, [](civsim::Radio& r) { r.refusedBanks = {2}; }, {{0x08}, {0x08, 0xA0, 0x02}}},
        {"clear, bank unanswered", true, [](civsim::Radio& r) { r.silentBanks = {2}; }, {{0x08}, {0x08, 0xA0, 0x02}}},
        {"clear, radio off: memory mode unanswered", true, [](civsim::Radio& r) { r.on = false; }, {{0x08}}},
        {"write, bank refused", false, [](civsim::Radio& r) { r.refusedBanks = {2}; }, {{0x08, 0xA0, 0x02}}},
        {"write, bank unanswered", false, [](civsim::Radio& r) { r.silentBanks = {2}; }, {{0x08, 0xA0, 0x02}}},
        {"write, radio off", false, [](civsim::Radio& r) { r.on = false; }, {{0x08, 0xA0, 0x02}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Bus.Update(kRadio, [&](civsim::Radio& r) {
            r = civsim::Radio {};
            r.address = kRadio;
            r.dsp = true;
            r.memMode = 1;
            r.channel = 5;
            for (int ch = 1; ch <= 20; ++ch)
                r.memories[1000 + ch].data.assign(43, 0);
            c.radio(r);
        });
        IcomPort.ForgetUnanswered();  // each case on a radio in step
        m_Bus.ClearFrames();
        m_Boxes.clear();
        if (c.clear)
            Clear(1, "1", "20");  // "Bank &2 (B)"
        else
            Write(path, 1, 0);
        m_Bus.WaitIdle(1000);
        EXPECT_EQ(Cmds(), c.sent);
        const civsim::Radio r = m_Bus.Get(kRadio);
        EXPECT_EQ(r.memories.size(), 20u);
        for (int ch = 1; ch <= 20; ++ch)
            EXPECT_NE(r.Channel(1, ch), nullptr) << ch;
        EXPECT_EQ(m_Boxes, std::vector<std::string> {kBox});
        EXPECT_FALSE(IcomPort.IsOpen());
    }
}

// The run's window names the run's first channel (or line) from the start,
// also while the radio's answer on memory mode and bank is waited for.
TEST_F(MemoryRunTest, TheRunsWindowNamesItsFirstChannelWhileTheBankIsAwaited)
{
    const std::string path = WriteMemFile("first.mem",
                                          "M_0007= 145.500,000 FM\r\n"
                                          "M_0005=-\r\n");
    const struct {
        const char* name;
        bool clear;
        const char* text;
    } cases[] = {
        {"clear", true, "Clearing Channel 3 of Bank 2\n1 of 18 Channels"},
        {"write", false, "Writing Channel 7 of Bank 2\nLine 1 of 2 of the Memory-File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Bus.Update(kRadio, [](civsim::Radio& r) { r.silentBanks = {2}; });
        IcomPort.ForgetUnanswered();
        m_Bus.ClearFrames();
        // What the window shows whenever events come in before a channel's
        // frame, the first time it is seen and each text after it.
        std::vector<std::string> shown;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!TheMemoryRunWin)
                return;
            const std::string text = TheMemoryRunWin->Progress().toStdString();
            if (shown.empty() || shown.back() != text)
                shown.push_back(text);
        });
        watch.start();
        if (c.clear)
            Clear(1, "3", "20");
        else
            Write(path, 1, 0);
        watch.stop();
        EXPECT_EQ(Cmds().size(), c.clear ? 2u : 1u);  // no channel frame: the bank was not confirmed
        EXPECT_EQ(shown, std::vector<std::string> {c.text});
    }
}

// An answer that comes after its frame's reply limit is never taken for the
// next frame's: here the store of channel 5 is answered 300 ms late, just
// before the radio refuses channel 150. Nothing of channel 150's line goes
// out, so the radio's channel 5 keeps what channel 5's own line stored.
TEST_F(MemoryRunTest, ALateAnswerIsNotTakenForTheNextFramesAnswer)
{
    QuietMessages quiet;  // no 1000 ms notice between the frames
    const std::string path = WriteMemFile("late.mem",
                                          "M_0005= 145.500,000 FM\r\n"
                                          "M_0150= 446.000,000 FM\r\n");
    m_Bus.Update(kRadio, [](civsim::Radio& r) {
        r.refusedChannels = {150};
        r.lateAnswers[1 + 12] = 300;  // the bank, then the 12th frame of channel 5: its store
    });
    Write(path, 0, 0);
    std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 1u + 12u + 2u);
    EXPECT_EQ(cmds[12], (Bytes {0x09}));
    EXPECT_EQ(cmds[13], (Bytes {0x03}));  // the late answer is read off up to this read's
    EXPECT_EQ(cmds.back(), Select(150));
    m_Bus.WaitIdle(1000);
    const civsim::Radio r = m_Bus.Get(kRadio);
    ASSERT_EQ(r.memories.size(), 1u);
    ASSERT_NE(r.Channel(1, 5), nullptr);
    EXPECT_EQ(r.Channel(1, 5)->freqHz, 145500000u);
    EXPECT_EQ(r.freqHz, 145500000u);  // the VFO was never tuned to 446 MHz
    // The late store counts as not confirmed, as a time-out does.
    EXPECT_EQ(LastBox(),
              "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n"
              "2 of 2 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 5, 150|3");
}

// However late an answer comes, it is never taken for a later frame's: the
// radio answers in order, so after a frame without an answer the run reads
// everything off up to the answer of a read (03) sent after it. Here one
// answer comes 1.6 s late, just before a channel the radio refuses.
TEST_F(MemoryRunTest, AnAnswerHeldBackLongIsNeverTakenForALaterFrames)
{
    // With the 1 s notice after the time-out, as a user sees it.
    const std::string kHead = "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n";
    const std::string path = WriteMemFile("late.mem",
                                          "M_0005= 145.500,000 FM\r\n"
                                          "M_0150= 446.000,000 FM\r\n");
    const Bytes f446 {0x05, 0x00, 0x00, 0x00, 0x46, 0x04};
    for (int command : {0, 1}) {
        SCOPED_TRACE(command == 0 ? "write with 09" : "write with 1A 00");
        m_Bus.Update(kRadio, [](civsim::Radio& r) {
            r = civsim::Radio {};
            r.address = kRadio;
            r.dsp = true;
            r.refusedChannels = {150};
            r.lateAnswers[r.framesHeard + 1 + 12] = 1600;  // the bank, then channel 5's store
        });
        m_Bus.ClearFrames();
        m_Boxes.clear();
        Write(path, 0, command);
        m_Bus.WaitIdle(3000);
        const civsim::Radio r = m_Bus.Get(kRadio);
        EXPECT_EQ(r.memories.size(), 1u);
        ASSERT_NE(r.Channel(1, 5), nullptr);
        EXPECT_EQ(r.Channel(1, 5)->freqHz, 145500000u);
        const std::vector<Bytes> cmds = Cmds();
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), f446), 0);
        EXPECT_EQ(LastBox(), kHead + "2 of 2 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 5, 150|3");
        // The late answer is read off up to the answer of a read sent
        // after it; channel 150 is refused, and nothing of its line goes out.
        ASSERT_EQ(cmds.size(), 1u + 12u + 2u);
        EXPECT_EQ(cmds[13], (Bytes {0x03}));
        EXPECT_EQ(cmds[14], Select(150));
    }

    // Clearing channels 1..5, the radio refuses 3 and 4 and answers the
    // selection of 2 after 1.6 s: nothing is cleared but 1 and 5.
    m_Bus.Update(kRadio, [](civsim::Radio& r) {
        r = civsim::Radio {};
        r.address = kRadio;
        r.dsp = true;
        for (int ch = 1; ch <= 5; ++ch)
            r.memories[1000 + ch].data.assign(43, 0);
        r.refusedChannels = {3, 4};
        r.lateAnswers[r.framesHeard + 5] = 1600;  // 08, the bank, 1's two frames, then 2's select
    });
    m_Bus.ClearFrames();
    m_Boxes.clear();
    Clear(0, "1", "5");
    m_Bus.WaitIdle(3000);
    const civsim::Radio r = m_Bus.Get(kRadio);
    for (int ch = 1; ch <= 5; ++ch)
        EXPECT_EQ(r.Channel(1, ch) != nullptr, ch >= 2 && ch <= 4) << ch;
    EXPECT_EQ(LastBox(), kHead + "3 of 5 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 2, 3, 4|3");
    EXPECT_EQ(Cmds(),
              (std::vector<Bytes> {{0x08},
                                   {0x08, 0xA0, 0x01},
                                   Select(1),
                                   {0x0B},
                                   Select(2),
                                   {0x03},
                                   Select(3),
                                   Select(4),
                                   Select(5),
                                   {0x0B}}));
}

// A frequency the radio refuses (outside its range) is not stored with 09:
// the VFO still holds the line before's frequency, and the channel keeps what
// it held. With 1A 00 the radio refuses the store itself. A radio that lacks
// a function (no attenuator, no preamplifier: FA) gets its channels all the
// same.
TEST_F(MemoryRunTest, AChannelWhoseFrequencyIsRefusedKeepsWhatItHeld)
{
    QuietMessages quiet;
    const std::string path = WriteMemFile("bands.mem",
                                          "M_0003= 145.500,000 FM\r\n"
                                          "M_0004=1296.000,000 FM\r\n"
                                          "M_0005= 433.500,000 FM\r\n");
    struct Case {
        const char* name;
        int command;
        std::set<int> lacks;  // command bytes the radio answers with FA
        uint64_t channel4;    // what channel 4 holds afterwards
        const char* box;
    } cases[] = {
        {"09", 0, {}, 7100000, "1 of 3 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 4"},
        {"1A 00", 1, {}, 7100000, "1 of 3 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 4"},
        {"09, no attenuator or preamplifier",
         0,
         {0x11, 0x16},
         7100000,
         "3 of 3 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 3, 4, 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Bus.Update(kRadio, [&c](civsim::Radio& r) {
            r = civsim::Radio {};
            r.address = kRadio;
            r.dsp = true;
            r.refusedFreqs = {{1240000000, 1300000000}};
            r.unknownCommands = c.lacks;
            civsim::Memory m;
            m.data.assign(43, 0);
            m.freqHz = 7100000;
            m.modeByte = 0x00;  // LSB
            r.memories[1004] = m;
        });
        m_Bus.ClearFrames();
        m_Boxes.clear();
        Write(path, 0, c.command);
        const civsim::Radio r = m_Bus.Get(kRadio);
        ASSERT_NE(r.Channel(1, 4), nullptr);
        EXPECT_EQ(r.Channel(1, 4)->freqHz, c.channel4);
        EXPECT_EQ(r.Channel(1, 4)->modeByte, 0x00);
        ASSERT_NE(r.Channel(1, 3), nullptr);
        EXPECT_EQ(r.Channel(1, 3)->freqHz, 145500000u);
        ASSERT_NE(r.Channel(1, 5), nullptr);
        EXPECT_EQ(r.Channel(1, 5)->freqHz, 433500000u);
        EXPECT_EQ(LastBox(),
                  "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n" + std::string(c.box) + "|3");
    }
}

// A line whose frequency or mode is no value programs nothing: the channel
// keeps what it held and the end box counts the line as skipped. A blank
// mode column is AM, a mode name in small letters is that mode, and a
// frequency the radio refuses (out of its range) is the radio's to refuse.
TEST_F(MemoryRunTest, ALineWhoseFrequencyOrModeIsNoValueProgramsNothing)
{
    QuietMessages quiet;
    struct Line {
        const char* text;
        int channel;
        uint64_t freqHz;  // what the channel holds afterwards
        int modeByte;
    };
    constexpr uint64_t kHeld = 7100000;  // channels 3, 4, 5 and 8 hold 7.100 LSB at first
    const Line lines[] = {
        {"M_0003=  145.500,000 FM    >TXT=SHIFTED;", 3, kHeld, 0x00},  // one column off: " FM"
        {"M_0004= 145.600,000 XYZ   >TXT=NOMODE;", 4, kHeld, 0x00},    // no mode name
        {"M_0005=  14.07x,000 USB   >TXT=NOFREQ;", 5, kHeld, 0x00},    // no frequency
        {"M_0006= 145.700,000 FM    >TXT=GOOD;", 6, 145700000, 0x05},
        {"M_0007= 145.800,000", 7, 145800000, 0x02},  // no mode: AM
        {"M_0008=1296.000,000 FM", 8, kHeld, 0x00},   // refused by the radio
        {"M_0009=   7.050,000 lsb", 9, 7050000, 0x00},
    };
    std::string file;
    for (const Line& l : lines)
        file += std::string(l.text) + "\r\n";
    const std::string path = WriteMemFile("lines.mem", file);
    for (int command : {0, 1}) {
        SCOPED_TRACE(command == 0 ? "09" : "1A 00");
        m_Bus.Update(kRadio, [](civsim::Radio& r) {
            r = civsim::Radio {};
            r.address = kRadio;
            r.dsp = true;
            r.refusedFreqs = {{1240000000, 1300000000}};
            for (int ch : {3, 4, 5, 8}) {
                civsim::Memory m;
                m.data.assign(43, 0);
                m.freqHz = 7100000;
                m.modeByte = 0x00;
                r.memories[1000 + ch] = m;
            }
        });
        m_Bus.ClearFrames();
        m_Boxes.clear();
        Write(path, 0, command);
        const civsim::Radio r = m_Bus.Get(kRadio);
        for (const Line& l : lines) {
            SCOPED_TRACE(l.text);
            const civsim::Memory* m = r.Channel(1, l.channel);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->freqHz, l.freqHz);
            EXPECT_EQ(m->modeByte, l.modeByte);
        }
        // Nothing at all went to the radio for the three lines.
        for (const Bytes& cmd : Cmds()) {
            EXPECT_NE(cmd, (Bytes {0x08, 0x00, 0x03}));
            EXPECT_NE(cmd, (Bytes {0x08, 0x00, 0x04}));
            EXPECT_NE(cmd, (Bytes {0x08, 0x00, 0x05}));
        }
        EXPECT_EQ(LastBox(),
                  "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n"
                  "1 of 4 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 8\n"
                  "3 Lines of the Memory-File skipped (wrong format)|3");
    }
}

// A radio that answers no more, not even the read that would bring it back
// in step, counts as gone: the run sends nothing more and says how far it
// came.
TEST_F(MemoryRunTest, ARadioThatAnswersNoMoreEndsTheRun)
{
    QuietMessages quiet;
    const std::string path = WriteMemFile("gone.mem",
                                          "M_0001= 145.500,000 FM\r\n"
                                          "M_0002= 145.525,000 FM\r\n"
                                          "M_0003= 145.550,000 FM\r\n"
                                          "M_0004= 145.575,000 FM\r\n");
    m_Bus.Update(kRadio, [](civsim::Radio& r) {
        // The bank and channel 1 are answered, then nothing: channel 2's
        // selection and the read after it.
        r.droppedAnswers = {r.framesHeard + 14, r.framesHeard + 15};
    });
    QElapsedTimer t;
    t.start();
    Write(path, 0, 0);
    EXPECT_GE(t.elapsed(), 3000);  // the read was waited for
    const std::vector<Bytes> cmds = Cmds();
    ASSERT_EQ(cmds.size(), 1u + 12u + 2u);
    EXPECT_EQ(cmds[13], Select(2));
    EXPECT_EQ(cmds[14], (Bytes {0x03}));
    EXPECT_EQ(LastBox(),
              "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n"
              "2 of 3 Channels NOT confirmed by the Radio\nChannels NOT confirmed: 2, 3\n"
              "Radio NOT answering any more: 1 Channels done (Line 3 of 4 of the Memory-File)|3");
    EXPECT_FALSE(IcomPort.IsOpen());
    IcomPort.ForgetUnanswered();
}

// During a run its settings stay as they were at its start, and nothing
// holds it up: ICOM Options (Ctrl+I) and About open nothing.
TEST_F(MemoryRunTest, OptionsAndAboutAreRefusedDuringARun)
{
    m_Bus.SetReplyDelay(kRadio, 20);
    bool tried = false, opened = false;
    QTimer::singleShot(300, m_Frame, [&] {
        ASSERT_TRUE(TheMemoryRunWin);  // the run's frames are going
        tried = true;
        QTimer::singleShot(100, m_Frame, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                static_cast<QDialog*>(w)->reject();
            }
        });
        // What Ctrl+I in the main window does (the run's window has the focus).
        m_Frame->Action(IDM_ICOM_OPTIONS)->trigger();
        m_Frame->Action(IDM_ABOUT)->trigger();
    });
    Clear(0, "1", "20");
    EXPECT_TRUE(tried);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CmdDel, 5);
    EXPECT_EQ(m_Boxes, std::vector<std::string> {"LuICOM by Brenk|Memory operations done|2"});
    EXPECT_EQ(Cmds().size(), 2u + 2u * 20u);

    // Outside a run both open as before.
    QTimer::singleShot(100, m_Frame, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            static_cast<QDialog*>(w)->reject();
        }
    });
    m_Frame->Action(IDM_ICOM_OPTIONS)->trigger();
    EXPECT_TRUE(opened);
    m_Frame->Action(IDM_ABOUT)->trigger();
    EXPECT_EQ(m_Boxes.size(), 2u);
}

TEST_F(MemoryRunTest, GuardsEndTheRunBeforeThePortIsOpened)
{
    const std::string path = WriteMemFile("one.mem", "M_0001= 145.000,000 FM\r\n");
    AnswerFileDialog(path);
    struct Case {
        const char* name;
        std::function<void()> setup;
        int command;  // IDM_MEMORIES_CLEAR or IDM_MEMORIES_FROM_FILE
        std::vector<std::function<void(QWidget*)>> dialogs;
        const char* box;  // "" none
    } cases[] = {
        {"no radio selected", [] { RadioSelection = -1; }, IDM_MEMORIES_CLEAR, {}, "Configure/Select a Radio|3"},
        {"no radio selected (write)",
         [] { RadioSelection = -1; },
         IDM_MEMORIES_FROM_FILE,
         {},
         "Configure/Select a Radio|3"},
        {"4-byte radio refused",
         [] { RadioTable[0].IB_Data = 4; },
         IDM_MEMORIES_FROM_FILE,
         {},
         "ERROR\n\nFeature ONLY for Radios with Datalength=5|3"},
        {"port missing",
         [this] { civsim::WriteComPortsIni(m_Path, 2, m_Path + "/none"); },
         IDM_MEMORIES_CLEAR,
         {},
         "Selected COM-Port is NOT available|3"},
        {"bank cancelled", [] {}, IDM_MEMORIES_CLEAR, {Cancel()}, ""},
        {"range cancelled", [] {}, IDM_MEMORIES_CLEAR, {PickBank(0), Cancel()}, ""},
        {"file cancelled",
         [] { SetFileDialogHook([](bool, const std::string&, const std::string&, std::string&) { return false; }); },
         IDM_MEMORIES_FROM_FILE,
         {},
         ""},
        {"command cancelled", [] {}, IDM_MEMORIES_FROM_FILE, {PickBank(0), Cancel()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRadioTable();
        RadioSelection = 0;
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, m_Bus.DevicePath()));
        AnswerFileDialog(path);
        c.setup();
        m_Boxes.clear();
        m_Bus.ClearFrames();
        Chain(c.dialogs);
        m_Frame->Action(c.command)->trigger();
        // The port box's reason line (the frame's tests read it) aside.
        std::string box = LastBox();
        const size_t why = box.find("\n\nCOM2 (" + m_Path + "/none): No such file");
        if (why != std::string::npos)
            box.erase(why, box.rfind('|') - why);
        EXPECT_EQ(box, c.box[0] ? std::string("LuICOM by Brenk|") + c.box : "");
        EXPECT_TRUE(Cmds().empty());
        EXPECT_FALSE(IcomPort.IsOpen());
    }
    // The clearing has no data-length limit.
    RadioTable[0].IB_Data = 4;
    m_Boxes.clear();
    Clear(0, "7", "7");
    EXPECT_EQ(LastBox(), "LuICOM by Brenk|Memory operations done|2");
}

TEST_F(MemoryRunTest, TheRunOwnsThePortUntilItEnds)
{
    CmdDel = 40;
    bool dialogSeen = false;
    bool remoteOpened = false, stillShown = false;
    size_t framesDuring = 0;
    // Any dialog a refused command would open is noted and closed.
    QTimer guard;
    guard.setInterval(5);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            d->reject();
        }
    });
    QTimer::singleShot(300, [&] {
        // Inside the run's command delays: every port command is refused.
        EXPECT_EQ(MemoryRunBusy, 1);
        guard.start();
        // Remote, scan, COM settings, the two runs, the radio selection
        // (CTRL+1..4) and configuration (ALT+1..4), COM: Check Ports (F8).
        for (int id : {IDM_REMOTE, IDM_SCAN, IDM_COM_SETTINGS, IDM_MEMORIES_CLEAR, IDM_MEMORIES_FROM_FILE,
                       IDM_SELECT_RADIO1, IDM_SELECT_RADIO2, IDM_SELECT_RADIO3, IDM_SELECT_RADIO4, IDM_CONFIG_RADIO1,
                       IDM_CONFIG_RADIO2, IDM_CONFIG_RADIO3, IDM_CONFIG_RADIO4, IDM_COM_CHECK_PORTS})
            m_Frame->Action(id)->trigger();
        QTest::qWait(30);
        guard.stop();
        remoteOpened = RemoteOpen != 0 || TheRemoteDlg != nullptr;
        m_Frame->close();
        stillShown = m_Frame && m_Frame->isVisible();
        framesDuring = Cmds().size();
    });
    Clear(0, "1", "8");
    EXPECT_FALSE(remoteOpened);
    EXPECT_TRUE(stillShown);
    EXPECT_GT(framesDuring, 2u);
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(Cmds().size(), 2u + 16u);  // no frame but the run's
    EXPECT_EQ(RadioSelection, 0);
    EXPECT_EQ(m_Boxes, std::vector<std::string> {"LuICOM by Brenk|Memory operations done|2"});
    // The close asked for during the run happens now.
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_Frame);
}

// Thirty lines of channels 1..30.
std::string ThirtyChannels()
{
    std::string text;
    for (int ch = 1; ch <= 30; ++ch) {
        char line[64];
        std::snprintf(line, sizeof line, "M_%04d= 145.%03d,000 FM\r\n", ch, 200 + ch);
        text += line;
    }
    return text;
}

// Starts a run of channels 1..30 (clearing, or writing with 09) and calls
// act once the bus has seen `frames` command frames (checked from a timer,
// so only while the run lets events in).
void MemoryRunTest::RunThirty(bool write, size_t frames, const std::function<void()>& act)
{
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Cmds().size() >= frames && TheMemoryRunWin) {
            watch.stop();
            act();
        }
    });
    watch.start();
    if (write)
        Write(WriteMemFile("thirty.mem", ThirtyChannels()), 0, 0);
    else
        Clear(0, "1", "30");
}

// Stop in the run's window (the button, Esc, the close box) ends the run
// after the channel in progress; the box counts what was done.
TEST_F(MemoryRunTest, StopEndsTheRunAfterTheChannelInProgress)
{
    struct Case {
        const char* name;
        bool write;
        std::function<void(MemoryRunWin*)> stop;
    } cases[] = {
        {"clear, Stop", false, [](MemoryRunWin* w) { w->StopButton()->click(); }},
        {"clear, close box", false, [](MemoryRunWin* w) { w->close(); }},
        {"write, Esc", true, [](MemoryRunWin* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Bus.ClearFrames();
        m_Boxes.clear();
        QPointer<MemoryRunWin> win;
        QString shown;
        bool visible = false;
        const size_t perChannel = c.write ? 12 : 2;
        RunThirty(c.write, 2 + 2 * perChannel, [&] {
            win = TheMemoryRunWin;
            visible = win->isVisible();
            shown = win->Progress();
            if (c.write)
                SaveScreenshot(win, "memory_run_window");
            c.stop(win);
        });
        const std::vector<Bytes> cmds = Cmds();
        const size_t head = c.write ? 1 : 2;  // the bank (and memory mode)
        ASSERT_GT(cmds.size(), head);
        // Whole channels only, the last one finished with its store or clear.
        const size_t done = (cmds.size() - head) / perChannel;
        EXPECT_EQ((cmds.size() - head) % perChannel, 0u);
        EXPECT_GE(done, 2u);
        EXPECT_LT(done, 30u);
        EXPECT_EQ(cmds.back(), (Bytes {static_cast<uint8_t>(c.write ? 0x09 : 0x0B)}));
        EXPECT_TRUE(visible);
        char progress[96], box[160];
        if (c.write) {
            // The write lets events in between its channels: the window
            // already names the next one, which is not begun.
            std::snprintf(progress, sizeof progress, "Writing Channel %zu of Bank 1\nLine %zu of 30 of the Memory-File",
                          done + 1, done + 1);
            EXPECT_EQ(shown.toStdString(), progress);
            std::snprintf(box, sizeof box, "%zu Channels done (Line %zu of 30 of the Memory-File)", done, done);
        } else {
            // Inside the command delays of the channel in progress, which is
            // finished; or, on a slow machine, between two channels.
            std::string inside, between;
            std::snprintf(progress, sizeof progress, "Clearing Channel %zu of Bank 1\n%zu of 30 Channels", done, done);
            inside = progress;
            std::snprintf(progress, sizeof progress, "Clearing Channel %zu of Bank 1\n%zu of 30 Channels", done + 1,
                          done + 1);
            between = progress;
            EXPECT_TRUE(shown.toStdString() == inside || shown.toStdString() == between) << shown.toStdString();
            std::snprintf(box, sizeof box, "%zu of 30 Channels done", done);
        }
        EXPECT_EQ(m_Boxes,
                  std::vector<std::string> {std::string("LuICOM by Brenk|Memory operations stopped\n\n") + box + "|2"});
        EXPECT_EQ(TheMemoryRunWin, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(win.isNull());
        EXPECT_FALSE(IcomPort.IsOpen());
        EXPECT_EQ(MemoryRunBusy, 0);
    }
}

// The port goes away during a run (the adapter unplugged): the run ends at
// once, and its box says so and how far it came.
TEST_F(MemoryRunTest, ARunWhosePortGoesAwayEndsAtOnce)
{
    QuietMessages quiet;
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "clear");
        auto bus = std::make_unique<civsim::Bus>(19200);
        civsim::Radio radio;
        radio.address = kRadio;
        radio.dsp = true;
        bus->AddRadio(radio);
        ASSERT_TRUE(bus->Start());
        ASSERT_TRUE(civsim::WriteComPortsIni(m_Path, 2, bus->DevicePath()));
        m_Boxes.clear();
        size_t seen = 0;
        testing::internal::CaptureStderr();  // the port's note of its going
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const size_t n = bus->Frames().size();
            if (n >= (write ? 1 + 3 * 12 : 2 + 3 * 2)) {
                watch.stop();
                seen = n;
                bus->Stop();
            }
        });
        watch.start();
        if (write)
            Write(WriteMemFile("thirty.mem", ThirtyChannels()), 0, 0);
        else
            Clear(0, "1", "30");
        testing::internal::GetCapturedStderr();
        ASSERT_GT(seen, 0u);
        EXPECT_FALSE(IcomPort.IsOpen());
        EXPECT_EQ(TheMemoryRunWin, nullptr);
        ASSERT_FALSE(m_Boxes.empty());
        // The port's own box (or two: the write, then the read that finds
        // it gone), then the run's, not one box per channel.
        EXPECT_LE(m_Boxes.size(), 3u);
        EXPECT_EQ(m_Boxes.front().rfind("COM-ERROR|", 0), 0u) << m_Boxes.front();
        const std::string box = LastBox();
        const std::string head = "LuICOM by Brenk|ERROR\n\nMemory operations NOT done completely:\n";
        ASSERT_EQ(box.rfind(head, 0), 0u) << box;
        const size_t lost = box.find("COM-Port lost: ");
        ASSERT_NE(lost, std::string::npos) << box;
        int done = -1, line = -1;
        if (write) {
            ASSERT_EQ(
                std::sscanf(box.c_str() + lost, "COM-Port lost: %d Channels done (Line %d of 30 of", &done, &line), 2)
                << box;
        } else {
            ASSERT_EQ(std::sscanf(box.c_str() + lost, "COM-Port lost: %d of 30 Channels done", &done), 1) << box;
        }
        EXPECT_GE(done, 3);
        EXPECT_LT(done, 30);
        // Nothing went on after the loss: at most the channel in progress
        // is left unconfirmed.
        if (box.find("Channels NOT confirmed by the Radio") != std::string::npos) {
            char worked[160];
            std::snprintf(worked, sizeof worked,
                          "1 of %d Channels NOT confirmed by the Radio\nChannels NOT confirmed: %d\n", done + 1,
                          done + 1);
            EXPECT_EQ(box.substr(head.size(), lost - head.size()), worked);
            EXPECT_EQ(line, write ? done + 1 : -1);
        } else {
            EXPECT_EQ(lost, head.size()) << box;
            EXPECT_EQ(line, write ? done : -1);
        }
        EXPECT_EQ(MemoryRunBusy, 0);
    }
}

TEST_F(MemoryRunTest, DialogsOfTheRuns)
{
    const std::string path = WriteMemFile("one.mem", "M_0001= 145.000,000 FM\r\n");
    AnswerFileDialog(path);
    Chain({PickBank(2, "memory_bank_dialog"), Range("3", "4", "memory_clear_dialog")});
    m_Frame->Action(IDM_MEMORIES_CLEAR)->trigger();
    Chain({PickBank(0), PickCommand(1, "memory_command_dialog")});
    m_Frame->Action(IDM_MEMORIES_FROM_FILE)->trigger();
    EXPECT_EQ(m_Boxes.size(), 2u);
}

}  // namespace
