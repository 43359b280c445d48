/*
 * Tests the LineList helpers. ListGetAt and ListCopyAt clamp a 1-based index into the list and
 * record it in the one global ListCursor, which ListGetNext then advances with wraparound. Adding
 * copies the text, and ListLoadFile appends the pieces of a file. A million tiny entries are
 * checked against a heap budget measured with the replaced operator new.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "heap_counter.h"
#include "temp_dir.h"
#include "terminal/core/term_lists.h"

namespace {

LineList MakeList(std::initializer_list<const char*> lines)
{
    LineList list;
    for (const char* l : lines)
        ListAddText(list, l);
    return list;
}

TEST(TermLists, GetAtPicksLinesSafely)
{
    LineList list = MakeList({"one\n", "two\n", "three\n"});
    // Any index of 1 or less picks the first line and any index past the count picks the last; the
    // cursor holds the 1-based index actually used.
    struct {
        int32_t n;
        const char* line;
        uint32_t cursor;
    } cases[] = {
        {-5, "one\n", 1},  {0, "one\n", 1},   {1, "one\n", 1},         {2, "two\n", 2},
        {3, "three\n", 3}, {4, "three\n", 3}, {1000000, "three\n", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListGetAt(list, c.n), c.line) << c.n;
        EXPECT_EQ(ListCursor, c.cursor) << c.n;
    }
    // On an empty list, every call returns an empty string and the cursor becomes 0.
    LineList empty;
    EXPECT_EQ(ListGetAt(empty, 1), "");
    EXPECT_EQ(ListCursor, 0u);
    EXPECT_EQ(ListGetNext(empty), "");
}

TEST(TermLists, GetNextWrapsAndTheCursorIsShared)
{
    LineList a = MakeList({"a1", "a2", "a3"});
    LineList b = MakeList({"b1", "b2", "b3", "b4", "b5"});
    EXPECT_EQ(ListGetAt(a, 2), "a2");
    EXPECT_EQ(ListGetNext(a), "a3");
    EXPECT_EQ(ListGetNext(a), "a1");  // after the last line: the first
    // Reading b sets the shared cursor to 5, past a's three lines.
    EXPECT_EQ(ListGetAt(b, 5), "b5");
    EXPECT_EQ(ListGetNext(a), "a1");  // the cursor is past a's end: wrap
    EXPECT_EQ(ListGetAt(b, 2), "b2");
    EXPECT_EQ(ListGetNext(a), "a3");  // one cursor for all lists
}

TEST(TermLists, AddCopiesAndCopyAtIsBounded)
{
    LineList list;
    std::string line = "first";
    ListAdd(list, line);
    line = "changed";
    // Both an empty and a null text add one empty line, giving three lines in all.
    ListAddText(list, "");
    ListAddText(list, nullptr);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(ListGetAt(list, 1), "first");
    EXPECT_EQ(ListGetAt(list, 2), "");

    ListAddText(list, "0123456789");
    // Six bytes hold at most five characters plus the terminator, so "0123456789" becomes "01234".
    char buf[6];
    std::memset(buf, 'X', sizeof buf);
    char guard = 'G';
    ListCopyAt(list, buf, sizeof buf, 4);
    EXPECT_STREQ(buf, "01234");
    EXPECT_EQ(guard, 'G');
    EXPECT_EQ(ListCursor, 4u);
    char big[200];
    // Index 0 clamps to the first line and 99 to the last, as in ListGetAt.
    ListCopyAt(list, big, 0);
    EXPECT_STREQ(big, "first");
    ListCopyAt(list, big, 99);
    EXPECT_STREQ(big, "0123456789");
    LineList empty;
    ListCopyAt(empty, big, 1);
    EXPECT_STREQ(big, "");
    ListCopyAt(list, big, 0, 1);  // no room at all: nothing written, no crash
}

TEST(TermLists, LoadFileReadsPiecesAndSkipsComments)
{
    TempSettingsDir dir;
    const std::string longLine(200, 'x');
    // The ";comment" line and the line starting with a blank are skipped. The empty line gives
    // "\n", and CR is dropped before LF. The 200 x's split into 197 and "xxx\n". Of the y line,
    // only the 197-character piece stays, since the piece starting with ';' is skipped. Ctrl+Z
    // ends the data.
    dir.Write("script.txt",
              ";comment\r\n"
              "\r\n"
              "ABC\r\n"
              " blank first\r\n"
                  + longLine + "\r\n" + std::string(197, 'y')
                  + ";rest\r\n"
                    "last without end\x1a"
                    "after ctrl-z\r\n");
    LineList list;
    for (int i = 0; i < 5; ++i)
        ListAddText(list, "old");
    // The result is the count after loading: the five old lines stay and six are added.
    EXPECT_EQ(ListLoadFile(list, dir.File("script.txt").c_str()), 5 + 6);
    ASSERT_EQ(list.Count(), 11u);
    EXPECT_EQ(list.At(6), "\n");
    EXPECT_EQ(list.At(7), "ABC\n");
    EXPECT_EQ(list.At(8), std::string(197, 'x'));
    EXPECT_EQ(list.At(9), "xxx\n");
    EXPECT_EQ(list.At(10), std::string(197, 'y'));  // its ";rest" piece is skipped
    EXPECT_EQ(list.At(11), "last without end");     // no LF; Ctrl+Z ends the data
    // A missing file adds nothing and returns the unchanged count.
    EXPECT_EQ(ListLoadFile(list, dir.File("missing.txt").c_str()), 11);
}

TEST(TermLists, MillionOneCharacterEntriesStaySmall)
{
    const long long before = HeapLiveBytes();
    LineList list;
    const uint32_t n = 1000000;
    for (uint32_t i = 0; i < n; ++i) {
        const char text[2] = {static_cast<char>('A' + i % 26), 0};
        ListAddText(list, text);
    }
    ASSERT_EQ(list.Count(), n);
    // One byte per entry, so terminators are not counted in TextBytes.
    EXPECT_EQ(list.TextBytes(), n);
    // A megabyte received in mode 0 may cost at most 32 MB.
    const long long used = HeapLiveBytes() - before;
    // 32 MB over a million entries allows about 32 bytes per entry on average.
    EXPECT_LE(used, 32ll * 1024 * 1024);
    RecordProperty("heap_bytes", std::to_string(used));
    // Index 777777 is 1-based, so it holds the text added at i = 777776.
    EXPECT_EQ(ListGetAt(list, 777777), std::string(1, static_cast<char>('A' + 777776 % 26)));
    EXPECT_EQ(ListGetAt(list, n), std::string(1, static_cast<char>('A' + (n - 1) % 26)));
    ListClear(list);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
