// Line store loader and the frequency list window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "radio/core/line_store.h"
#include "radio/remote/rem_win.h"

namespace {

// Writes the bytes unchanged in binary mode, so CR LF pairs reach the loader exactly as typed; the
// temporary stream is closed and flushed before the path is returned.
std::string WriteFile(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// LineList positions start at 1, so the loop runs from 1 to Count inclusive.
std::vector<std::string> Lines(const LineList& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 1; i <= list.Count(); ++i)
        out.emplace_back(list.At(i));
    return out;
}

TEST(LineStoreTest, LoadsWithFilters)
{
    QTemporaryDir dir;
    std::string fre = WriteFile(dir, "A.FRE", " 145.500,000 FM\r\n\r\n; comment\r\n[Section]\r\n   7.050,000 LSB");
    std::string mem = WriteFile(dir, "A.MEM", "M_0001=a\r\n; comment\r\nm_0002=b\r\nM_0003=c\r\n");

    LineList list;
    EXPECT_EQ(ListLoadFile(list, 0, fre.c_str()), 1);
    EXPECT_EQ(Lines(list),
              (std::vector<std::string> {" 145.500,000 FM", "", "; comment", "[Section]", "   7.050,000 LSB"}));

    LineList memList;
    // With filter 1 only the upper-case M_ lines are kept here: the lower-case m_0002 line and the
    // comment are dropped, while filter 0 kept every line, blank and comment ones too.
    EXPECT_EQ(ListLoadFile(memList, 1, mem.c_str()), 1);
    EXPECT_EQ(Lines(memList), (std::vector<std::string> {"M_0001=a", "M_0003=c"}));

    // A missing file adds nothing: 0 on an empty list, 1 when it held lines.
    LineList empty;
    EXPECT_EQ(ListLoadFile(empty, 0, dir.filePath("none.fre").toStdString().c_str()), 0);
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(ListLoadFile(memList, 0, dir.filePath("none.fre").toStdString().c_str()), 1);
    // Filter 7 keeps none of A.FRE's lines, so memList stays at two lines, yet the result is still
    // 1 because the list is not empty.
    EXPECT_EQ(ListLoadFile(memList, 7, fre.c_str()), 1);
    EXPECT_EQ(memList.Count(), 2u);
}

TEST(LineStoreTest, LongLinesArriveInPieces)
{
    QTemporaryDir dir;
    std::string longLine(600, 'x');
    std::string path = WriteFile(dir, "L.FRE", longLine + "\r\nend\r\n");
    LineList list;
    ListLoadFile(list, 0, path.c_str());
    ASSERT_EQ(list.Count(), 3u);
    // 497 + 103 = 600, so the split loses no character and the following line still arrives as its
    // own entry.
    EXPECT_EQ(list.At(1).size(), 497u);
    EXPECT_EQ(list.At(2).size(), 103u);
    EXPECT_EQ(list.At(3), "end");
}

TEST(LineStoreTest, ReadersByPosition)
{
    LineList list;
    std::string s = "untouched";
    char buf[16] = "untouched";
    // On an empty list ListGetAt clears the string, while ListCopyAt leaves the buffer untouched.
    ListGetAt(list, s, 1);
    EXPECT_EQ(s, "");
    ListCopyAt(list, buf, 1);
    EXPECT_STREQ(buf, "untouched");

    list.Append("first");
    list.Append("second line here");
    // Position 0 reads like 1, and position 3, past the two lines, gives an empty string.
    ListGetAt(list, s, 0);
    EXPECT_EQ(s, "first");
    ListGetAt(list, s, 2);
    EXPECT_EQ(s, "second line here");
    ListGetAt(list, s, 3);
    EXPECT_EQ(s, "");
    ListCopyAt(list, buf, 3);
    EXPECT_STREQ(buf, "untouched");
    // A negative position also reads the first line.
    ListCopyAt(list, buf, -4);
    EXPECT_STREQ(buf, "first");
    ListCopyAt(list, buf, 2);  // cut to the buffer
    // The 16-byte buffer holds 15 characters plus the terminator, so the 16-character line loses
    // its last letter.
    EXPECT_STREQ(buf, "second line her");
}

// Records the picks the window posts.
class PickReceiver : public QObject {
public:
    int picks = 0;
    // Counts and consumes each UM_LIST_PICK; every other event goes on to QObject as usual.
    bool event(QEvent* e) override
    {
        if (e->type() == UM_LIST_PICK) {
            ++picks;
            return true;
        }
        return QObject::event(e);
    }
};

class RemWinTest : public ::testing::Test {
protected:
    void Open(const std::string& content)
    {
        std::string path = WriteFile(m_Dir, "LIST.FRE", content);
        m_Win = new RemWin(nullptr, path);
        // The window posts its picks to m_pParent, so pointing it at the receiver lets Picks count
        // them; TheRemWin is set because TearDown and the close checks go through it.
        m_Win->m_pParent = &m_Receiver;
        TheRemWin = m_Win;
        m_Win->Create();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (TheRemWin)
            TheRemWin->DestroyWindow();
        // Runs the pending deferred deletions so a window scheduled for deletion is gone before
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_Win, &press);
    }
    void ClickLine(int visibleIndex)
    {
        // Aims at the middle of a row: row n spans n*m_LineHeight up to (n+1)*m_LineHeight, so
        // with a height of 16, row 2 is hit at y = 40.
        QPointF p(10, visibleIndex * m_Win->m_LineHeight + m_Win->m_LineHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, p, m_Win->viewport()->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_Win->viewport(), &press);
    }
    int Picks()
    {
        // Delivers only the receiver's queued pick events before reading the count, since picks
        // are posted rather than sent.
        QCoreApplication::sendPostedEvents(&m_Receiver, UM_LIST_PICK);
        return m_Receiver.picks;
    }

