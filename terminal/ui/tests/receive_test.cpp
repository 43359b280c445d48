// Receiving over the pseudo-terminal: the display modes, line assembly,
// the over-long line warning, scrolling and the capture file.
#include <QButtonGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <unistd.h>

#include "common/stdio_file.h"
#include "term_fixture.h"
#include "terminal/ui/com_warning_ids.h"
#include "terminal/ui/dialogs.h"

namespace {

struct ModeCase {
    const char* name;
    int mode;
    std::string bytes;
    std::vector<std::string> entries;     // RxList afterwards
    std::vector<std::string> live;        // texts drawn while receiving
    std::string pending;                  // RxLine afterwards (mode 3)
    std::vector<std::pair<int, int>> at;  // where each live text went: column, row
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> ListOf(const LineList& list)
{
    std::vector<std::string> v;
    for (uint32_t i = 1; i <= list.Count(); ++i)
        v.emplace_back(list.At(i));
    return v;
}

const ModeCase kModes[] = {
    {"chars", 0, std::string("A\0\xFF", 3), {"A", " ", "\xFF"}, {"A", " ", "\xFF"}, "", {{0, 0}, {1, 0}, {2, 0}}},
    {"decimal",
     1,
     std::string("A\0\xFF", 3),
     {"A(065)", " (000)", "\xFF(255)"},
     {"A(065)", " (000)", "\xFF(255)"},
     "",
     {{0, 0}, {6, 0}, {12, 0}}},
    {"hex",
     2,
     std::string("A\n\0", 3),
     {"A(41)", "\n(0A)", " (00)"},
     {"A(41)", "\n(0A)", " (00)"},
     "",
     {{0, 0}, {5, 0}, {10, 0}}},
    {"crlf",
     3,
     "AB\r\nCD\n\nE",
     {"AB", "CD"},
     {"A", "B", "C", "D", "E"},
     "E",
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
    {"lfcr_empty",
     3,
     std::string("X\n\rY\r\r\r\0Z", 9),
     {"X", "Y"},
     {"X", "Y", " ", "Z"},
     " Z",
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
    {"transparent", 4, "abc\r\n", {}, {}, "", {}},
    // A mode beyond 0..5 in LUTERM.INI is not taken: the characters mode.
    {"mode_out_of_range", 6, "ok", {"o", "k"}, {"o", "k"}, "", {{0, 0}, {1, 0}}},
};

class ReceiveModeTest : public TermTest, public ::testing::WithParamInterface<ModeCase> { };

// The receive pane as drawing each glyph of the texts, one at a time, at
// its column and row would leave it (everything else blank).
QImage ReferenceImage(const std::vector<std::string>& texts, const std::vector<std::pair<int, int>>& at)
{
    QImage ref(TheRxView->Surface().size(), QImage::Format_RGB32);
    ref.fill(Qt::white);
    const QFontMetrics fm(RxFont);
    QPainter p(&ref);
    for (size_t i = 0; i < texts.size() && i < at.size(); ++i) {
        int x = at[i].first * RxCharWidth;
        for (char ch : texts[i]) {
            QImage glyph(RxCharWidth, RxLineHeight, QImage::Format_RGB32);
            glyph.fill(Qt::white);
            QPainter g(&glyph);
            g.setFont(RxFont);
            g.setPen(Qt::black);
            g.drawText(0, fm.ascent(), QString(Cp437Glyph(static_cast<uint8_t>(ch))));
            g.end();
            p.drawImage(x, at[i].second * RxLineHeight, glyph);
            x += RxCharWidth;
        }
    }
    return ref;
}

// What the receive view holds after a reception.
struct RxState {
    QImage pixels;
    std::vector<std::string> list;
    int count, cursorX, cursorY, vPos, vMax, hMax;
    std::string line;
    bool operator==(const RxState& o) const
    {
        return pixels == o.pixels && list == o.list && count == o.count && cursorX == o.cursorX && cursorY == o.cursorY
            && vPos == o.vPos && vMax == o.vMax && hMax == o.hMax && line == o.line;
    }
};
void PrintTo(const RxState& r, std::ostream* os)
{
    *os << "count " << r.count << " entries " << r.list.size() << " cursor " << r.cursorX << "," << r.cursorY
        << " vPos " << r.vPos << " vMax " << r.vMax << " hMax " << r.hMax << " line '" << r.line << "'";
}
RxState TakeRxState()
{
    return {TheRxView->Surface().copy(), ListOf(RxList),    RxCount,           RxCursorX, RxCursorY,
            TheRxView->m_vPos,           TheRxView->m_vMax, TheRxView->m_hMax, RxLine};
}

}  // namespace

TEST_P(ReceiveModeTest, ListsCountsAndDrawsEachByte)
{
    const ModeCase& c = GetParam();
    Start("RX_DispMode=" + std::to_string(c.mode) + "\r\n");
    std::vector<CRxView::Drawn> trace;
    CRxView::DrawTrace = &trace;
    F9();
    ASSERT_EQ(ComOpened, 1);

    pty.Write(c.bytes);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(c.bytes.size()); }));
    Settle(50);
    EXPECT_EQ(ListOf(RxList), c.entries);
    EXPECT_EQ(RxLine, c.pending);

