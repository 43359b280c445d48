// String routines, time stamps, number conversion and the line list.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include <QString>

#include "common/line_list.h"
#include "common/msg.h"
#include "common/strings.h"
#include "platform/clock.h"

namespace {

// A buffer with guard bytes behind it, to see that nothing is written past size.
struct Guarded {
    // Eight bytes past size must stay '#'. The buffer holds 64 bytes plus the guard, so size can
    // be at most 64.
    static constexpr size_t kGuard = 8;
    char bytes[64 + kGuard];
    size_t size;
    // Every byte is set to '#' first, and then the text and its NUL are copied in; the text must
    // fit within size.
    Guarded(const char* text, size_t size_) : size(size_)
    {
        std::memset(bytes, '#', sizeof bytes);
        std::strcpy(bytes, text);
    }
    char* buf() { return bytes; }
    // Checks the bytes from index size to size + 7; for example, size 4 checks bytes 4 to 11.
    bool guardIntact() const
    {
        for (size_t i = size; i < size + kGuard; ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
};

}  // namespace

TEST(Strings, ToUpperChar)
{
    struct Case {
        unsigned char in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'5', '5'},
        {'{', '{'},   {0xE4, 0xC4}, {0xF6, 0xD6}, {0xFC, 0xDC},  // ä ö ü
        {0xDF, 0xDF}, {0xE9, 0xE9}, {0xC4, 0xC4},                // ß é Ä unchanged
    };
    // Both sides are compared as unsigned char, so high bytes compare as 0 to 255.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(ToUpperChar(static_cast<char>(c.in))), c.out) << int(c.in);
}

TEST(Strings, UpperInPlaceAndCut)
{
    // The literal is split so that 'e' is not read as part of the hex escape, which would
    // otherwise swallow it.
    char s[] = "gr\xF6\xDF"
               "e=1";
    // Source and destination may be the same buffer.
    EXPECT_STREQ(StrUpper(s, sizeof s, s),
                 "GR\xD6\xDF"
                 "E=1");
    Guarded g("", 4);
    // Size 4 leaves room for three characters and the NUL, so "abcdef" becomes "ABC".
    EXPECT_STREQ(StrUpper(g.buf(), g.size, "abcdef"), "ABC");
    EXPECT_TRUE(g.guardIntact());
}

// Positions start at 0. A negative position, a position at or past the end, or n of 0 gives an
// empty result, and n past the end stops at the end: ("ABCDE", 3, 10) gives "DE".
TEST(Strings, Mid)
{
    struct Case {
        const char* src;
        int pos, n;
        const char* out;
    } cases[] = {
        {"ABCDE", 1, 3, "BCD"}, {"ABCDE", 5, 1, ""}, {"ABCDE", 6, 1, ""},    {"ABCDE", 1, 0, ""},
        {"ABCDE", -1, 2, ""},   {"", 0, 3, ""},      {"ABCDE", 3, 10, "DE"}, {"ABCDE", 0, 5, "ABCDE"},
    };
    for (const Case& c : cases) {
        char dst[16] = "xxxx";
        EXPECT_STREQ(StrMid(dst, c.src, c.pos, c.n), c.out) << c.src << " " << c.pos << " " << c.n;
    }
    Guarded g("", 3);
    // Size 3 keeps two characters and the NUL.
    EXPECT_STREQ(StrMid(g.buf(), g.size, "ABCDE", 0, 5), "AB");
    EXPECT_TRUE(g.guardIntact());
}

TEST(Strings, FindCharAndText)
{
    struct CharCase {
        const char* str;
        char ch;
        int pos, out;
    } chars[] = {
        {"A;B", ';', 0, 1},  {"A;B", ';', 5, 1},  {"A;B", ';', -2, 1}, {"A;B", ';', 3, -1},
        {"A;B;", ';', 2, 3}, {"A;B", 'x', 0, -1}, {"", ';', 0, -1},
    };
    // The search starts at pos. A pos of 5 or -2 on the 3-character "A;B" still finds index 1,
    // while pos 3 gives -1.
    for (const CharCase& c : chars)
        EXPECT_EQ(StrFindChar(c.str, c.ch, c.pos), c.out) << c.str << " " << c.pos;

    struct TextCase {
        const char* str;
        const char* text;
        int out;
    } texts[] = {
        {"ABCABD", "ABD", 3}, {"ABCABD", "", -1}, {"", "A", -1}, {"ABC", "ABCD", -1}, {"ABC", "A", 0},
    };
    // An empty search text, or one longer than the string, gives -1.
    for (const TextCase& c : texts)
        EXPECT_EQ(StrFindText(c.str, c.text), c.out) << c.str << " / " << c.text;
}

TEST(Strings, ReplaceChar)
{
    struct Case {
        const char* in;
        int pos;
        const char* out;
    } cases[] = {
        {"1,000,0", 7, "1.000.0"},
        {"1,000,0", 2, "1,000.0"},
        {"1,000,0", -1, "1.000.0"},
        {"1,000,0", 99, "1.000.0"},
        {"", 0, ""},
    };
    // A pos inside the string replaces commas from there on: pos 2 changes only the comma at index
    // 5. Pos 7, -1 and 99 replace every comma.
    for (const Case& c : cases) {
        char s[16];
        std::strcpy(s, c.in);
        StrReplaceChar(s, ',', '.', c.pos);
        EXPECT_STREQ(s, c.out) << c.in << " " << c.pos;
    }
}

TEST(Strings, TrimPadDelete)
{
    struct Case {
        const char* in;
        const char* leading;
        const char* trailing;
    } trims[] = {
        {"   x", "x", "   x"}, {"   ", "", ""}, {"", "", ""}, {"x  ", "x  ", "x"}, {" x ", "x ", " x"},
    };
    for (const Case& c : trims) {
        char a[16], b[16];
        std::strcpy(a, c.in);
        std::strcpy(b, c.in);
        EXPECT_STREQ(StrTrimLeading(a, ' '), c.leading) << '"' << c.in << '"';
        EXPECT_STREQ(StrTrimTrailing(b, ' '), c.trailing) << '"' << c.in << '"';
    }

    struct Pad {
        const char* in;
        char fill;
        int width;
        const char* left;
        const char* right;
    } pads[] = {
        {"7", '0', 3, "007", "700"}, {"1234", '0', 3, "1234", "1234"}, {"AM", ' ', 6, "    AM", "AM    "},
        {"AB", '*', 0, "AB", "AB"},  {"AB", '*', -4, "AB", "AB"},      {"", '-', 2, "--", "--"},
    };
    // Width is the total length. A string already as long as the width, or a width of 0 or less,
    // stays unchanged.
    for (const Pad& p : pads) {
        char a[16], b[16];
        std::strcpy(a, p.in);
        std::strcpy(b, p.in);
        EXPECT_STREQ(StrPadLeft(a, p.fill, p.width), p.left) << p.in << " " << p.width;
        EXPECT_STREQ(StrPadRight(b, p.fill, p.width), p.right) << p.in << " " << p.width;
    }
    // Padding that would not fit the buffer leaves the string as it was.
    Guarded g("7", 4);
    // Width 4 needs 5 bytes including the NUL and size is 4, so both pads refuse; width 3 fits.
    EXPECT_STREQ(StrPadLeft(g.buf(), g.size, '0', 4), "7");
    EXPECT_STREQ(StrPadRight(g.buf(), g.size, '0', 4), "7");
    EXPECT_STREQ(StrPadLeft(g.buf(), g.size, '0', 3), "007");
    EXPECT_TRUE(g.guardIntact());

    struct Del {
        const char* in;
        int pos;
        const char* out;
    } dels[] = {
        {"ABC", 1, "AC"}, {"ABC", 3, "ABC"}, {"ABC", -1, "ABC"}, {"ABC", 2, "AB"}, {"", 0, ""},
    };
    // Deleting at index 2 removes the last character; pos 3, which equals the length, and negative
    // positions change nothing.
    for (const Del& d : dels) {
        char s[16];
        std::strcpy(s, d.in);
        EXPECT_STREQ(StrDelChar(s, d.pos), d.out) << d.in << " " << d.pos;
    }
}

TEST(Strings, Insert)
{
    struct Case {
        const char* in;
        int pos;
        const char* withChar;
        const char* withText;
    } cases[] = {
        {"AC", 1, "ABC", "AxyC"}, {"AC", 2, "ACB", "ACxy"}, {"AC", 0, "BAC", "xyAC"},
        {"AC", 3, "AC", "AC"},    {"AC", -1, "AC", "AC"},   {"", 0, "B", "xy"},
    };
    // Inserting at pos equal to the length appends; pos past the end or negative changes nothing.
    for (const Case& c : cases) {
        char a[16], b[16];
        std::strcpy(a, c.in);
        std::strcpy(b, c.in);
        EXPECT_STREQ(StrInsChar(a, 'B', c.pos), c.withChar) << c.in << " " << c.pos;
        EXPECT_STREQ(StrInsText(b, "xy", c.pos), c.withText) << c.in << " " << c.pos;
    }
    char s[8] = "AC";
    EXPECT_STREQ(StrInsText(s, "", 1), "AC");

    // A full buffer refuses insertions instead of overrunning.
    Guarded g("ABC", 4);
    // "ABC" already fills size 4 with its NUL, so no insertion fits.
    EXPECT_STREQ(StrInsChar(g.buf(), g.size, 'x', 1), "ABC");
    EXPECT_STREQ(StrInsText(g.buf(), g.size, "x", 3), "ABC");
    Guarded h("AB", 5);
    // "AB" plus "xyz" needs 6 bytes with the NUL but size is 5; "xy" needs exactly 5 and fits.
    EXPECT_STREQ(StrInsText(h.buf(), h.size, "xyz", 1), "AB");
    EXPECT_STREQ(StrInsText(h.buf(), h.size, "xy", 1), "AxyB");
    EXPECT_TRUE(g.guardIntact());
    EXPECT_TRUE(h.guardIntact());
}

TEST(Strings, CopyUntil)
{
    struct Case {
        const char* src;
        int pos;
        const char* dst;
        int out;
    } cases[] = {
        {"7.050;USB;12;", 0, "7.050", 5},
        {"7.050;USB;12;", 6, "USB", 9},
        {"7.050;USB;12;", 10, "12", 12},
        {"7.050;USB;12;", 13, "", -1},
        {"12", 0, "12", -1},
        {"A;B", 1, "", 1},
        {"A;B", -3, "A", 1},
        {"A;B", 9, "A", 1},
    };
    // The result is the delimiter's index, or -1 when none follows pos. A pos of -3 or 9 reads
    // from index 0, and pos on the delimiter copies an empty field.
    for (const Case& c : cases) {
        char dst[16] = "old";
        EXPECT_EQ(StrCopyUntil(c.src, dst, ';', c.pos), c.out) << c.src << " " << c.pos;
        EXPECT_STREQ(dst, c.dst) << c.src << " " << c.pos;
    }
    // A field longer than dst is cut; the delimiter's index still comes back.
    Guarded g("", 4);
    EXPECT_EQ(StrCopyUntil("ABCDEFG;X", g.buf(), g.size, ';', 0), 7);
    EXPECT_STREQ(g.buf(), "ABC");
    EXPECT_TRUE(g.guardIntact());
}

TEST(Strings, CutCrLf)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"AB\r\nCD", "AB"}, {"AB\nCD\r", "AB"}, {"ABCD", "ABCD"}, {"\r\n", ""}, {"A\rB\nC", "A"},
    };
    // The string is cut at the first CR or LF, whichever comes first.
    for (const Case& c : cases) {
        char s[16];
        std::strcpy(s, c.in);
        EXPECT_STREQ(StrCutCrLf(s), c.out);
    }
}