    QTemporaryDir m_Dir;
    PickReceiver m_Receiver;
    RemWin* m_Win = nullptr;
};

TEST_F(RemWinTest, KeysMoveTheCurrentLineWithinTheFile)
{
    Open("line 1\r\nline 2\r\nline 3\r\n");
    EXPECT_EQ(ListLineCount, 3);
    EXPECT_EQ(m_Win->windowTitle().toStdString(), m_Dir.filePath("LIST.FRE").toStdString());
    Key(Qt::Key_PageDown);
    // With three lines, PageDown already reaches the last line, 2, and Down cannot go past it.
    EXPECT_EQ(m_Win->m_Top, 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(m_Win->m_Top, 2);
    EXPECT_EQ(m_Win->verticalScrollBar()->value(), 2);
    for (int i = 0; i < 60; ++i)
        Key(Qt::Key_Right);
    // Sixty Right presses stop at 50.
    EXPECT_EQ(m_Win->m_HPos, 50);
    Key(Qt::Key_Home);
    EXPECT_EQ(m_Win->m_Top, 0);
    EXPECT_EQ(m_Win->m_HPos, 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(m_Win->m_HPos, 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_End);
    EXPECT_EQ(m_Win->m_Top, 2);
    // End goes to the last line and also puts the horizontal position back to 0.
    EXPECT_EQ(m_Win->m_HPos, 0);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(m_Win->m_Top, 0);
    // The scroll bar moves the current line too.
    m_Win->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_Win->m_Top, 1);
}

TEST_F(RemWinTest, ClickAndEnterPickLines)
{
    Open("; comment\r\n\r\n 145.500,000 FM\r\n   7.050,000 LSB\r\n");
    Key(Qt::Key_Down);  // the current line is line 2
    ClickLine(2);       // third visible line: file line 4
    EXPECT_EQ(Picks(), 1);
    EXPECT_EQ(m_Win->m_Line, "   7.050,000 LSB");
    EXPECT_EQ(m_Win->m_Top, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Picks(), 2);
    EXPECT_EQ(m_Win->m_Line, "");
    ClickLine(5);  // below the last line
    EXPECT_EQ(Picks(), 2);
    Key(Qt::Key_Home);
    QDir().mkpath(LU_TEST_SCREENSHOT_DIR);
    m_Win->grab().save(QStringLiteral(LU_TEST_SCREENSHOT_DIR "/remote_list.png"));
}

TEST_F(RemWinTest, EmptyFileIgnoresInputAndCloseEmptiesTheStore)
{
    Open("");
    EXPECT_EQ(ListLineCount, 0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ClickLine(0);
    EXPECT_EQ(Picks(), 0);
    EXPECT_EQ(m_Win->m_Top, 0);
    m_Win->close();
    // Closing clears TheRemWin, and after a file with lines it also empties LineStore.
    EXPECT_EQ(TheRemWin, nullptr);

    Open("a\r\nb\r\n");
    EXPECT_EQ(LineStore.Count(), 2u);
    m_Win->close();
    EXPECT_EQ(TheRemWin, nullptr);
    EXPECT_EQ(LineStore.Count(), 0u);
}

}  // namespace