    std::vector<std::string> live;
    for (const auto& d : trace)
        live.push_back(d.text);
    EXPECT_EQ(live, c.live);
    // Characters and cells follow each other along the row; a line end
    // starts a new row.
    ASSERT_EQ(trace.size(), c.at.size());
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].x, c.at[i].first * RxCharWidth) << i;
        EXPECT_EQ(trace[i].y, c.at[i].second * RxLineHeight) << i;
    }

    // The counters show on the transmit view once something was received.
    const QImage& tx = TheTxView->Surface();
    bool inked = false;
    for (int x = TheTxView->m_countersX; x < tx.width() && !inked; ++x)
        for (int y = TxStatusRowHeight; y < 2 * TxStatusRowHeight; ++y)
            if (tx.pixelColor(x, y) != QColor(192, 192, 192)) {
                inked = true;
                break;
            }
    EXPECT_TRUE(inked);

    // The pixels are those of drawing every character's glyph on its own.
    EXPECT_TRUE(TheRxView->Surface() == ReferenceImage(c.live, c.at)) << c.name;

    SaveShot(frame, std::string("luterm_mode") + std::to_string(c.mode) + "_" + c.name);

    // A repaint lays the page out from the list alone: the unfinished line
    // of mode 3 is not part of it.
    trace.clear();
    TheRxView->Invalidate();
    Settle(50);
    std::vector<std::string> painted;
    for (const auto& d : trace)
        painted.push_back(d.text);
    EXPECT_EQ(painted, c.entries);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReceiveModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Input that trickles in on a device without modem lines (the
// pseudo-terminal), after the port has been quiet: every piece is shown,
// and again after a second quiet spell.
TEST_F(TermTest, TrickleAfterAQuietSpellIsShownOnADeviceWithoutModemLines)
{
    Start();
    F9();
    ASSERT_EQ(ComOpened, 1);
    int expect = 0;
    for (int spell = 0; spell < 2; ++spell) {
        SCOPED_TRACE(spell);
        Settle(300);
        EXPECT_FALSE(ComPort.HasModemLines());
        std::thread far([&] {
            for (int i = 0; i < 40; ++i) {
                pty.Write("abcdefgh");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        expect += 40 * 8;
        EXPECT_TRUE(WaitFor([&] { return RxCount == expect; }, 3000)) << RxCount;
        far.join();
    }
}

TEST_F(TermTest, ModeZeroWrapsAtThePaneEdgeAndScrollsWhenFull)
{
    Start("RX_DispMode=0\r\n");
    std::vector<CRxView::Drawn> trace;
    CRxView::DrawTrace = &trace;
    F9();
    const int perRow = RxClientWidth / RxCharWidth;
    const int rows = RxClientHeight / RxLineHeight;
    ASSERT_GT(perRow, 4);
    ASSERT_GT(rows, 3);

    pty.Write(std::string(static_cast<size_t>(perRow) + 1, 'w'));
    ASSERT_TRUE(WaitFor([&] { return RxCount == perRow + 1; }));
    EXPECT_EQ(trace.back().x, 0);
    EXPECT_EQ(trace.back().y, RxLineHeight);

    // Fill the page and more: the view scrolls, and every character is
    // drawn inside the pane.
    trace.clear();
    const int more = perRow * (rows + 2);
    pty.Write(std::string(static_cast<size_t>(more), 'x'));
    ASSERT_TRUE(WaitFor([&] { return RxCount == perRow + 1 + more; }));
    EXPECT_GT(TheRxView->m_vPos, 0);
    for (const auto& d : trace)
        ASSERT_LE(d.y + RxLineHeight, RxClientHeight);
    EXPECT_EQ(static_cast<int>(RxList.Count()), perRow + 1 + more);
}

TEST_F(TermTest, ScrollingByKeysWheelAndBarsStaysInRange)
{
    Start("RX_DispMode=3\r\n");
    F9();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "L" + std::to_string(i) + "\r\n";
    pty.Write(text);
    ASSERT_TRUE(WaitFor([&] { return RxList.Count() == 60; }));
    Settle(50);
    CRxView* rx = TheRxView;
    rx->setFocus();

    QTest::keyClick(rx, Qt::Key_Home);
    EXPECT_EQ(rx->m_vPos, 0);
    std::vector<CRxView::Drawn> trace;
    CRxView::DrawTrace = &trace;
    Settle(50);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().text, "L0");
    EXPECT_EQ(trace.front().y, 0);

    QTest::keyClick(rx, Qt::Key_PageDown);
    EXPECT_EQ(rx->m_vPos, 5);
    QTest::keyClick(rx, Qt::Key_Up);
    EXPECT_EQ(rx->m_vPos, 4);
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(rx->viewport(), &down);
    EXPECT_EQ(rx->m_vPos, 5);
    rx->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(rx->m_vPos, 10);
    EXPECT_EQ(rx->verticalScrollBar()->value(), 10);

    QTest::keyClick(rx, Qt::Key_End);
    EXPECT_EQ(rx->m_vPos, rx->m_vMax);
    // A step beyond the end is clamped and repaints nothing.
    Settle(50);
    trace.clear();
    QApplication::sendEvent(rx->viewport(), &down);
    Settle(50);
    EXPECT_EQ(rx->m_vPos, rx->m_vMax);
    EXPECT_TRUE(trace.empty());
    QTest::keyClick(rx, Qt::Key_Right);
    EXPECT_EQ(rx->m_hPos, 1);
    QTest::keyClick(rx, Qt::Key_Left);
    QTest::keyClick(rx, Qt::Key_Left);
    EXPECT_EQ(rx->m_hPos, 0);
}

namespace {
struct WarningCase {
    const char* name;
    int choiceId;  // radio button to pick, 0 to keep the preset
    bool ok;
    const char* newLimit;  // typed into the edit (nullptr: keep)
    bool lineKept;
    int limitAfter;
};
const WarningCase kWarnings[] = {
    {"discard_new_limit", ComWarningId::Discard, true, "20", false, 20},
    {"insert", ComWarningId::Insert, true, nullptr, true, 10},
    {"cancel_keeps_line", 0, false, "55", true, 10},
};
class LineWarningTest : public TermTest, public ::testing::WithParamInterface<WarningCase> { };
}  // namespace

TEST_P(LineWarningTest, OverLongLineAsksAndEndsTheLine)
{
    const WarningCase& c = GetParam();
    Start("RX_DispMode=3\r\nRX_MaxStr=10\r\n");
    F9();
    QString presetText;
    bool insertPreset = false;
    bool shown = false;
    int countDuringDialog = -1;
    OnNextDialog([&](QDialog* dlg) {
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), "COM-Warning");
        auto* edit = dlg->findChild<QLineEdit*>(ControlName(ComWarningId::Limit));
        presetText = edit->text();
        insertPreset = dlg->findChild<QRadioButton*>(ControlName(ComWarningId::Insert))->isChecked();
        SaveShot(dlg, "luterm_dialog_com_warning");
        // Bytes that arrive while the warning is up wait: no second pass
        // starts inside the first.
        pty.Write("more");
        Settle(200);
        countDuringDialog = RxCount;
        if (c.choiceId)
            dlg->findChild<QRadioButton*>(ControlName(c.choiceId))->setChecked(true);
        if (c.newLimit)
            edit->setText(c.newLimit);
        if (c.ok)
            dlg->accept();
        else
            dlg->reject();
    });
    pty.Write("0123456789X");
    ASSERT_TRUE(WaitFor([&] { return RxCount == 15; }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(countDuringDialog, 10);  // the 11th is counted once the warning is answered
    EXPECT_EQ(presetText, "10");
    EXPECT_TRUE(insertPreset);
    EXPECT_EQ(RX_MaxStr, c.limitAfter);
    EXPECT_EQ(RxLine, "more");
    if (c.lineKept)
        EXPECT_EQ(ListOf(RxList), std::vector<std::string> {"0123456789X"});
    else
        EXPECT_TRUE(RxList.Count() == 0);

    // The bytes after the warning start a new line.
    pty.Write("abc\r");
    ASSERT_TRUE(WaitFor([&] { return RxCount == 19; }));
    EXPECT_EQ(std::string(RxList.At(RxList.Count())), "moreabc");
}

INSTANTIATE_TEST_SUITE_P(Choices, LineWarningTest, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TermTest, CaptureFileHoldsExactlyTheBytesReceived)
{
    Start("RX_DispMode=5\r\n");
    std::vector<CRxView::Drawn> trace;
    CRxView::DrawTrace = &trace;
    F9();
    ASSERT_EQ(ComOpened, 1);
    EXPECT_TRUE(boxes.Saw("RXREC-File OPEN"));

    std::string data(1 << 20, '\0');
    std::mt19937 rng(6);
    for (char& ch : data)
        ch = static_cast<char>(rng());
    std::thread writer([&] { pty.Write(data); });
    const bool all = WaitFor([&] { return RxCount == static_cast<int>(data.size()); }, 120000);
    writer.join();
    ASSERT_TRUE(all) << RxCount;
    Settle(50);
    SaveShot(frame, "luterm_mode5_rxrec");
    F9();
    EXPECT_TRUE(boxes.Saw("RXREC-File CLOSED"));
    EXPECT_TRUE(dir.Read("RXREC") == data);
    EXPECT_EQ(RxList.Count(), 0u);
    EXPECT_TRUE(trace.empty());

    // Opened again, the capture starts from nothing.
    F9();
    pty.Write("xy");
    ASSERT_TRUE(WaitFor([&] { return RxCount == 2; }));
    F9();
    EXPECT_EQ(dir.Read("RXREC"), "xy");
}

TEST_F(TermTest, CaptureFileThatCouldNotBeWrittenIsReportedAtClose)
{
    // A full disk: every write to the capture file fails.
    ASSERT_EQ(symlink("/dev/full", dir.File("RXREC").c_str()), 0);
    Start("RX_DispMode=5\r\n");
    F9();
    ASSERT_EQ(ComOpened, 1);
    pty.Write(std::string(10000, 'x'));
    ASSERT_TRUE(WaitFor([&] { return RxCount == 10000; }));
    // The first failed write is told at once, and once; receiving goes on.
    const std::string told = "Write ERROR: " + dir.File("RXREC")
        + "\nNo space left on device\nRXREC-File is incomplete: it ends here, receiving goes on.";
    // The box does not hold up the polling, so nothing overruns meanwhile.
    auto failureBoxes = [&] { return frame->findChildren<QMessageBox*>("RxRecWriteError"); };
    ASSERT_TRUE(WaitFor([&] { return failureBoxes().size() == 1; }));
    EXPECT_EQ(failureBoxes()[0]->text().toStdString(), told);
    EXPECT_TRUE(failureBoxes()[0]->isVisible());
    EXPECT_FALSE(failureBoxes()[0]->isModal());
    pty.Write(std::string(2000, 'y'));
    ASSERT_TRUE(WaitFor([&] { return RxCount == 12000; }));
    Settle(50);
    EXPECT_EQ(failureBoxes().size(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);  // "RXREC-File OPEN"
    F9();
    EXPECT_FALSE(boxes.Saw("RXREC-File CLOSED"));
    EXPECT_TRUE(boxes.Saw("RXREC-File CLOSED\nWrite ERROR: RXREC-File is incomplete"));
}

TEST_F(TermTest, CaptureCutOffByAFullDiskIsAnExactPrefix)
{
    Start("RX_DispMode=5\r\n");
    F9();
    ASSERT_EQ(ComOpened, 1);
    std::string data(12000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    {
        ScopedWriteFault full(5432);
        pty.Write(data.substr(0, 8000));
        ASSERT_TRUE(WaitFor([&] { return RxCount == 8000; }));
        QMessageBox* told = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (told = frame->findChild<QMessageBox*>("RxRecWriteError")) != nullptr; }));
        EXPECT_NE(told->text().indexOf("RXREC-File is incomplete: it ends here"), -1);
        told->close();
    }
    // Room again: nothing more goes into the file, so it has no gap.
    pty.Write(data.substr(8000));
    ASSERT_TRUE(WaitFor([&] { return RxCount == 12000; }));
    F9();
    EXPECT_TRUE(boxes.Saw("RXREC-File CLOSED\nWrite ERROR: RXREC-File is incomplete"));
    EXPECT_TRUE(dir.Read("RXREC") == data.substr(0, 5432));
    EXPECT_EQ(boxes.boxes.size(), 2u);  // open and close
}

TEST_F(TermTest, CaptureFileIsClosedAgainWhenThePortCannotOpen)
{
    dir.Write("COMPORTS.INI", "COM1=/dev/luterm-missing\r\n");
    Start("RX_DispMode=5\r\nCOM_MSG=0\r\n");
    F9();
    EXPECT_TRUE(boxes.Saw("RXREC-File OPEN"));
    EXPECT_EQ(ComOpened, 0);
    EXPECT_EQ(RxRecOpen, 0);
    EXPECT_FALSE(RxRecFile.IsOpen());
    EXPECT_EQ(frame->Action(ID_COM_OPENCLOSE)->text(), "COM-Port &OPEN\tF9");
}

namespace {
// LuTerm in the display mode of the parameter, with a pane of a few rows,
// the port open.
class SmallPaneTest : public TermTest, public ::testing::WithParamInterface<int> {
protected:
    void StartSmallPane(int mode)
    {
        Start("RX_DispMode=" + std::to_string(mode) + "\r\nWIN_W=330\r\nWIN_H=320\r\nWIN_SPLITY=120\r\n");
        F9();
    }
};
class RunDrawingTest : public SmallPaneTest { };

// Bytes of every kind for the mode, enough for a few pages of the pane.
std::string PagesOfInput(int mode, int pages)
{
    std::mt19937 rng(static_cast<unsigned>(mode) + 11);
    std::string in = "S";  // not a line end: the first byte does the same in both runs
    if (mode == 3) {
        const int rows = RxClientHeight / RxLineHeight;
        const char* ends[] = {"\r\n", "\n", "\n\r", "\r", "\r\n\r\n"};
        for (int line = 0; line < rows * pages; ++line) {
            const int len = static_cast<int>(rng() % 60);  // some wider than the pane
            for (int k = 0; k < len; ++k)
                in += static_cast<char>(k == 5 ? '\0' : 'a' + static_cast<int>(rng() % 26));
            in += ends[rng() % 5];
        }
        return in + "tail";
    }
    const int step = (mode == 0 ? 1 : mode == 1 ? 6 : 5) * RxCharWidth;
    const int perPage = (RxClientWidth / step) * (RxClientHeight / RxLineHeight);
    while (static_cast<int>(in.size()) < perPage * pages)
        in += static_cast<char>(rng());
    return in;
}
}  // namespace

// A burst handled in runs leaves exactly what handling it byte by byte
// leaves: list, counter, cursor, scroll state and every pixel of the pane,
// across line wraps and scrolls.
TEST_P(RunDrawingTest, BurstMatchesByteByByteReception)
{
    const int mode = GetParam();
    StartSmallPane(mode);
    ASSERT_EQ(ComOpened, 1);
    ASSERT_GE(RxClientHeight / RxLineHeight, 3);
    const std::string in = PagesOfInput(mode, 3);

    // One byte per pass: every glyph or cell drawn on its own.
    for (size_t i = 0; i < in.size(); ++i) {
        pty.Write(in.substr(i, 1));
        ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(i + 1); })) << i;
    }
    const RxState byteByByte = TakeRxState();
    ASSERT_GT(byteByByte.vPos, 0);  // it scrolled

    F9();
    TheRxView->OnClearRxScreen();
    Settle(50);
    F9();
    pty.Write(in);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(in.size()); }));
    EXPECT_EQ(TakeRxState(), byteByByte);
    SaveShot(frame, "luterm_runs_mode" + std::to_string(mode));
}