TEST(Strings, CopyAndAppendStayInTheBuffer)
{
    Guarded g("", 6);
    // Size 6 holds five characters, so "ABC" plus "DEFGH" stops at "ABCDE" and a further append
    // adds nothing.
    StrCopy(g.buf(), g.size, "ABC");
    StrAppend(g.buf(), g.size, "DEFGH");
    EXPECT_STREQ(g.buf(), "ABCDE");
    StrAppend(g.buf(), g.size, "X");
    EXPECT_STREQ(g.buf(), "ABCDE");
    EXPECT_TRUE(g.guardIntact());
}

TEST(TimeStamp, Kinds)
{
    const plat::DateTime t {2026, 3, 7, 9, 5, 3, 7};
    struct Case {
        int kind;
        const char* out;
    } cases[] = {
        {1, "07.03.2026"}, {2, "09:05:03"}, {3, "09:05:03:7"}, {10, "07.03.2026/09:05:03 UTC"},
        {0, ""},           {4, ""},         {-1, ""},
    };
    // Kind 1 gives the date, 2 the time, 3 the time with unpadded milliseconds, and 10 the date
    // and time with UTC. Any other kind empties the buffer.
    for (const Case& c : cases) {
        char buf[24] = "untouched";
        FormatTimeStamp(buf, sizeof buf, c.kind, t);
        EXPECT_STREQ(buf, c.out) << c.kind;
    }
    const plat::DateTime late {1999, 12, 31, 23, 59, 58, 999};
    char buf[24];
    FormatTimeStamp(buf, sizeof buf, 3, late);
    EXPECT_STREQ(buf, "23:59:58:999");

    char keep[24] = "untouched";
    // MakeTimeStamp leaves the buffer untouched for kind 11 but empties it for kind 0.
    MakeTimeStamp(keep, 11);
    EXPECT_STREQ(keep, "untouched");
    MakeTimeStamp(keep, 0);
    EXPECT_STREQ(keep, "");

    Guarded g("", 8);
    // Size 8 keeps seven characters of the kind 10 text.
    FormatTimeStamp(g.buf(), g.size, 10, t);
    EXPECT_STREQ(g.buf(), "07.03.2");
    EXPECT_TRUE(g.guardIntact());
}

