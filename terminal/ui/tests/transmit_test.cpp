// Sending from the transmit view over the pseudo-terminal, its rows and caret.
#include <QLineEdit>
#include <QScrollBar>

#include "term_fixture.h"
#include "terminal/ui/dialogs.h"
#include "terminal/ui/input_dlg_ids.h"

namespace {

// History entries are numbered from 1 to Count() inclusive; this copies them in index order.
std::vector<std::string> History()
{
    std::vector<std::string> v;
    for (uint32_t i = 1; i <= TxHistory.Count(); ++i)
        v.emplace_back(TxHistory.At(i));
    return v;
}

// Sends the press and release directly so the test controls the auto-repeat flag and the event
// text. The view uses these to tell held keys and the keypad Enter apart.
void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text, bool repeat)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text, repeat);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text, repeat);
    QApplication::sendEvent(w, &up);
}

// One line-end setting and the bytes it appends: 0 adds none, 1 adds CR, 2 adds LF and 3 adds CR
// LF.
struct EolCase {
    int eol;
    std::string end;
};
class TypedLineTest : public TermTest, public ::testing::WithParamInterface<EolCase> { };

}  // namespace

TEST_P(TypedLineTest, EnterSendsTheLineWithTheChosenLineEnd)
{
    const EolCase& c = GetParam();
    Start("COM_TX_EOL=" + std::to_string(c.eol) + "\r\n");
    F9();
    QTest::keyClicks(TheTxView, "AT");
    EXPECT_STREQ(InputLine, "AT");
    QTest::keyClick(TheTxView, Qt::Key_Return);
    const std::string expect = "AT" + c.end;
    EXPECT_EQ(pty.Read(expect.size()), expect);
    // TxCount includes the line end, so for setting 3 the two letters plus CR LF count 4.
    EXPECT_EQ(TxCount, static_cast<int>(expect.size()));
    EXPECT_EQ(History(), std::vector<std::string> {"AT"});
    EXPECT_STREQ(InputLine, "");

    // The keypad's Enter and a held Enter key send nothing.
    QTest::keyClicks(TheTxView, "B");
    // Neither the keypad Enter nor an auto-repeated Return may send the line. An empty read shows
    // no byte arrived, and the input line and history stay unchanged.
    Press(TheTxView, Qt::Key_Enter, Qt::KeypadModifier, "\r", false);
    Press(TheTxView, Qt::Key_Return, Qt::NoModifier, "\r", true);
    EXPECT_EQ(pty.Read(1, 300), "");
    EXPECT_STREQ(InputLine, "B");
    EXPECT_EQ(TxHistory.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, TypedLineTest,
                         ::testing::Values(EolCase {0, ""}, EolCase {1, "\r"}, EolCase {2, "\n"}, EolCase {3, "\r\n"}),
                         [](const auto& info) { return "eol" + std::to_string(info.param.eol); });

TEST_F(TermTest, LineModeEditingKeepsTheCaretOnTheLine)
{
    Start();
    F9();
    QTest::keyClicks(TheTxView, "abd");
    // Left puts the caret between b and d. The c is inserted there, and the caret ends at column
    // 3.
    QTest::keyClick(TheTxView, Qt::Key_Left);
    QTest::keyClicks(TheTxView, "c");
    EXPECT_STREQ(InputLine, "abcd");
    EXPECT_EQ(TheTxView->m_caretCol, 3);
    // Backspace removes the character before the caret, the c, and moves the caret back to 2.
    QTest::keyClick(TheTxView, Qt::Key_Backspace);
    EXPECT_STREQ(InputLine, "abd");
    EXPECT_EQ(TheTxView->m_caretCol, 2);
    // A held Backspace deletes nothing more; Delete takes the character at the caret.
    Press(TheTxView, Qt::Key_Backspace, Qt::NoModifier, "\b", true);
    EXPECT_STREQ(InputLine, "abd");
    // Delete removes the character under the caret at column 2, the d, and leaves the caret where
    // it was.
    QTest::keyClick(TheTxView, Qt::Key_Delete);
    EXPECT_STREQ(InputLine, "ab");
    QTest::keyClick(TheTxView, Qt::Key_End);
    // After End the caret is at column 2. Its rectangle is placed at InputX plus 2 character
    // widths, on the input row at InputY.
    const QRect caret = TheTxView->CaretRect();
    EXPECT_EQ(caret.x(), InputX + TheTxView->m_caretCol * TxCharWidth);
    EXPECT_EQ(caret.y(), InputY);

    // The line holds at most 199 characters.
    QTest::keyClicks(TheTxView, QString(250, QLatin1Char('z')));
    EXPECT_EQ(std::strlen(InputLine), 199u);
}

TEST_F(TermTest, KeyModeSendsEveryKeyAndCtrlCSendsEtx)
{
    Start();
    TxKeyMode = TX_KEY_MODE;
    F9();
    QTest::keyClick(TheTxView, Qt::Key_Return);
    QTest::keyClick(TheTxView, Qt::Key_Backspace);
    QTest::keyClick(TheTxView, Qt::Key_Tab);
    QTest::keyClick(TheTxView, Qt::Key_C, Qt::ControlModifier);
    // Delete is an edit key and sends nothing in key mode. The five bytes read are therefore
    // Return, Backspace, Tab, Ctrl+C and q.
    Press(TheTxView, Qt::Key_Delete, Qt::NoModifier, "\x7f", false);  // an edit key: nothing
    QTest::keyClick(TheTxView, Qt::Key_Q);
    EXPECT_EQ(pty.Read(5), std::string("\r\b\t\x03q"));
    EXPECT_EQ(TxCount, 5);
    // In key mode each sent key becomes its own history entry, except Ctrl+C, which adds none.
    EXPECT_EQ(History(), (std::vector<std::string> {"\r", "\b", "\t", "q"}));
    EXPECT_STREQ(InputLine, "");
    EXPECT_TRUE(TheTxView->hasFocus());

    // Ctrl+C goes out in line mode too, without a history entry.
    TxKeyMode = TX_LINE_MODE;
    QTest::keyClick(TheTxView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pty.Read(1), "\x03");
    EXPECT_EQ(TxHistory.Count(), 4u);
}

TEST_F(TermTest, SendingOnAClosedPortSaysComClosed)
{
    Start();
    QTest::keyClicks(TheTxView, "X");
    // With the port closed, Enter still stores the line in the history, but nothing is sent and
    // TxCount stays 0.
    QTest::keyClick(TheTxView, Qt::Key_Return);
    EXPECT_TRUE(boxes.Saw("COM closed"));
    EXPECT_EQ(History(), std::vector<std::string> {"X"});
    EXPECT_EQ(TxCount, 0);

    // ASCII-Character -> TX asks first, then refuses; nothing is sent.
    boxes.boxes.clear();
    bool asked = false;
    OnNextDialog([&](QDialog* dlg) {
        asked = true;
        dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->setText("65");
        dlg->accept();
    });
    Shortcut(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(boxes.Saw("COM closed"));
    EXPECT_EQ(TxCount, 0);
}

TEST_F(TermTest, AsciiNumberGoesOutAsOneByte)
{
    Start();
    F9();
    // A number above 255 goes out reduced to one byte: 300 minus 256 is 44, the comma.
    for (const auto& [typed, byte] : {std::pair<const char*, char> {"65", 'A'}, {"300", ','}}) {
        // The binding is copied into t for the lambda, since structured bindings cannot be
        // captured directly in C++17.
        OnNextDialog([&, t = typed](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), "LuTerm");
            auto* edit = dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input));
            // The field takes at most three digits, enough for any byte value.
            EXPECT_EQ(edit->maxLength(), 3);
            SaveShot(dlg, "luterm_dialog_input_ascii");
            edit->setText(t);
            dlg->accept();
        });
        Shortcut(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(pty.Read(1), std::string(1, byte));
    }
    EXPECT_EQ(TxCount, 2);
}