INSTANTIATE_TEST_SUITE_P(Modes, RunDrawingTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

namespace {
class ScreenTest : public SmallPaneTest { };

// What the window shows of w (its backing store), and w painted afresh.
QImage OnScreen(QWidget* w)
{
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage PaintedAfresh(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
}  // namespace

// A burst that scrolls page after page (the bars' ranges and values set
// anew every time), then single bytes trickling in: the window shows
// exactly what painting the panes afresh shows (no bar, row or counter left
// stale), and the counters read the bytes received as drawText draws them.
TEST_P(ScreenTest, ShowsWhatAFreshPaintShows)
{
    const int mode = GetParam();
    StartSmallPane(mode);
    ASSERT_EQ(ComOpened, 1);
    std::string in = PagesOfInput(mode, 4);
    pty.Write(in);
    ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(in.size()); }));
    for (int i = 0; i < 12; ++i) {
        pty.Write("x");
        in += 'x';
        ASSERT_TRUE(WaitFor([&] { return RxCount == static_cast<int>(in.size()); }));
        Settle(5);
    }
    Settle(100);
    ASSERT_GT(TheRxView->m_vPos, 0);  // it scrolled

    EXPECT_TRUE(OnScreen(TheRxView) == PaintedAfresh(TheRxView));
    const QRect statusRows(0, 0, TheTxView->width(), 2 * TxStatusRowHeight);
    EXPECT_TRUE(OnScreen(TheTxView).copy(statusRows) == PaintedAfresh(TheTxView).copy(statusRows));

    const QRect counters(TheTxView->m_countersX, TxStatusRowHeight, TheTxView->ClientWidth() - TheTxView->m_countersX,
                         TxStatusRowHeight);
    QImage ref(TheTxView->Surface().size(), QImage::Format_RGB32);
    {
        QPainter p(&ref);
        p.fillRect(counters, StatusBrush);
        p.setFont(TxStatusFont);
        p.setPen(Qt::black);
        const std::string text = "RX: " + std::to_string(in.size()) + " TX: 0";
        p.drawText(QPoint(counters.x() + 1, counters.y() + p.fontMetrics().ascent()), QString::fromStdString(text));
    }
    EXPECT_TRUE(TheTxView->Surface().copy(counters) == ref.copy(counters));
    SaveShot(frame, "luterm_screen_mode" + std::to_string(mode));
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenTest, ::testing::Values(0, 2, 3),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

namespace {
class LargeInputTest : public TermTest, public ::testing::WithParamInterface<int> { };
}  // namespace

// A quarter megabyte of random bytes: the list holds the entries the display
// rules give for each byte, in order.
TEST_P(LargeInputTest, ListHoldsEveryByteAsTheModeSays)
{
    const int mode = GetParam();
    Start("RX_DispMode=" + std::to_string(mode) + "\r\nRX_MaxStr=1000000\r\n");
    F9();
    std::string in(256 * 1024, '\0');
    std::mt19937 rng(static_cast<unsigned>(mode) + 3);
    for (char& ch : in)
        ch = static_cast<char>(rng());
    in[0] = 'x';

    std::vector<std::string> expected;
    std::string line;
    uint8_t prev = 0;
    for (char ch : in) {
        const uint8_t b = static_cast<uint8_t>(ch);
        const char shown = b == 0 ? ' ' : ch;
        char cell[8];
        if (mode == 0) {
            expected.emplace_back(1, shown);
        } else if (mode == 1 || mode == 2) {
            std::snprintf(cell, sizeof cell, mode == 1 ? "%c(%03d)" : "%c(%02X)", shown, b);
            expected.emplace_back(cell, mode == 1 ? 6 : 5);
        } else if (b == 10 || b == 13) {
            if (prev != 10 && prev != 13) {
                expected.push_back(line);
                line.clear();
            }
        } else {
            line += shown;
        }
        prev = b;
    }

    std::thread writer([&] { pty.Write(in); });
    const bool all = WaitFor([&] { return RxCount == static_cast<int>(in.size()); }, 60000);
    writer.join();
    ASSERT_TRUE(all) << RxCount;
    EXPECT_TRUE(ListOf(RxList) == expected) << RxList.Count() << " entries, " << expected.size() << " expected";
    EXPECT_EQ(RxLine, line);
    EXPECT_LE(RxCursorY + RxLineHeight, RxClientHeight);
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeInputTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

// With the default limit the 200th character of a line asks the question;
// the bytes that came in the same read behind it wait at the port until it
// is answered, then start the next line.
TEST_F(TermTest, LineWarningAtTheLimitWithBytesBehindIt)
{
    Start("RX_DispMode=3\r\n");
    ASSERT_EQ(RX_MaxStr, 199);
    std::vector<CRxView::Drawn> trace;
    CRxView::DrawTrace = &trace;
    F9();
    int countAtQuestion = -1, waitingAtQuestion = -1, cursorAtQuestion = -1;
    size_t drawnAtQuestion = 0;
    OnNextDialog([&](QDialog* dlg) {
        countAtQuestion = RxCount;
        waitingAtQuestion = ComPort.BytesWaiting();
        cursorAtQuestion = RxCursorX;
        drawnAtQuestion = trace.size();
        dlg->findChild<QRadioButton*>(ControlName(ComWarningId::Discard))->setChecked(true);  // discard
        dlg->accept();
    });
    pty.Write(std::string(200, 'x') + "tail\r\nnext");
    ASSERT_TRUE(WaitFor([&] { return RxCount == 210; }));
    EXPECT_EQ(countAtQuestion, 199);   // the 200th is counted once answered
    EXPECT_EQ(waitingAtQuestion, 10);  // "tail\r\nnext" still at the port
    EXPECT_EQ(cursorAtQuestion, 200 * RxCharWidth);
    EXPECT_EQ(drawnAtQuestion, 200u);  // the 200th was drawn before the question
    EXPECT_EQ(ListOf(RxList), std::vector<std::string> {"tail"});
    EXPECT_EQ(RxLine, "next");
    ASSERT_GT(trace.size(), 201u);
    EXPECT_EQ(trace[200].x, 0);
    EXPECT_EQ(trace[200].y, RxLineHeight);
}

// Whatever the counter shows is already in RXREC, handed to the system
// while the port is still open (a program killed then leaves it there).
TEST_F(TermTest, CaptureFileHoldsWhatTheCounterShowsAtEveryPass)
{
    Start("RX_DispMode=5\r\n");
    F9();
    ASSERT_EQ(RxRecOpen, 1);
    std::string sent;
    for (size_t size : {1u, 1000u, 70000u, 123u}) {
        std::string chunk(size, '\0');
        for (size_t i = 0; i < size; ++i)
            chunk[i] = static_cast<char>(i * 31 + size);
        sent += chunk;
        std::thread writer([&] { pty.Write(chunk); });
        const bool all = WaitFor([&] { return RxCount == static_cast<int>(sent.size()); });
        writer.join();
        ASSERT_TRUE(all) << RxCount;
        EXPECT_TRUE(dir.Read("RXREC") == sent) << size;
    }
}