TEST(TimeStamp, UtcKindReadsTheUtcClock)
{
    // Build the expected text from the UTC clock around the call; retry if a
    // second boundary falls between the readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char before[24], after[24], stamp[24];
        FormatTimeStamp(before, sizeof before, 10, plat::UtcNow());
        MakeTimeStamp(stamp, 10);
        FormatTimeStamp(after, sizeof after, 10, plat::UtcNow());
        // If the two clock readings differ, a second boundary fell between them and the comparison
        // would be unfair, so the attempt is repeated.
        if (std::strcmp(before, after) != 0)
            continue;
        EXPECT_STREQ(stamp, before);
        return;
    }
    FAIL() << "clock kept changing";
}

TEST(CStringToInt, AtoiRules)
{
    struct Case {
        const char* in;
        int out;
    } cases[] = {
        {"1000", 1000}, {" 20ms", 20},   {"", 0},    {"-15", -15},  {"+7", 7},
        {"abc", 0},     {"\t\n 42", 42}, {"- 5", 0}, {"12abc", 12},
    };
    // Leading whitespace and one sign are skipped, and digits are read until the first non-digit;
    // "- 5" gives 0 because a blank separates the sign from the digits.
    for (const Case& c : cases)
        EXPECT_EQ(CStringToInt(c.in), c.out) << '"' << c.in << '"';
    // No length limit on the text.
    const std::string longText = std::string(100, ' ') + "123";
    EXPECT_EQ(CStringToInt(longText.c_str()), 123);
    // The QString overload follows the same rules.
    EXPECT_EQ(CStringToInt(QString::fromLatin1(" 20ms")), 20);
}