TEST_F(TermTest, DoubleClickTakesAHistoryLineBackIntoTheInputLine)
{
    Start();
    F9();
    QTest::keyClicks(TheTxView, "first");
    QTest::keyClick(TheTxView, Qt::Key_Return);
    QTest::keyClicks(TheTxView, "second");
    QTest::keyClick(TheTxView, Qt::Key_Return);
    // Drains both lines: 5 plus 6 letters and one line-end byte each give 13.
    pty.Read(13, 1000);
    // Home scrolls the history back so the first entry is the top row shown.
    QTest::keyClick(TheTxView, Qt::Key_Home);
    Settle(50);
    ASSERT_EQ(TheTxView->m_firstShown, 1);

    QString offered;
    OnNextDialog([&](QDialog* dlg) {
        offered = dlg->findChild<QLineEdit*>(ControlName(InputDlgId::Input))->text();
        dlg->accept();
    });
    // History rows start below the modem row and the separator. The click lands mid-way down the
    // second row, which with m_firstShown at 1 is the entry "second".
    const int top = TheTxView->m_modemRowBottom + TheTxView->m_separatorHeight;
    QTest::mouseDClick(TheTxView->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(10, top + TxRowHeight + TxRowHeight / 2));
    // The line is offered in the dialog first. Accepting copies it into InputLine with the caret
    // after its 6 characters, but does not send it.
    EXPECT_EQ(offered, "second");
    EXPECT_STREQ(InputLine, "second");
    EXPECT_EQ(TheTxView->m_caretCol, 6);
    EXPECT_EQ(pty.Read(1, 300), "");  // not sent before Enter

    // The status rows are not history rows.
    bool opened = false;
    OnNextDialog([&](QDialog* dlg) {
        opened = true;
        dlg->reject();
    });
    // A y of 3 lies in the status row at the top, so no dialog opens.
    QTest::mouseDClick(TheTxView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 3));
    Settle(100);
    EXPECT_FALSE(opened);
    // Removes the unused handler so it cannot answer a later dialog.
    CancelDialogHandlers();
}