TEST(LineList, AppendAtClear)
{
    LineList list;
    // Clearing an empty list is allowed.
    ListClear(list);
    EXPECT_EQ(list.Count(), 0u);
    list.Append("one");
    list.Append("");
    list.Append("three\n");
    ASSERT_EQ(list.Count(), 3u);
    // At counts from 1; positions 0 and past the end give an empty string.
    EXPECT_EQ(list.At(1), "one");
    EXPECT_EQ(list.At(2), "");
    EXPECT_EQ(list.At(3), "three\n");
    EXPECT_EQ(list.At(0), "");
    EXPECT_EQ(list.At(4), "");
    ListClear(list);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.TextBytes(), 0u);
    list.Append("new");
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(1), "new");
}

// Pieces and single lines of any length, mixed: every line reads back as
// appended, across runs of one length and lines of their own.
TEST(LineList, MixedPiecesAndLinesReadBackInOrder)
{
    LineList list;
    std::vector<std::string> model;
    // A fixed seed makes every run append the same sequence.
    std::mt19937 rng(5);
    for (int step = 0; step < 2000; ++step) {
        // Lengths run from 0 to 39, so empty texts are included.
        std::string text(rng() % 40, '\0');
        for (char& c : text)
            c = static_cast<char>('a' + rng() % 26);
        if (rng() % 3 == 0) {
            list.Append(text);
            model.push_back(text);
        } else {
            // A text is split into pieces of 1 to 6 characters, with a shorter last piece: 10
            // characters with piece 4 give lengths 4, 4 and 2. An empty text adds nothing, which
            // the model loop mirrors.
            const size_t piece = 1 + rng() % 6;
            list.AppendPieces(text, piece);
            for (size_t at = 0; at < text.size(); at += piece)
                model.push_back(text.substr(at, piece));
        }
    }
    ASSERT_EQ(list.Count(), model.size());
    for (uint32_t pos = 1; pos <= list.Count(); ++pos)
        ASSERT_EQ(list.At(pos), model[pos - 1]) << pos;
    EXPECT_EQ(list.At(list.Count() + 1), "");
    // An empty text in pieces adds no lines, just as the model loop adds none.
    list.AppendPieces("", 5);  // nothing
    EXPECT_EQ(list.Count(), model.size());
}