TEST_F(TermTest, CaretFollowsTheInputLineWhenScrolledSideways)
{
    Start();
    F9();
    QTest::keyClicks(TheTxView, "history line");
    QTest::keyClick(TheTxView, Qt::Key_Return);
    QTest::keyClicks(TheTxView, "abc");
    for (int i = 0; i < 3; ++i)
        TheTxView->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle(50);
    EXPECT_EQ(TheTxView->m_hPos, 3);
    EXPECT_EQ(InputX, -3 * TxCharWidth);
    EXPECT_EQ(TheTxView->CaretRect().x(), InputX + 3 * TxCharWidth);
    SaveShot(frame, "luterm_tx_scrolled");
}

TEST_F(TermTest, StatusRowShowsThePortState)
{
    Start();
    Settle(50);
    // Formatting while closed gives the default line settings: 19200 baud, 8 data bits, 1 stop
    // bit, no parity.
    FormatPortStatus();
    EXPECT_STREQ(PortStatusText, "COM 1: CLOSED [Baud:19200 / Data:8 / Stopb.:1 / Par.:NO / Handsh.:NO]");
    F9();
    Settle(50);
    EXPECT_STREQ(PortStatusText, "COM 1: OPEN [Baud:19200 / Data:8 / Stopb.:1 / Par.:NO / Handsh.:NO]");
    // Blue text on the silver status row.
    const QImage& img = TheTxView->Surface();
    // Counts strongly blue, weakly red pixels in the top status row. More than 50 shows that the
    // text was drawn in blue.
    int blue = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < TxStatusRowHeight; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100)
                ++blue;
        }
    EXPECT_GT(blue, 50);
}

namespace {
class ModemLineTest : public TermTest, public ::testing::WithParamInterface<int> { };

// Red (on) or green (off) pixels in the state cell of line i (RLSD, RING, CTS, DSR).
int StateInk(int i, bool on)
{
    const QImage& img = TheTxView->Surface();
    // Each line takes 8 status characters and its state cell is the seventh. For i 2 (CTS) the
    // cell starts 22 character widths in, within the second status row.
    const int x0 = (i * 8 + 6) * TxStatusCharWidth;
    int n = 0;
    for (int x = x0; x < x0 + TxStatusCharWidth; ++x)
        for (int y = TxStatusRowHeight; y < 2 * TxStatusRowHeight; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (on ? (c.red() > 180 && c.green() < 100) : (c.green() > 120 && c.red() < 120))
                ++n;
        }
    return n;
}
}  // namespace

TEST_P(ModemLineTest, ModemRowFollowsTheLines)
{
    auto lines = std::make_shared<FakeLines>();
    // The fake device shares lines with the test, so modem bits and input can be set directly.
    // TearDown restores the default factory.
    plat::SetSerialDeviceFactory([lines] { return MakeFakeDevice(lines); });
    Start("COM_POLL_MODE=" + std::to_string(GetParam()) + "\r\nMSR_ChH=42\r\nMSR_ChL=45\r\n");
    Settle(50);
    EXPECT_EQ(StateInk(2, false), 0);  // closed: no states shown
    F9();
    ASSERT_EQ(ComOpened, 1);
    // Once the port is open, the poll draws CTS as off, in green; WaitFor repeats the check until
    // it holds.
    ASSERT_TRUE(WaitFor([] { return StateInk(2, false) > 0; }));
    EXPECT_EQ(StateInk(2, true), 0);

    {
        std::lock_guard<std::mutex> g(lines->lock);
        // The fields are written under the fake's lock, as the device reads them while polling.
        lines->modemBits = plat::MsCtsOn | plat::MsRlsdOn;
    }
    ASSERT_TRUE(WaitFor([] { return ComPort.m_CTS == 1 && StateInk(2, true) > 0; }));
    // RLSD (cell 0) turns red with CTS, while DSR (cell 3) stays green because its bit is not set.
    EXPECT_GT(StateInk(0, true), 0);
    EXPECT_GT(StateInk(3, false), 0);
    SaveShot(frame, "luterm_modem_lines_mode" + std::to_string(GetParam()));

    // Received bytes are taken in this poll mode too.
    {
        std::lock_guard<std::mutex> g(lines->lock);
        lines->input = {'o', 'k'};
    }
    // Both bytes must be counted, whatever the poll mode.
    ASSERT_TRUE(WaitFor([] { return RxCount == 2; }));
}

// A mode other than 0 or 1 (a hand-edited LUTERM.INI) polls as 0 does.
INSTANTIATE_TEST_SUITE_P(PollModes, ModemLineTest, ::testing::Values(0, 1, 2), [](const auto& info) {
    return info.param == 1 ? std::string("interval")
        : info.param == 0  ? std::string("continuous")
                           : std::string("out_of_range");
});
